// trumbel-probe: small measurements for the system test on a JACK server.
//   trumbel-probe wav FILE.wav FROM TO   peak (dBFS), zero crossings per second and the first
//                                        sound above -60 dBFS (seconds) within FROM..TO seconds
//   trumbel-probe midi NOTE VELOCITY OUT.mid   one note at the start of a MIDI file
//   trumbel-probe state SETTINGS         the kit id in the program's saved state

#include "processor/TrumbelProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
int probeWav (const juce::File& file, double from, double to)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return 1;
    const auto rate = reader->sampleRate;
    const auto start =
        juce::jlimit<juce::int64> (0, reader->lengthInSamples, static_cast<juce::int64> (from * rate));
    const auto end =
        juce::jlimit<juce::int64> (start, reader->lengthInSamples, static_cast<juce::int64> (to * rate));
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (end - start));
    reader->read (&audio, 0, audio.getNumSamples(), start, true, true);

    float peak = 0.0f;
    int crossings = 0;
    double first = -1.0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float value = audio.getSample (0, i);
        const float level = std::abs (value);
        peak = juce::jmax (peak, level);
        if (first < 0.0 && level > 0.001f)
            first = static_cast<double> (start + i) / rate;
        if (i > 0 && (value >= 0.0f) != (audio.getSample (0, i - 1) >= 0.0f))
            ++crossings;
    }
    const double seconds = juce::jmax (1.0, static_cast<double> (audio.getNumSamples())) / rate;
    std::cout << "peak=" << juce::Decibels::gainToDecibels (peak, -200.0f) << "\n"
              << "crossings=" << static_cast<double> (crossings) / seconds << "\n"
              << "first=" << (first < 0.0 ? juce::String ("none") : juce::String (first, 4)) << "\n";
    return 0;
}

int writeMidi (int note, int velocity, const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (velocity)), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (10, note), 240.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midi.writeTo (stream) ? 0 : 1;
}

int savedKit (const juce::File& settings)
{
    const auto properties = juce::parseXML (settings);
    if (properties == nullptr)
        return 1;
    for (const auto* value : properties->getChildIterator())
        if (value->getStringAttribute ("name") == "filterState")
        {
            juce::MemoryBlock block;
            block.fromBase64Encoding (value->getStringAttribute ("val"));
            if (const auto state =
                    juce::AudioProcessor::getXmlFromBinary (block.getData(),
                                                            static_cast<int> (block.getSize())))
            {
                std::cout << "kitId=" << state->getStringAttribute ("kitId") << "\n";
                return 0;
            }
        }
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "";
    const auto file = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]); };
    if (command == "wav" && argc == 5)
        return probeWav (file (2), std::atof (argv[3]), std::atof (argv[4]));
    if (command == "midi" && argc == 5)
        return writeMidi (std::atoi (argv[2]), std::atoi (argv[3]), file (4));
    if (command == "state" && argc == 3)
        return savedKit (file (2));
    std::cerr << "Aufruf: trumbel-probe wav DATEI VON BIS | midi NOTE ANSCHLAG DATEI | state EINSTELLUNGEN\n";
    return 2;
}

// trumbel-probe: small measurements for the system tests in real hosts (JACK, Ardour, jalv).
//   trumbel-probe wav FILE.wav FROM TO   peak and RMS level (dBFS), zero crossings per second
//                                        and the first sound above -60 dBFS (seconds) within
//                                        FROM..TO seconds, of the first channel
//   trumbel-probe midi NOTE VELOCITY OUT.mid   one note at the start of a MIDI file
//   trumbel-probe groove NOTES OUT.mid   the notes of a groove file (see Groove.h) as a MIDI file
//   trumbel-probe compare RECORDING.wav REFERENCE.wav NOTES
//                                        per onset of the groove: the recording's lag
//                                        (samples) and its peak and RMS level difference (dB)
//                                        to the reference; then the worst of them, the
//                                        quietest reference peak (dBFS) and the largest
//                                        sample difference (dBFS)
//   trumbel-probe state SETTINGS         the kit id in the program's saved state
//   trumbel-probe lv2-state STATE.ttl [ID=VALUE]...
//                                        sets parameters in the state an LV2 host saved,
//                                        then prints its kit id and every parameter value

#include "Groove.h"
#include "RecordingComparison.h"
#include "SavedState.h"
#include "processor/TrumbelProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> audio (static_cast<int> (reader.numChannels),
                                    static_cast<int> (reader.lengthInSamples));
    reader.read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

int probeWav (const juce::File& file, double from, double to)
{
    const auto reader = openWav (file);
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
    double sumOfSquares = 0.0;
    int crossings = 0;
    double first = -1.0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float value = audio.getSample (0, i);
        const float level = std::abs (value);
        peak = juce::jmax (peak, level);
        sumOfSquares += static_cast<double> (value) * value;
        if (first < 0.0 && level > 0.001f)
            first = static_cast<double> (start + i) / rate;
        if (i > 0 && (value >= 0.0f) != (audio.getSample (0, i - 1) >= 0.0f))
            ++crossings;
    }
    const double seconds = juce::jmax (1.0, static_cast<double> (audio.getNumSamples())) / rate;
    const auto rms = std::sqrt (sumOfSquares / juce::jmax (1, audio.getNumSamples()));
    std::cout << "peak=" << juce::Decibels::gainToDecibels (peak, -200.0f) << "\n"
              << "rms=" << juce::Decibels::gainToDecibels (static_cast<float> (rms), -200.0f) << "\n"
              << "crossings=" << static_cast<double> (crossings) / seconds << "\n"
              << "first=" << (first < 0.0 ? juce::String ("none") : juce::String (first, 4)) << "\n";
    return 0;
}

int writeMidi (int note, int velocity, const juce::File& file)
{
    return writeGrooveMidi ({ { 0.0, note, velocity } }, file) ? 0 : 1;
}

int writeGroove (const juce::File& notes, const juce::File& file)
{
    const auto groove = readGroove (notes);
    return ! groove.empty() && writeGrooveMidi (groove, file) ? 0 : 1;
}

float largestDifference (const juce::AudioBuffer<float>& recording, const juce::AudioBuffer<float>& reference)
{
    float largest = 0.0f;
    const int length = std::min (recording.getNumSamples(), reference.getNumSamples());
    for (int channel = 0; channel < std::min (recording.getNumChannels(), reference.getNumChannels());
         ++channel)
        for (int i = 0; i < length; ++i)
            largest =
                std::max (largest,
                          std::abs (recording.getSample (channel, i) - reference.getSample (channel, i)));
    return juce::Decibels::gainToDecibels (largest, -200.0f);
}

int compare (const juce::File& recordingFile, const juce::File& referenceFile, const juce::File& notes)
{
    const auto recordingReader = openWav (recordingFile);
    const auto referenceReader = openWav (referenceFile);
    const auto onsets = grooveOnsets (readGroove (notes));
    if (recordingReader == nullptr || referenceReader == nullptr || onsets.empty()
        || recordingReader->sampleRate != referenceReader->sampleRate)
        return 1;
    const auto recording = readAll (*recordingReader);
    const auto reference = readAll (*referenceReader);
    int worstLag = 0;
    float worstLevel = 0.0f;
    float quietest = 0.0f;
    for (const auto& hit : compareAtOnsets (recording, reference, referenceReader->sampleRate, onsets, 1024))
    {
        std::cout << "onset " << hit.seconds << " s: lag " << hit.lag << ", peak " << hit.peakDifference
                  << " dB, rms " << hit.rmsDifference << " dB\n";
        worstLag = std::abs (hit.lag) > std::abs (worstLag) ? hit.lag : worstLag;
        worstLevel = std::max ({ worstLevel, std::abs (hit.peakDifference), std::abs (hit.rmsDifference) });
        quietest = std::min (quietest, hit.referencePeak);
    }
    std::cout << "lag=" << worstLag << "\nlevel=" << worstLevel << "\nquietest=" << quietest
              << "\ndifference=" << largestDifference (recording, reference) << "\n";
    return 0;
}

int savedKit (const juce::File& settings)
{
    const auto properties = juce::parseXML (settings);
    if (properties == nullptr)
        return 1;
    for (const auto* value : properties->getChildIterator())
        if (value->getStringAttribute ("name") == "filterState")
        {
            if (const auto state = stateFromBase64 (value->getStringAttribute ("val")))
            {
                std::cout << "kitId=" << state->getStringAttribute ("kitId") << "\n";
                return 0;
            }
        }
    return 1;
}
// Sets the parameters named by "ID=VALUE" texts, then prints the kit and every parameter.
int editLv2State (const juce::File& file, const juce::StringArray& assignments)
{
    juce::String text;
    const auto state = readLv2State (file, text) ? stateFromBase64 (text) : nullptr;
    if (state == nullptr)
        return 1;
    for (auto* parameter : state->getChildWithTagNameIterator ("PARAM"))
        for (const auto& assignment : assignments)
            if (assignment.upToFirstOccurrenceOf ("=", false, false) == parameter->getStringAttribute ("id"))
                parameter->setAttribute (
                    "value",
                    assignment.fromFirstOccurrenceOf ("=", false, false).getDoubleValue());
    if (! assignments.isEmpty() && ! replaceLv2State (file, stateToBase64 (*state)))
        return 1;
    std::cout << "kitId=" << state->getStringAttribute ("kitId") << "\n";
    for (const auto* parameter : state->getChildWithTagNameIterator ("PARAM"))
        std::cout << parameter->getStringAttribute ("id") << "=" << parameter->getStringAttribute ("value")
                  << "\n";
    return 0;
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
    if (command == "groove" && argc == 4)
        return writeGroove (file (2), file (3));
    if (command == "compare" && argc == 5)
        return compare (file (2), file (3), file (4));
    if (command == "lv2-state" && argc >= 3)
        return editLv2State (file (2), juce::StringArray (argv + 3, argc - 3));
    if (command == "state" && argc == 3)
        return savedKit (file (2));
    std::cerr
        << "Aufruf: trumbel-probe wav DATEI VON BIS | midi NOTE ANSCHLAG DATEI | state EINSTELLUNGEN\n"
           "        | groove NOTEN DATEI | compare AUFNAHME REFERENZ NOTEN | lv2-state DATEI [ID=WERT]...\n";
    return 2;
}

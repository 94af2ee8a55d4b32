#include "DemoKit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double sampleRate = 44100.0;

struct Piece
{
    const char* file;
    int key;
    const char* opcodes;
    double seconds;
    std::function<float (double, juce::Random&)> sound; // sample value at a time in seconds
};

float pitchDrop (double t, double from, double to, double decay)
{
    // The frequency falls from "from" to "to" with a time constant of 1/30 s; this is its integral.
    const double phase =
        2.0 * juce::MathConstants<double>::pi * (to * t + (from - to) * (1.0 - std::exp (-t * 30.0)) / 30.0);
    return static_cast<float> (std::sin (phase) * std::exp (-t / decay));
}

float noise (juce::Random& random, double t, double decay)
{
    return (random.nextFloat() * 2.0f - 1.0f) * static_cast<float> (std::exp (-t / decay));
}

bool writeSample (const juce::File& file, const Piece& piece)
{
    const auto frames = static_cast<int> (piece.seconds * sampleRate);
    juce::AudioBuffer<float> audio (1, frames);
    juce::Random random (piece.key);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, 0.8f * piece.sound (i / sampleRate, random));

    juce::WavAudioFormat wav;
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    auto writer = wav.createWriterFor (stream,
                                       juce::AudioFormatWriterOptions{}
                                           .withSampleRate (sampleRate)
                                           .withNumChannels (1)
                                           .withBitsPerSample (16));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, frames);
}
} // namespace

bool writeDemoKit (const juce::File& folder)
{
    const Piece pieces[] = {
        { "kick.wav",
          36,
          "",
          0.6,
          [] (double t, juce::Random&) { return pitchDrop (t, 150.0, 48.0, 0.18); } },
        { "snare.wav",
          38,
          "",
          0.4,
          [] (double t, juce::Random& r)
          { return 0.5f * pitchDrop (t, 240.0, 180.0, 0.06) + 0.6f * noise (r, t, 0.09); } },
        { "hihat-closed.wav",
          42,
          "group=1",
          0.15,
          [] (double t, juce::Random& r) { return 0.5f * noise (r, t, 0.025); } },
        { "hihat-pedal.wav",
          44,
          "group=1",
          0.1,
          [] (double t, juce::Random& r) { return 0.4f * noise (r, t, 0.015); } },
        { "hihat-open.wav",
          46,
          "group=1 off_by=1 ampeg_release=0.08",
          0.9,
          [] (double t, juce::Random& r) { return 0.45f * noise (r, t, 0.25); } },
        { "tom-high.wav",
          48,
          "",
          0.6,
          [] (double t, juce::Random&) { return pitchDrop (t, 260.0, 190.0, 0.2); } },
        { "tom-mid.wav",
          45,
          "",
          0.7,
          [] (double t, juce::Random&) { return pitchDrop (t, 200.0, 140.0, 0.24); } },
        { "tom-floor.wav",
          43,
          "",
          0.8,
          [] (double t, juce::Random&) { return pitchDrop (t, 150.0, 100.0, 0.3); } },
        { "crash.wav", 49, "", 2.0, [] (double t, juce::Random& r) { return 0.45f * noise (r, t, 0.6); } },
        { "ride.wav",
          51,
          "",
          1.5,
          [] (double t, juce::Random& r)
          { return 0.3f * noise (r, t, 0.5) + 0.2f * pitchDrop (t, 620.0, 620.0, 0.5); } },
    };

    if (! folder.createDirectory())
        return false;
    juce::String sfz = "// Synthesised demo kit, written by trumbel-kit demo\n";
    for (const auto& piece : pieces)
    {
        if (! writeSample (folder.getChildFile (piece.file), piece))
            return false;
        sfz << "<region> key=" << piece.key << " sample=" << piece.file << " " << piece.opcodes << "\n";
    }
    return folder.getChildFile ("kit.sfz").replaceWithText (sfz)
        && folder.getChildFile ("info.json")
               .replaceWithText (
                   R"json({"id": "demo", "name": "Demo-Kit (synthetisch)", "finish": "black"})json");
}

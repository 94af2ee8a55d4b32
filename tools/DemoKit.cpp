#include "DemoKit.h"

#include "NewKitFolder.h"
#include "kits/AudioFileWriter.h"
#include "kits/DrumVocabulary.h"

#include <cmath>
#include <functional>

namespace gm = drums::gm;

namespace
{
constexpr double sampleRate = 44100.0;

struct Piece
{
    const char* file;
    int key;
    const char* opcodes;
    double seconds;
    float amplitude;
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
    juce::Random random (juce::String (piece.file).hashCode());
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, piece.amplitude * piece.sound (i / sampleRate, random));

    return drums::writeAudioFile (file, audio, { sampleRate, 16, false });
}
} // namespace

bool writeDemoKit (const juce::File& destination, juce::String& error)
{
    const auto kick = [] (double t, juce::Random&) { return pitchDrop (t, 150.0, 48.0, 0.18); };
    const auto snare = [] (double t, juce::Random& r)
    { return 0.5f * pitchDrop (t, 240.0, 180.0, 0.06) + 0.6f * noise (r, t, 0.09); };
    const auto cymbal = [] (double decay)
    { return [decay] (double t, juce::Random& r) { return 0.5f * noise (r, t, decay); }; };
    const auto tom = [] (double from, double to, double decay)
    { return [=] (double t, juce::Random&) { return pitchDrop (t, from, to, decay); }; };

    // Two velocity layers on kick and snare, a round robin of two on each snare layer and
    // the usual hi-hat choke: the kit's rules are all there, in a few kilobytes.
    const Piece pieces[] = {
        { "kick-soft.wav", gm::kick, "lovel=1 hivel=80", 0.5, 0.4f, kick },
        { "kick-hard.wav", gm::kick, "lovel=81 hivel=127", 0.6, 0.8f, kick },
        { "snare-soft-1.wav", gm::snare, "lovel=1 hivel=80 seq_length=2 seq_position=1", 0.3, 0.4f, snare },
        { "snare-soft-2.wav", gm::snare, "lovel=1 hivel=80 seq_length=2 seq_position=2", 0.3, 0.4f, snare },
        { "snare-hard-1.wav", gm::snare, "lovel=81 hivel=127 seq_length=2 seq_position=1", 0.4, 0.8f, snare },
        { "snare-hard-2.wav", gm::snare, "lovel=81 hivel=127 seq_length=2 seq_position=2", 0.4, 0.8f, snare },
        { "hihat-closed.wav", gm::hiHatClosed, "group=1", 0.15, 0.8f, cymbal (0.025) },
        { "hihat-pedal.wav", gm::hiHatPedal, "group=1", 0.1, 0.65f, cymbal (0.015) },
        { "hihat-open.wav", gm::hiHatOpen, "group=1 off_by=1 ampeg_release=0.08", 0.9, 0.7f, cymbal (0.25) },
        { "tom-high.wav", gm::tom1, "", 0.6, 0.8f, tom (260.0, 190.0, 0.2) },
        { "tom-mid.wav", gm::tom2, "", 0.7, 0.8f, tom (200.0, 140.0, 0.24) },
        { "tom-floor.wav", gm::floorTom, "", 0.8, 0.8f, tom (150.0, 100.0, 0.3) },
        { "crash.wav", gm::crash1, "", 2.0, 0.7f, cymbal (0.6) },
        { "ride.wav",
          gm::ride,
          "",
          1.5,
          0.8f,
          [] (double t, juce::Random& r)
          { return 0.3f * noise (r, t, 0.5) + 0.2f * pitchDrop (t, 620.0, 620.0, 0.5); } },
    };

    const auto fill = [&pieces] (const juce::File& folder)
    {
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
    };
    return createKitFolder (destination, fill, error);
}

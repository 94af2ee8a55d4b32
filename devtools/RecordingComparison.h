#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// How a host's recording of a groove compares with the reference render of the same
// notes, hit by hit. Each stretch runs from one onset to the next (the last one for
// half a second); the levels are taken over both channels.
struct OnsetComparison
{
    double seconds = 0.0;
    int lag = 0; // samples by which the recording is late (negative: early)
    float peakDifference = 0.0f; // dB, recording minus reference
    float rmsDifference = 0.0f; // dB, recording minus reference
    float referencePeak = 0.0f; // dBFS
};

// The lag is the shift within +-maxLag samples at which the first 2048 samples of each
// stretch agree best (largest normalised correlation), which overlapping tails of earlier
// hits do not disturb.
std::vector<OnsetComparison> compareAtOnsets (const juce::AudioBuffer<float>& recording,
                                              const juce::AudioBuffer<float>& reference,
                                              double sampleRate,
                                              const std::vector<double>& onsets,
                                              int maxLag);

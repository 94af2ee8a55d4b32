#include "RecordingComparison.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int lagWindow = 2048;

float sampleAt (const juce::AudioBuffer<float>& audio, int channel, int64_t index)
{
    if (index < 0 || index >= audio.getNumSamples() || channel >= audio.getNumChannels())
        return 0.0f;
    return audio.getSample (channel, static_cast<int> (index));
}

// The recording's stretch at this lag, correlated with the reference's stretch and
// divided by the recording stretch's energy root: largest where the two line up.
double alignment (const juce::AudioBuffer<float>& recording,
                  const juce::AudioBuffer<float>& reference,
                  int64_t start,
                  int lag)
{
    double product = 0.0;
    double energy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < lagWindow; ++i)
        {
            const double heard = sampleAt (recording, channel, start + lag + i);
            product += heard * sampleAt (reference, channel, start + i);
            energy += heard * heard;
        }
    return energy > 0.0 ? product / std::sqrt (energy) : 0.0;
}

int bestLag (const juce::AudioBuffer<float>& recording,
             const juce::AudioBuffer<float>& reference,
             int64_t start,
             int maxLag)
{
    int best = 0;
    double bestValue = alignment (recording, reference, start, 0);
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (const double value = alignment (recording, reference, start, lag); value > bestValue)
        {
            best = lag;
            bestValue = value;
        }
    return best;
}

struct Levels
{
    float peak = 0.0f;
    float rms = 0.0f;
};

Levels levelsOf (const juce::AudioBuffer<float>& audio, int64_t start, int64_t end)
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int64_t i = start; i < end; ++i)
        {
            const float value = sampleAt (audio, channel, i);
            peak = std::max (peak, std::abs (value));
            sumOfSquares += static_cast<double> (value) * value;
        }
    const auto count = static_cast<double> (std::max<int64_t> (1, 2 * (end - start)));
    return { juce::Decibels::gainToDecibels (peak, -200.0f),
             juce::Decibels::gainToDecibels (static_cast<float> (std::sqrt (sumOfSquares / count)),
                                             -200.0f) };
}
} // namespace

std::vector<OnsetComparison> compareAtOnsets (const juce::AudioBuffer<float>& recording,
                                              const juce::AudioBuffer<float>& reference,
                                              double sampleRate,
                                              const std::vector<double>& onsets,
                                              int maxLag)
{
    std::vector<OnsetComparison> result;
    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const auto start = static_cast<int64_t> (std::llround (onsets[i] * sampleRate));
        const double endSeconds = i + 1 < onsets.size() ? onsets[i + 1] : onsets[i] + 0.5;
        const auto end = static_cast<int64_t> (std::llround (endSeconds * sampleRate));
        const auto heard = levelsOf (recording, start, end);
        const auto expected = levelsOf (reference, start, end);
        result.push_back ({ onsets[i],
                            bestLag (recording, reference, start, maxLag),
                            heard.peak - expected.peak,
                            heard.rms - expected.rms,
                            expected.peak });
    }
    return result;
}

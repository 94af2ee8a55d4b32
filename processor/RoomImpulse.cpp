#include "processor/RoomImpulse.h"

#include <cmath>
#include <cstdint>

namespace
{
/** A 64-bit linear congruential generator with a fixed seed, so that the room never changes. */
class RoomNoise
{
public:
    float next()
    {
        state = state * 25214903917ull + 11ull;
        return static_cast<float> (static_cast<uint32_t> (state >> 16)) * (1.0f / 4294967296.0f);
    }

private:
    uint64_t state = 4711;
};

struct Reflection
{
    double milliseconds;
    float level;
};

void fillChannel (float* frames,
                  int length,
                  double sampleRate,
                  RoomNoise& noise,
                  std::initializer_list<Reflection> reflections)
{
    const auto rate = static_cast<float> (sampleRate);
    float dulled = 0.0f;
    for (int j = 0; j < length; ++j)
    {
        const float white = 2.0f * std::min (noise.next(), 0.9999999f) - 1.0f;
        dulled += (white - dulled) * 0.35f;
        const float t = static_cast<float> (j) / rate;
        const float fadeIn = t < 0.008f ? t / 0.008f : 1.0f;
        frames[j] = std::exp (-t / 0.18f) * dulled * fadeIn;
    }
    for (const auto& reflection : reflections)
    {
        const auto frame = static_cast<int64_t> (reflection.milliseconds * sampleRate / 1000.0);
        if (frame < length)
            frames[frame] += reflection.level;
    }
}
} // namespace

int roomImpulseLength (double sampleRate) { return static_cast<int> (0.9 * sampleRate); }

juce::AudioBuffer<float> makeRoomImpulse (double sampleRate)
{
    const auto length = roomImpulseLength (sampleRate);
    juce::AudioBuffer<float> impulse (2, length);
    RoomNoise noise; // one generator through both channels
    fillChannel (impulse.getWritePointer (0),
                 length,
                 sampleRate,
                 noise,
                 { { 11, 0.5f }, { 17, 0.35f }, { 23, 0.3f }, { 31, 0.22f } });
    fillChannel (impulse.getWritePointer (1),
                 length,
                 sampleRate,
                 noise,
                 { { 13, 0.5f }, { 19, 0.35f }, { 25, 0.3f }, { 33, 0.22f } });
    return impulse;
}

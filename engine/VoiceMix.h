#pragma once

#include <cstdint>
#include <utility>

namespace drums
{
/** A voice's working copy for one stretch, held in locals so that the compiler keeps it in
    registers instead of reloading it after every store to the output. */
struct VoiceMix
{
    const float* sourceLeft;
    const float* sourceRight;
    double endPosition; // the frame after the last one played: the silent tail or the region's end
    float* outLeft;
    float* outRight; // null for one output channel
    int numSamples;
    double position;
    double step;
    float level;
    float releaseStep; // above 0 while the voice fades
    // Voice gain times the channel gain at the stretch's end, and times its per-sample increment.
    std::pair<float, float> leftGain;
    std::pair<float, float> rightGain;
    int samplesMixed = 0; // set by mixVoice: the samples mixed before the voice ended, else all
};

/** Mixes one voice into a stretch with cubic interpolation, advancing its position and
    fade level; answers false when the voice ended in it. A one-channel sample has
    sourceRight equal to sourceLeft. */
bool mixVoice (VoiceMix& mix);
} // namespace drums

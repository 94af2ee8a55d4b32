#include "engine/VoiceMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct MixCase
{
    bool stereoSample;
    bool stereoOutput;
    float releaseStep;
    double step;
    double start;
};

struct Rendered
{
    std::vector<float> left, right;
    double position;
    float level;
    bool playing;
};

/** Mixes 64 samples of a 100-frame voice, either in one stretch (eight or four at a time
    where it can, as the processor allows) or in stretches of one sample (always one at a
    time). */
Rendered render (const MixCase& c, bool oneByOne)
{
    std::vector<float> frames[2];
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 104; ++i)
            frames[ch].push_back (
                i < 100 ? std::sin (0.37f * static_cast<float> (i) + static_cast<float> (ch)) : 0.0f);

    Rendered out{ std::vector<float> (64, 0.25f), std::vector<float> (64, -0.5f), c.start, 0.9f, true };
    drums::VoiceMix mix{};
    mix.sourceLeft = frames[0].data();
    mix.sourceRight = c.stereoSample ? frames[1].data() : frames[0].data();
    mix.endPosition = 100.0;
    mix.step = c.step;
    mix.releaseStep = c.releaseStep;
    mix.leftGain = { 0.8f, 0.0f };
    mix.rightGain = { 0.6f, 0.0f };
    const int stretch = oneByOne ? 1 : 64;
    for (int i = 0; i < 64 && out.playing; i += stretch)
    {
        mix.outLeft = out.left.data() + i;
        mix.outRight = c.stereoOutput ? out.right.data() + i : nullptr;
        mix.numSamples = stretch;
        mix.position = out.position;
        mix.level = out.level;
        out.playing = drums::mixVoice (mix);
        out.position = mix.position;
        out.level = mix.level;
    }
    return out;
}
} // namespace

TEST (VoiceMix, FourAtATimeGivesTheSameBitsAsOneAtATime)
{
    const MixCase cases[] = {
        { false, true, 0.0f, 1.0, 0.0 }, // from the first frame, which has no frame before it
        { true, true, 0.0f, 1.0594630943592953, 3.25 },
        { true, false, 0.0f, 0.75, 1.5 },
        { false, false, 0.02f, 1.2, 2.0 }, // fades out within the stretch
        { true, true, 0.001f, 1.9, 0.0 }, // reaches the end of the sample within the stretch
        { false, true, 0.0f, 0.3333333333333333, 80.5 },
    };
    for (const auto& c : cases)
    {
        const auto batched = render (c, false);
        const auto single = render (c, true);
        EXPECT_EQ (batched.left, single.left) << c.step;
        EXPECT_EQ (batched.right, single.right) << c.step;
        EXPECT_EQ (batched.position, single.position) << c.step;
        EXPECT_EQ (batched.level, single.level) << c.step;
        EXPECT_EQ (batched.playing, single.playing) << c.step;
    }
}

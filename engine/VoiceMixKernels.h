#pragma once

// The voice mixing loops, compiled twice: for the baseline target and, in VoiceMixWide.cpp,
// for processors with eight float lanes. Included only by those two files; the anonymous
// namespace keeps the two builds of each function apart.

#include "engine/VoiceMix.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace drums
{
/** mixVoice on eight lanes; only to be called where the processor has AVX2. */
bool mixVoiceOnEightLanes (VoiceMix& mix);

namespace
{
// Four lanes of floats; GCC and Clang map it to the target's vector registers.
using Float4 = float __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));
using Double2 = double __attribute__ ((vector_size (16)));
using Int2 = int __attribute__ ((vector_size (8)));
using Float8 = float __attribute__ ((vector_size (32)));
using Double4 = double __attribute__ ((vector_size (32)));
using Int4 = int __attribute__ ((vector_size (16)));

constexpr Float4 cubic{ -0.5f, 1.5f, -1.5f, 0.5f };
constexpr Float4 square{ 1.0f, -2.5f, 2.0f, -0.5f };
constexpr Float4 linear{ -0.5f, 0.0f, 0.5f, 0.0f };
constexpr Float4 constant{ 0.0f, 1.0f, 0.0f, 0.0f };

/** Frames k-1 .. k+2; at the first frame, the first frame stands in for the missing one. */
forcedinline Float4 frameWindow (const float* frames, int64_t k)
{
    if (k == 0)
        return Float4{ frames[0], frames[0], frames[1], frames[2] };
    Float4 window;
    std::memcpy (&window, frames + k - 1, sizeof (window));
    return window;
}

/** The Catmull-Rom cubic y1 + f (c1 + f (c2 + f c3)) through four frames, written as one
    weight per frame so that both channels share the polynomial in f. */
forcedinline Float4 catmullRomWeights (float f) { return ((cubic * f + square) * f + linear) * f + constant; }

/** The sums of the lanes of a and of b, each as (a0 + a2) + (a1 + a3). */
forcedinline std::pair<float, float> sumLanes (Float4 a, Float4 b)
{
    const Float4 halves =
        __builtin_shufflevector (a, b, 0, 1, 4, 5) + __builtin_shufflevector (a, b, 2, 3, 6, 7);
    const Float4 sums = halves + __builtin_shufflevector (halves, halves, 1, 0, 3, 2);
    return { sums[0], sums[2] };
}

template <bool stereoOutput>
forcedinline void addToOutput (VoiceMix& mix, int i, float left, float right, float stepsLeft, float envelope)
{
    // The channel gain glides across the stretch; counted back from its target, it
    // reaches the target exactly on the last sample.
    const float outLeft = left * (mix.leftGain.first - mix.leftGain.second * stepsLeft) * envelope;
    const float outRight = right * (mix.rightGain.first - mix.rightGain.second * stepsLeft) * envelope;
    if constexpr (stereoOutput)
    {
        mix.outLeft[i] += outLeft;
        mix.outRight[i] += outRight;
    }
    else
    {
        mix.outLeft[i] += (outLeft + outRight) * 0.5f;
    }
}

/** Mixes sample i on its own; false when the voice ends there. */
template <bool stereoSample, bool stereoOutput, bool releasing>
forcedinline bool mixOneSample (VoiceMix& mix, int i, float& stepsLeft)
{
    // Compared before truncating: an infinite or NaN position (from absurd kit values)
    // ends the voice instead of being cast.
    if (! (mix.position < mix.endPosition))
        return false;
    const auto k = static_cast<int64_t> (mix.position);
    const Float4 weights = catmullRomWeights (static_cast<float> (mix.position - static_cast<double> (k)));
    const Float4 leftWindow = weights * frameWindow (mix.sourceLeft, k);
    const auto [left, right] =
        sumLanes (leftWindow, stereoSample ? weights * frameWindow (mix.sourceRight, k) : leftWindow);
    mix.position += mix.step;

    float envelope = 1.0f;
    if constexpr (releasing)
    {
        mix.level -= mix.releaseStep;
        if (mix.level <= 0.0f)
            return false;
        envelope = mix.level * mix.level;
    }
    stepsLeft -= 1.0f;
    addToOutput<stereoOutput> (mix, i, left, right, stepsLeft, envelope);
    return true;
}

/** Adds a sample of both channels per lane, with the gain glide and envelope of each. */
template <bool stereoOutput, typename Lanes>
forcedinline void
    addLanesToOutput (VoiceMix& mix, int i, Lanes left, Lanes right, Lanes stepsLeft, Lanes envelope)
{
    const Lanes outLeft = left * (mix.leftGain.first - mix.leftGain.second * stepsLeft) * envelope;
    const Lanes outRight = right * (mix.rightGain.first - mix.rightGain.second * stepsLeft) * envelope;
    const auto add = [] (float* out, Lanes value)
    {
        Lanes sum;
        std::memcpy (&sum, out, sizeof (sum));
        sum += value;
        std::memcpy (out, &sum, sizeof (sum));
    };
    if constexpr (stereoOutput)
    {
        add (mix.outLeft + i, outLeft);
        add (mix.outRight + i, outRight);
    }
    else
    {
        add (mix.outLeft + i, (outLeft + outRight) * 0.5f);
    }
}

/** Four windows as four columns: column j holds frame k-1+j of each window. */
forcedinline void transpose (Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
    const Float4 ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Float4 cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const Float4 cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    b = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    c = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    d = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

/** Interpolates one channel at four positions, lane by lane with the very operations of
    mixOneSample, so that both paths give the same bits. */
forcedinline Float4 interpolateFour (const float* frames, const int64_t (&k)[4], Float4 f)
{
    Float4 w0 = ((cubic[0] * f + square[0]) * f + linear[0]) * f + constant[0];
    Float4 w1 = ((cubic[1] * f + square[1]) * f + linear[1]) * f + constant[1];
    Float4 w2 = ((cubic[2] * f + square[2]) * f + linear[2]) * f + constant[2];
    Float4 w3 = ((cubic[3] * f + square[3]) * f + linear[3]) * f + constant[3];
    // k is at least 1 here, so every window lies inside the sample.
    Float4 s0, s1, s2, s3;
    std::memcpy (&s0, frames + k[0] - 1, sizeof (s0));
    std::memcpy (&s1, frames + k[1] - 1, sizeof (s1));
    std::memcpy (&s2, frames + k[2] - 1, sizeof (s2));
    std::memcpy (&s3, frames + k[3] - 1, sizeof (s3));
    transpose (s0, s1, s2, s3);
    return (w0 * s0 + w2 * s2) + (w1 * s1 + w3 * s3);
}

/** The fade's levels for the next samples, one lane each, lowered one by one as in
    mixOneSample; false (and the voice's level unchanged) when the fade ends among them. */
template <typename Lanes>
forcedinline bool fadeLevels (VoiceMix& mix, Lanes& level)
{
    constexpr int count = sizeof (Lanes) / sizeof (float);
    float l = mix.level;
    for (int j = 0; j < count; ++j)
        level[j] = l -= mix.releaseStep;
    if (! (level[count - 1] > 0.0f))
        return false;
    mix.level = level[count - 1];
    return true;
}

/** Mixes samples i to i + 3 when none of them ends the voice; false (and nothing
    changed) when one might, so that mixOneSample takes over. */
template <bool stereoSample, bool stereoOutput, bool releasing>
forcedinline bool mixFourSamples (VoiceMix& mix, int i, float& stepsLeft)
{
    // The positions and levels advance one by one, exactly as in mixOneSample.
    double p[4] = { mix.position, 0.0, 0.0, 0.0 };
    for (int j = 1; j < 4; ++j)
        p[j] = p[j - 1] + mix.step;
    if (! (p[3] < mix.endPosition) || ! (p[0] >= 1.0))
        return false;
    Float4 level{ 1.0f, 1.0f, 1.0f, 1.0f };
    if constexpr (releasing)
        if (! fadeLevels (mix, level))
            return false;
    // Positions lie below the sample's length, an int, so 32-bit truncation is exact.
    const Double2 low{ p[0], p[1] }, high{ p[2], p[3] };
    const Int2 kLow = __builtin_convertvector(low, Int2), kHigh = __builtin_convertvector(high, Int2);
    const Float2 fLow = __builtin_convertvector(low - __builtin_convertvector(kLow, Double2), Float2);
    const Float2 fHigh = __builtin_convertvector(high - __builtin_convertvector(kHigh, Double2), Float2);
    const Float4 f = __builtin_shufflevector (fLow, fHigh, 0, 1, 2, 3);
    const int64_t k[4] = { kLow[0], kLow[1], kHigh[0], kHigh[1] };
    const Float4 left = interpolateFour (mix.sourceLeft, k, f);
    const Float4 right = stereoSample ? interpolateFour (mix.sourceRight, k, f) : left;
    mix.position = p[3] + mix.step;

    const Float4 envelope = releasing ? level * level : level;
    const Float4 steps = stepsLeft - Float4{ 1.0f, 2.0f, 3.0f, 4.0f };
    stepsLeft = steps[3];
    addLanesToOutput<stereoOutput> (mix, i, left, right, steps, envelope);
    return true;
}

#if defined(__AVX2__)
/** Eight windows of four frames as four columns: column j holds frame k-1+j of each window.
    Each register holds windows i and i + 4, one in each half, so that the transpose stays
    within the halves. */
forcedinline void eightColumns (const float* frames, const int (&k)[8], Float8 (&column)[4])
{
    // Named registers, not an array: halves stored to memory and read back whole would
    // stall on every load.
    const auto pair = [frames] (int low, int high)
    {
        Float4 first, second;
        std::memcpy (&first, frames + low - 1, sizeof (first));
        std::memcpy (&second, frames + high - 1, sizeof (second));
        return __builtin_shufflevector (first, second, 0, 1, 2, 3, 4, 5, 6, 7);
    };
    const Float8 a = pair (k[0], k[4]), b = pair (k[1], k[5]), c = pair (k[2], k[6]), d = pair (k[3], k[7]);
    const Float8 ab01 = __builtin_shufflevector (a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 ab23 = __builtin_shufflevector (a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 cd01 = __builtin_shufflevector (c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 cd23 = __builtin_shufflevector (c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    column[0] = __builtin_shufflevector (ab01, cd01, 0, 1, 8, 9, 4, 5, 12, 13);
    column[1] = __builtin_shufflevector (ab01, cd01, 2, 3, 10, 11, 6, 7, 14, 15);
    column[2] = __builtin_shufflevector (ab23, cd23, 0, 1, 8, 9, 4, 5, 12, 13);
    column[3] = __builtin_shufflevector (ab23, cd23, 2, 3, 10, 11, 6, 7, 14, 15);
}

/** interpolateFour at eight positions. */
forcedinline Float8 interpolateEight (const float* frames, const int (&k)[8], Float8 f)
{
    const Float8 w0 = ((cubic[0] * f + square[0]) * f + linear[0]) * f + constant[0];
    const Float8 w1 = ((cubic[1] * f + square[1]) * f + linear[1]) * f + constant[1];
    const Float8 w2 = ((cubic[2] * f + square[2]) * f + linear[2]) * f + constant[2];
    const Float8 w3 = ((cubic[3] * f + square[3]) * f + linear[3]) * f + constant[3];
    Float8 s[4];
    eightColumns (frames, k, s);
    return (w0 * s[0] + w2 * s[2]) + (w1 * s[1] + w3 * s[3]);
}

/** mixFourSamples for samples i to i + 7, on eight lanes. */
template <bool stereoSample, bool stereoOutput, bool releasing>
forcedinline bool mixEightSamples (VoiceMix& mix, int i, float& stepsLeft)
{
    // Named, not an array, for the same reason as in eightColumns.
    const double p0 = mix.position, p1 = p0 + mix.step, p2 = p1 + mix.step, p3 = p2 + mix.step;
    const double p4 = p3 + mix.step, p5 = p4 + mix.step, p6 = p5 + mix.step, p7 = p6 + mix.step;
    if (! (p7 < mix.endPosition) || ! (p0 >= 1.0))
        return false;
    Float8 level{ 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    if constexpr (releasing)
        if (! fadeLevels (mix, level))
            return false;
    const Double4 low{ p0, p1, p2, p3 }, high{ p4, p5, p6, p7 };
    const Int4 kLow = __builtin_convertvector(low, Int4), kHigh = __builtin_convertvector(high, Int4);
    const Float4 fLow = __builtin_convertvector(low - __builtin_convertvector(kLow, Double4), Float4);
    const Float4 fHigh = __builtin_convertvector(high - __builtin_convertvector(kHigh, Double4), Float4);
    const Float8 f = __builtin_shufflevector (fLow, fHigh, 0, 1, 2, 3, 4, 5, 6, 7);
    const int k[8] = { kLow[0], kLow[1], kLow[2], kLow[3], kHigh[0], kHigh[1], kHigh[2], kHigh[3] };
    const Float8 left = interpolateEight (mix.sourceLeft, k, f);
    const Float8 right = stereoSample ? interpolateEight (mix.sourceRight, k, f) : left;
    mix.position = p7 + mix.step;

    const Float8 envelope = releasing ? level * level : level;
    const Float8 steps = stepsLeft - Float8{ 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    stepsLeft = steps[7];
    addLanesToOutput<stereoOutput> (mix, i, left, right, steps, envelope);
    return true;
}

#endif

/** Eight samples at a time where the target has the registers for it, then four, then one. */
template <bool stereoSample, bool stereoOutput, bool releasing>
bool mixStretch (VoiceMix& mix)
{
    auto stepsLeft = static_cast<float> (mix.numSamples); // exact: blocks are far below 2^24 samples
    for (int i = 0; i < mix.numSamples;)
    {
#if defined(__AVX2__)
        if (i + 8 <= mix.numSamples
            && mixEightSamples<stereoSample, stereoOutput, releasing> (mix, i, stepsLeft))
        {
            i += 8;
            continue;
        }
#endif
        if (i + 4 <= mix.numSamples
            && mixFourSamples<stereoSample, stereoOutput, releasing> (mix, i, stepsLeft))
        {
            i += 4;
            continue;
        }
        if (! mixOneSample<stereoSample, stereoOutput, releasing> (mix, i, stepsLeft))
        {
            mix.samplesMixed = i;
            return false;
        }
        ++i;
    }
    mix.samplesMixed = mix.numSamples;
    return true;
}

/** mixVoice for the target this file is compiled for. */
bool mixVoiceOnThisTarget (VoiceMix& mix)
{
    const bool stereoSample = mix.sourceRight != mix.sourceLeft;
    const bool releasing = mix.releaseStep > 0.0f;
    if (stereoSample)
        return mix.outRight != nullptr
            ? (releasing ? mixStretch<true, true, true> (mix) : mixStretch<true, true, false> (mix))
            : (releasing ? mixStretch<true, false, true> (mix) : mixStretch<true, false, false> (mix));
    return mix.outRight != nullptr
        ? (releasing ? mixStretch<false, true, true> (mix) : mixStretch<false, true, false> (mix))
        : (releasing ? mixStretch<false, false, true> (mix) : mixStretch<false, false, false> (mix));
}
} // namespace
} // namespace drums

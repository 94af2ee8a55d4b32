#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The synthetic room: 0.9 seconds of two uncorrelated channels of dulled noise with an
    exponential decay, an 8 ms fade-in and four early reflections each. The same for every
    call at a given sample rate. */
juce::AudioBuffer<float> makeRoomImpulse (double sampleRate);

/** The impulse's length in frames at the rate, without building it: how callers see that
    the convolution has taken the room's impulse over from its placeholder. */
int roomImpulseLength (double sampleRate);

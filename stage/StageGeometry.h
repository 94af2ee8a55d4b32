#pragma once

#include <juce_graphics/juce_graphics.h>

/** The fixed arrangement of the painted kit, in the stage's units (1068 × 400, y down,
    tilts in degrees clockwise). */
namespace stage
{
/** A drum: its batter head ellipse, the depth down to the bottom ellipse, and the tilt
    about the bottom ellipse's centre. */
struct DrumGeo
{
    float cx, cy, rx, ry, depth, tilt;
};

/** A cymbal: its ellipse and the tilt about its centre. */
struct CymbalGeo
{
    float cx, cy, rx, ry, tilt;
};

constexpr DrumGeo floorTomGeo{ 322.0f, 262.0f, 74.0f, 22.0f, 102.0f, 0.0f };
constexpr DrumGeo tom2Geo{ 466.0f, 130.0f, 50.0f, 15.0f, 54.0f, -7.0f };
constexpr DrumGeo tom1Geo{ 602.0f, 128.0f, 45.0f, 14.0f, 48.0f, 7.0f };
constexpr DrumGeo snareGeo{ 744.0f, 276.0f, 60.0f, 18.0f, 34.0f, 0.0f };
constexpr CymbalGeo chinaGeo{ 82.0f, 82.0f, 70.0f, 15.0f, -8.0f };
constexpr CymbalGeo rideGeo{ 196.0f, 124.0f, 108.0f, 24.0f, -6.0f };
constexpr CymbalGeo crash2Geo{ 372.0f, 62.0f, 84.0f, 19.0f, -10.0f };
constexpr CymbalGeo splashGeo{ 540.0f, 70.0f, 38.0f, 9.0f, 4.0f };
constexpr CymbalGeo crash1Geo{ 758.0f, 66.0f, 90.0f, 20.0f, 9.0f };
constexpr CymbalGeo hihatGeo{ 878.0f, 212.0f, 64.0f, 12.0f, 0.0f };

const juce::Rectangle<float> hihatPedal{ 846.0f, 362.0f, 64.0f, 34.0f };
const juce::Rectangle<float> cowbellArea{ 438.0f, 182.0f, 26.0f, 34.0f };

// The bass drum's front head and, a little larger, its hit area.
constexpr float kickCentreX = 534.0f;
constexpr float kickCentreY = 298.0f;
constexpr float kickHeadRadius = 92.0f;
constexpr float kickHitRadius = 94.0f;

/** The front head with its hoop. */
inline juce::Rectangle<float> kickHead()
{
    return { kickCentreX - kickHeadRadius,
             kickCentreY - kickHeadRadius,
             2 * kickHeadRadius,
             2 * kickHeadRadius };
}

constexpr float stageWidth = 1068.0f;
constexpr float stageHeight = 400.0f;
} // namespace stage

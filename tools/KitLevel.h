#pragma once

#include "kits/Kit.h"

#include <array>

/** How loud a kit plays, measured through the voice engine. */
namespace kitlevel
{
/** For each note, the largest output sample of a single hit at full velocity, as the voice
    engine plays it with the channels at their defaults and without humanisation; 0 for a
    note that the kit does not play. Each note is hit as often as it has regions at full
    velocity, so that random alternatives are heard too (most likely all of them). */
std::array<float, 128> loudestHitPeaks (const drums::Kit& kit);
} // namespace kitlevel

#pragma once

#include "kits/DrumVocabulary.h"

#include <vector>

/** Which outputs the instrument offers: Trumbel's one stereo pair, or Trumbel Multi's
    stereo pair per channel and one for the room. */
enum class OutputLayout
{
    stereo,
    multi
};

/** One output bus and the signal it carries: the whole mix, one channel's share of it, or
    the room's return. Buses are fixed by channel, never by kit, so a host's routing holds
    across kit changes. */
struct OutputBus
{
    static constexpr int wholeMix = -1;
    static constexpr int room = drums::numChannels;

    const char* name;
    int signal; // wholeMix, room or a channel index
};

/** The buses of a layout, in the order hosts see them. */
const std::vector<OutputBus>& instrumentBuses (OutputLayout layout);

/** The name of the instrument with that layout, as hosts list it. */
const char* instrumentName (OutputLayout layout);

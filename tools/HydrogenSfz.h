#pragma once

#include "HydrogenKit.h"

#include <functional>

/** The SFZ text of an imported Hydrogen kit. */
namespace hydrogensfz
{
/** One velocity range of an instrument's layers and the layers that share it, which
    alternate at random. */
struct VelocitySlot
{
    std::vector<size_t> layers; // indices into the component's layers
    int loVel = 1;
    int hiVel = 127;
};

/** Hydrogen layers overlap and leave gaps; these ranges cover 1 to 127 without either,
    each border halfway between neighbouring layers. Layers with the same range share a slot. */
std::vector<VelocitySlot> velocitySlots (const std::vector<hydrogen::Layer>& layers);

/** The SFZ text: one group per note of each instrument (an instrument without notes is left
    out), a label per note, chokes for the hi-hat and for cymbal stops, Hydrogen's mute
    groups as exclusive groups, and the level in dB added to the whole kit. sampleName gives
    the path of a layer's file below the kit's "samples/" folder. */
juce::String kitText (const hydrogen::Kit& kit,
                      const std::vector<std::vector<int>>& notes,
                      const std::function<juce::String (const juce::File&)>& sampleName,
                      double levelDb = 0.0);
} // namespace hydrogensfz

#pragma once

#include "TempFolder.h"
#include "kits/KitLoader.h"

#include <functional>
#include <memory>
#include <utility>

/** Kits on disk: written into a temporary folder, and loaded as the program loads them. */
namespace testsupport
{
/** A two-channel 32-bit floating-point WAV file at 48 kHz whose every frame holds the
    value, so that levels can be read off the output exactly. */
void writeConstantSample (const juce::File& file, float value, int frames);

/** A kit folder of the name in the temporary folder, with one region per (key, value) pair,
    each playing a constant sample of the value; installed with the name as id. */
drums::KitInfo writeConstantKit (const TempFolder& folder,
                                 const juce::String& name,
                                 std::initializer_list<std::pair<int, float>> keyValues,
                                 int frames = 48000);

/** Loads the kit that the file names. */
std::unique_ptr<drums::Kit>
    loadKitFile (const juce::File& sfzFile, juce::String& error, const std::function<bool()>& cancelled = {});
} // namespace testsupport

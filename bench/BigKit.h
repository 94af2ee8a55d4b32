#pragma once

#include "kits/Kit.h"

#include <array>
#include <cstdint>

/** A synthetic multi-microphone acoustic kit as large libraries record them, for the
    benchmarks of choosing and playing a kit of gigabytes: every hit of every velocity layer
    and round robin exists once per microphone, each as a 24-bit file of its own. */
namespace bigkit
{
constexpr std::array<int, 16> notes{ 36, 38, 40, 42, 44, 46, 41, 43, 45, 47, 48, 50, 49, 51, 52, 57 };
constexpr int velocityLayers = 8;
constexpr int roundRobins = 4;
constexpr double sampleRate = 48000.0;
constexpr double megabyte = 1024.0 * 1024.0;

/** Whether TRUMBEL_BIG_KIT_MB is set, which also gives the kit's size (2048 for anything but
    a positive number): writing the kit takes minutes and gigabytes, so a plain run of the
    benchmarks leaves these out. */
bool wanted();

struct Files
{
    drums::KitInfo info;
    juce::Array<juce::File> samples;
    int64_t bytes = 0;
};

/** The kit in the temporary folder, written by the first run that asks for its size and
    reused by later runs. */
const Files& files();

/** A velocity that plays the layer, from 0 (softest) to velocityLayers - 1. */
int velocityOfLayer (int layer);

/** Empties the system's file cache, which needs root; without it, evicts the kit's own files
    one by one, which any user may. Answers whether the whole cache was dropped. */
bool dropFileCache();

/** A field of /proc/self/status in bytes, such as VmRSS (resident now) or VmHWM (its peak). */
double statusBytes (const char* field);

/** Lowers VmHWM to the present VmRSS, so that it tells the peak from now on. */
void resetPeakResident();

/** The bytes of the kit's samples decoded whole, whether or not they are resident. */
double decodedBytes (const drums::Kit& kit);
} // namespace bigkit

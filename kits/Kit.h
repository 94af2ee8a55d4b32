#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace drums
{
/** A kit that can be chosen, described without loading it. */
struct KitInfo
{
    juce::String id;
    juce::String name;
    juce::String author;
    juce::String license;
    juce::String licenseUrl;
    juce::String url;
    juce::String finish;
    juce::File sfzFile;
    bool builtIn = false;
};

/** One playable zone of a kit. A region constructed anew has the values of a region that
    sets no opcode: the defaults in regionFields (kits/RegionFields.h), which also says which
    opcode sets which member. */
struct Region
{
    Region();

    int32_t loKey;
    int32_t hiKey;
    int32_t loVel;
    int32_t hiVel;
    float loRand;
    float hiRand;
    int32_t seqLength;
    int32_t seqPosition;
    int32_t group;
    int32_t offBy;
    float volumeDb;
    float pan;
    float tuneCents;
    float transpose;
    int32_t keyCenter;
    float keyTrack;
    float velTrack;
    float releaseSeconds;
    int64_t offset;
    bool onAttack;
    int32_t sampleIndex = 0;
};

/** One decoded audio file at its own rate: one or two channels, followed by
    silentTailFrames frames of silence so that interpolation may read past the audio. */
struct Sample
{
    static constexpr int silentTailFrames = 4;

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
};

/** A loaded kit. Immutable once loaded, and shared read-only between the audio
    thread and the views. */
struct Kit
{
    Kit() = default;
    Kit (const Kit&) = delete;
    Kit& operator= (const Kit&) = delete;

    KitInfo info;
    std::vector<std::unique_ptr<Sample>> samples;
    std::vector<Region> regions;
    std::array<std::vector<int>, 128> noteRegions;
    std::array<juce::String, 128> noteLabels;
    std::bitset<128> mappedNotes;
    int missingSamples = 0;
};

/** Whether the kit plays the note. Without a kit every note counts as mapped, so that the
    views show the whole instrument until a kit has loaded. */
bool isMapped (const Kit* kit, int note);

/** Fills noteRegions and mappedNotes from regions: every region that sounds on
    note-on is listed, in ascending order, under each note of its key range. */
void buildNoteTables (Kit& kit);
} // namespace drums

#pragma once

#include "kits/SampleMemory.h"
#include "kits/SampleStream.h"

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
    juce::String licenseText; // the licence's own wording, where license is a short name of it
    juce::String url;
    juce::String finish;
    juce::File sfzFile;
    bool builtIn = false;
};

/** A condition on a controller: the region is a candidate only while the controller's
    value (0 to 1) lies within lo to hi, both included. */
struct ControllerRange
{
    int32_t controller = 0;
    float lo = 0.0f;
    float hi = 1.0f;
};

/** A stretch of a note's region list whose regions have the same controller conditions, as
    regions that inherit them from one header do: a note-on tests them once for the whole
    stretch and skips it when they fail. */
struct ConditionRun
{
    int32_t end = 0; // the list position after the run's last region
    int32_t firstCondition = 0; // the conditions of each of its regions, into Kit::controllerRanges
    int32_t numConditions = 0;
};

/** What a controller moves at note-on. */
enum class ModulationTarget : int32_t
{
    pan, // pan units (-100 to 100) added per unit of controller value
    volume, // decibels added
    amplitude, // percent; multiplies the gain by controller value × depth / 100
    pitch // cents added
};

/** A controller's share in a region's pan, level or pitch, read when a voice starts. */
struct ControllerModulation
{
    int32_t controller = 0;
    ModulationTarget target = ModulationTarget::volume;
    float depth = 0.0f;
};

/** How a choked voice fades out. */
enum class OffMode : int32_t
{
    standard, // the region's release, at most 0.12 s; 6 ms without one
    fast, // 6 ms
    normal, // the region's release, however long; 6 ms without one
    time // offTime
};

/** The range of a region's level in dB, whatever adds to it: beyond it a gain turns into
    infinity and then NaN in the voice's gain glide. */
constexpr float quietestLevelDb = -144.0f;
constexpr float loudestLevelDb = 48.0f;

/** The longest fade of a choked voice (ampeg_release, off_time): no voice plays much longer
    than the thirty seconds a sample keeps after its start. */
constexpr float longestFadeSeconds = 30.0f;

/** Gain for each velocity 0 to 127, from a region's velocity curve points. */
using VelocityCurve = std::array<float, 128>;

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
    int32_t sampleIndex = 0; // -1 for a silence region, which has no sample

    // Beyond the core opcodes: each member's default is that of a region without its opcode.
    int64_t end = -1; // last frame played; -1 plays to the sample's end
    bool silence = false; // "*silence": takes part in region choice and chokes, starts no voice
    bool onRelease = false; // plays on the note-off of its keys (trigger=release, release_key)
    float rtDecay = 0.0f; // decibels lost per second between note-on and the release
    int32_t swLast = -1; // the keyswitch that must be the last one pressed; -1: none needed
    float amplitude = 1.0f; // linear gain, "amplitude" divided by 100
    OffMode offMode = OffMode::standard;
    float offTime = 0.006f; // seconds, for OffMode::time
    int32_t notePolyphony = 0; // voices of one note that may sound; 0: the engine's own limit
    int32_t polyphony = 0; // voices of the region's group (of the region without one); 0: no limit
    int32_t firstCondition = 0; // into Kit::controllerRanges
    int32_t numConditions = 0;
    int32_t firstModulation = 0; // into Kit::controllerModulations
    int32_t numModulations = 0;
    int32_t velocityCurve = -1; // into Kit::velocityCurves; -1: velocity tracking (velTrack)
};

/** One decoded audio file at its own rate: one or two channels, followed by
    silentTailFrames frames of silence so that interpolation may read past the audio. A
    loaded kit's buffers refer to sample memory that lives as long as the sample, which
    kits of several instances may share. A streamed sample's buffer has its whole length,
    of which only the frames before stream->framesReady() may be read. */
struct Sample
{
    static constexpr int silentTailFrames = 4;

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    std::shared_ptr<SampleMemory> memory; // declared before the stream that writes into it
    std::unique_ptr<SampleStream> stream; // null for a sample held whole
};

/** A loaded kit. Immutable once loaded, and shared read-only between the audio
    thread and the views. */
struct Kit
{
    Kit() = default;
    Kit (const Kit&) = delete;
    Kit& operator= (const Kit&) = delete;

    KitInfo info;
    std::vector<std::shared_ptr<Sample>> samples;
    std::vector<Region> regions;
    std::array<std::vector<int>, 128> noteRegions;
    std::array<juce::String, 128> noteLabels;
    std::bitset<128> mappedNotes;
    int missingSamples = 0;

    // Regions refer to these by index, so that a region stays a plain value.
    std::vector<ControllerRange> controllerRanges;
    std::vector<ControllerModulation> controllerModulations;
    std::vector<VelocityCurve> velocityCurves;

    /** Each controller's value (0 to 1) when the kit starts playing and after controller 121
        (reset all controllers): set_ccN / 127 or set_hdccN, else 0. */
    std::array<float, 128> controllerDefaults{};
    /** For each note, the regions that play on its note-off, in ascending order. */
    std::array<std::vector<int>, 128> releaseRegions;
    /** noteRegions and releaseRegions cut into runs of regions with the same conditions. */
    std::array<std::vector<ConditionRun>, 128> noteConditionRuns;
    std::array<std::vector<ConditionRun>, 128> releaseConditionRuns;
    /** The keys that switch between a kit's variants (sw_lokey to sw_hikey, and every
        sw_last); the last one pressed selects the regions whose swLast it is. */
    std::bitset<128> keyswitches;
    int32_t defaultKeyswitch = -1; // sw_default; -1: none pressed yet
    /** The opcodes the kit uses that Trumbel does not play, with how often each occurs. */
    std::vector<std::pair<juce::String, int>> ignoredOpcodes;
};

/** Whether the kit plays the note. Without a kit every note counts as mapped, so that the
    views show the whole instrument until a kit has loaded. */
bool isMapped (const Kit* kit, int note);

/** Fills noteRegions, releaseRegions and mappedNotes from regions: every region that sounds
    on note-on (on note-off) is listed, in ascending order, under each note of its key range;
    and the condition runs of each list. */
void buildNoteTables (Kit& kit);
} // namespace drums

#pragma once

#include "kits/DrumVocabulary.h"
#include "kits/Kit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

namespace drums
{
/** The voice engine: turns note-ons into sample voices and mixes them through the nine
    channels. Everything here runs on the audio thread and never allocates or locks;
    only the hit reports are read from other threads. */
class Engine
{
public:
    static constexpr int numNotes = 128;
    static constexpr int numVoices = 128;
    static constexpr int maxCandidates = 64;
    static constexpr int numControllers = 128;
    /** The regions and conditions one note-on may test at most: far more than a real kit has
        on a note, and still cheap next to a block. */
    static constexpr int maxSearchSteps = 1 << 15;

    struct Voice
    {
        bool active = false;
        const Region* region = nullptr;
        const Sample* sample = nullptr;
        double position = 0.0;
        double step = 1.0;
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
        bool swapChannels = false;
        int channel = 0;
        int note = 0;
        float level = 1.0f;
        float releaseStep = 0.0f; // 0 while playing, above 0 while fading out
        uint32_t age = 0; // larger is newer
    };

    struct ChannelSettings
    {
        float levelDb = 0.0f;
        float pan = 0.0f;
        float tune = 0.0f;
        bool mute = false;
    };

    using GainPair = std::pair<float, float>; // left, right

    /** Where a channel's voices are mixed, from the block's first sample: a left and a right
        output (right null for one output channel), or no output at all, where the voices
        play on unheard. */
    struct ChannelOutput
    {
        float* left = nullptr;
        float* right = nullptr;
    };
    using ChannelOutputs = std::array<ChannelOutput, numChannels>;

    Engine();

    /** Starts the voices of one hit; velocity is clamped to 1..127. A keyswitch note
        selects the regions of its variant first. */
    void noteOn (int note, int velocity);

    /** Starts the regions that sound on the note's release, with the velocity of its
        latest note-on. Drum hits themselves ring on. */
    void noteOff (int note);

    /** Sets a controller to value / 127; controller 121 returns all to the kit's defaults. */
    void controllerChange (int controller, int value);

    /** Adds every active voice to buffer[startSample .. startSample + numSamples). */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Adds every active voice to its channel's output, over the same samples. */
    void render (const ChannelOutputs& outputs, int startSample, int numSamples);

    /** Silences every voice at once, without a fade. */
    void killAllVoices();

    /** Sets the output rate (44100 when the rate is not positive), silences every voice and
        sets the channel gains to the present settings, so that the first block does not glide. */
    void prepare (double newSampleRate);

    /** Plays another kit: every voice stops at once, the sequence and random memories
        start afresh and the controllers and keyswitch take the kit's defaults. */
    void useKit (const Kit* newKit);

    /** Stretches in which a voice played silence because the rest of its streamed sample had
        not yet been read: written by the audio thread, read by any. */
    std::atomic<uint32_t> underruns{ 0 };
    /** Offline: a voice waits for the rest of its streamed sample before it starts, instead
        of playing silence where the rest has not arrived. */
    bool waitForSamples = false;

    // Hit reports: written by the audio thread, polled by the user interface.
    std::array<std::atomic<int>, numNotes> hitCount{};
    std::array<std::atomic<uint8_t>, numNotes> hitVelocity{};

    const Kit* kit = nullptr;
    double sampleRate = 44100.0;
    std::array<Voice, numVoices> voices{};
    std::array<ChannelSettings, numChannels> channels{};
    std::array<GainPair, numChannels> channelGains{};
    std::array<int, numNotes> lastRandomRegion{};
    std::array<uint32_t, numNotes> sequenceCounter{};
    float humanize = 0.3f;
    bool mirror = true; // audience perspective
    uint32_t voiceCounter = 0;
    uint32_t rngState = 0x9E3779B9u;
    std::array<float, numControllers> controllers{}; // 0 to 1, one set for all MIDI channels
    int keyswitch = -1; // the latest keyswitch pressed; -1: none
    uint64_t renderedFrames = 0; // output frames rendered so far: the clock of the release decay
    std::array<uint64_t, numNotes> noteOnFrame{}; // renderedFrames at each note's latest note-on
    std::array<uint8_t, numNotes> heldVelocity{}; // velocity of the note-on awaiting its release; 0: none
    std::array<int, numNotes> lastRandomReleaseRegion{};
    std::array<uint32_t, numNotes> releaseSequenceCounter{};

private:
    struct RegionList
    {
        std::array<int, maxCandidates> items;
        int size = 0;

        void add (int region) { items[static_cast<size_t> (size++)] = region; }
    };

    struct Hit
    {
        int note;
        int velocity;
        int channel;
        float pitchJitterCents;
        float gainJitterDb;
        float secondsHeld; // for a release: time since the note-on, which its decay lowers
    };

    /** What the controllers add to a region when its voice starts. */
    struct Modulation
    {
        float pan = 0.0f;
        float volumeDb = 0.0f;
        float amplitude = 1.0f;
        float cents = 0.0f;
    };

    /** A note's choice memories: the attack and the release regions keep their own. */
    struct ChoiceMemory
    {
        uint32_t& sequenceCounter;
        int& lastRandomRegion;
    };

    float nextRandom();
    bool playRegions (const std::vector<int>& regionList,
                      const std::vector<ConditionRun>& runs,
                      int note,
                      int velocity,
                      ChoiceMemory memory,
                      float secondsHeld);
    bool answers (const Region& region, int velocity) const;
    bool conditionsHold (const ConditionRun& run) const;
    RegionList candidatesOf (const std::vector<int>& regionList,
                             const std::vector<ConditionRun>& runs,
                             int velocity) const;
    RegionList rotateSequence (uint32_t& counter, const RegionList& candidates);
    RegionList regionsToPlay (int& lastRandom, const RegionList& candidates);
    int chooseRandomRegion (int& last, const RegionList& randomRegions);
    void chokeGroups (const RegionList& regions);
    void limitVoices (int note, const RegionList& regions);
    void limitVoicesOfNote (int note);
    /** How many voices that belong play without fading, and the oldest of them. */
    struct PlayingVoices
    {
        int count = 0;
        Voice* oldest = nullptr;
    };
    template <typename Belongs>
    PlayingVoices playingVoices (Belongs belongs);
    template <typename Belongs>
    void keepFewerThan (int limit, Belongs belongs);
    Voice& freeOrStolenVoice();
    Modulation modulationOf (const Region& region) const;
    float velocityGain (const Region& region, int velocity) const;
    void startVoice (Voice& voice, int regionIndex, const Hit& hit);
    void startStreaming (Sample& sample);
    /** Ends the voice; a streamed sample's memory may be given back once no voice plays it. */
    void endVoice (Voice& voice);
    /** Moves a starved voice on over the frames that have not arrived, in silence. */
    void playMissingFrames (Voice& voice, int numSamples, double end);
    void
        renderVoice (Voice& voice, ChannelOutput output, int numSamples, GainPair target, GainPair increment);
    /** Plays a voice without output: its position, fade and end move on as if it were heard. */
    void advanceVoice (Voice& voice, int numSamples);

    static constexpr int unheardStretch = 256;
    std::array<float, unheardStretch> unheard{}; // the output of voices nobody hears
};

/** The linear gain of a level in dB; -100 dB and below are silence. */
float decibelsToGain (float decibels);

/** Left and right gain of a channel: level and mute, with pan lowering only the far side. */
Engine::GainPair channelGainPair (const Engine::ChannelSettings& settings);

/** Starts a fade with the given per-sample step, unless the voice already fades faster. */
void fadeVoice (Engine::Voice& voice, float releaseStep);
} // namespace drums

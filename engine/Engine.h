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

    Engine();

    /** Starts the voices of one hit; velocity is clamped to 1..127. */
    void noteOn (int note, int velocity);

    /** Adds every active voice to buffer[startSample .. startSample + numSamples). */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Silences every voice at once, without a fade. */
    void killAllVoices();

    /** Sets the output rate (44100 when the rate is not positive), silences every voice and
        sets the channel gains to the present settings, so that the first block does not glide. */
    void prepare (double newSampleRate);

    /** Plays another kit: every voice stops at once and the sequence and random memories
        start afresh. */
    void useKit (const Kit* newKit);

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
    };

    float nextRandom();
    RegionList velocityCandidates (int note, int velocity) const;
    RegionList rotateSequence (int note, const RegionList& candidates);
    RegionList regionsToPlay (int note, const RegionList& candidates);
    int chooseRandomRegion (int note, const RegionList& randomRegions);
    void chokeGroups (const RegionList& regions);
    void limitVoicesOfNote (int note);
    Voice& freeOrStolenVoice();
    void startVoice (Voice& voice, int regionIndex, const Hit& hit);
    void renderVoice (Voice& voice,
                      juce::AudioBuffer<float>& buffer,
                      int startSample,
                      int numSamples,
                      GainPair target,
                      GainPair increment) const;
};

/** The linear gain of a level in dB; -100 dB and below are silence. */
float decibelsToGain (float decibels);

/** Left and right gain of a channel: level and mute, with pan lowering only the far side. */
Engine::GainPair channelGainPair (const Engine::ChannelSettings& settings);

/** Starts a fade with the given per-sample step, unless the voice already fades faster. */
void fadeVoice (Engine::Voice& voice, float releaseStep);
} // namespace drums

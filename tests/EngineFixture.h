/*
 * Lets a test put a hand-built kit into an engine, hit notes and read back which regions sound. A
 * test calls play first, then sends notes, then inspects the voices or renders. Voices are matched
 * to regions by address, so the kit has to stay alive while they are inspected.
 */
#pragma once

#include "engine/Engine.h"
#include "testsupport/MemoryKits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

/** An engine playing a kit built in the test, without humanisation and from the
    drummer's perspective unless a test says otherwise. */
class EngineTest : public ::testing::Test
{
protected:
    drums::Engine engine;
    std::unique_ptr<drums::Kit> kit;

    void play (std::unique_ptr<drums::Kit> newKit)
    {
        /* The engine is switched to the new kit before the move below destroys the one held from
           an earlier call. */
        engine.useKit (newKit.get());
        kit = std::move (newKit);
        engine.humanize = 0.0f;
        engine.mirror = false;
        engine.prepare (44100.0);
    }

    int regionIndex (const drums::Engine::Voice& voice) const
    {
        /* Pointer distance gives the index, which is valid only for a voice whose region lies in
           the current kit's array. */
        return static_cast<int> (voice.region - kit->regions.data());
    }

    /** Regions of the playing (not releasing) voices, oldest first. */
    std::vector<int> playingRegions() const
    {
        std::vector<const drums::Engine::Voice*> playing;
        for (const auto& voice : engine.voices)
            if (voice.active && voice.releaseStep == 0.0f)
                playing.push_back (&voice);
        std::sort (playing.begin(), playing.end(), [] (auto* a, auto* b) { return a->age < b->age; });
        std::vector<int> regions;
        for (const auto* voice : playing)
            regions.push_back (regionIndex (*voice));
        return regions;
    }

    const drums::Engine::Voice& newestVoice() const
    {
        /* A higher age means a later start. Voices that are no longer active are compared too. */
        return *std::max_element (engine.voices.begin(),
                                  engine.voices.end(),
                                  [] (auto& a, auto& b) { return a.age < b.age; });
    }

    int activeVoices() const
    {
        return static_cast<int> (
            std::count_if (engine.voices.begin(), engine.voices.end(), [] (auto& v) { return v.active; }));
    }

    /** Renders a fresh buffer in one stretch. */
    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        engine.render (buffer, 0, numSamples);
        return buffer;
    }
};

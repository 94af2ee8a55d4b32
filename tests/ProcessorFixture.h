#pragma once

#include "processor/TrumbelProcessor.h"
#include "testsupport/DiskKits.h"

#include <gtest/gtest.h>

/** Kits on disk for the processor (see testsupport::writeConstantKit), in a folder of the
    test's own. */
class ProcessorTest : public ::testing::Test
{
protected:
    testsupport::TempFolder folder;

    drums::KitInfo writeKit (const juce::String& name,
                             std::initializer_list<std::pair<int, float>> keyValues,
                             int frames = 48000)
    {
        return testsupport::writeConstantKit (folder, name, keyValues, frames);
    }

    static void waitForLoad (TrumbelProcessor& processor)
    {
        for (int i = 0; i < 2000 && processor.loading; ++i)
            juce::Thread::sleep (5);
        ASSERT_FALSE (processor.loading) << "the load did not end";
    }

    static void setParameter (TrumbelProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** A processor playing the kit at 48 kHz, dry, at 0 dB, without humanisation, from the
        drummer's side. */
    std::unique_ptr<TrumbelProcessor>
        playing (const drums::KitInfo& kit, int blockSize = 512, OutputLayout layout = OutputLayout::stereo)
    {
        auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{ kit }, layout);
        waitForLoad (*processor);
        prepareDry (*processor, blockSize);
        return processor;
    }

    /** The same for a kit built in memory, handed over as a loaded one would be. */
    std::unique_ptr<TrumbelProcessor> playing (std::unique_ptr<drums::Kit> kit, int blockSize = 512)
    {
        auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{});
        {
            const juce::SpinLock::ScopedLockType lock (processor->swapLock);
            processor->pendingKit = std::move (kit);
        }
        prepareDry (*processor, blockSize);
        return processor;
    }

    static void prepareDry (TrumbelProcessor& processor, int blockSize)
    {
        setParameter (processor, "human", 0.0f);
        setParameter (processor, "view", 1.0f);
        setParameter (processor, "volume", 0.0f);
        setParameter (processor, "room", 0.0f);
        processor.prepareToPlay (48000.0, blockSize);
        render (processor, blockSize); // takes the kit over
    }

    static juce::AudioBuffer<float>
        render (TrumbelProcessor& processor, int numSamples, juce::MidiBuffer midi = {}, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        processor.processBlock (buffer, midi);
        return buffer;
    }
};

/** Loading, hand-over and closing while other threads work: the suite that the
    ThreadSanitizer flavour runs. */
class KitHandOverConcurrency : public ProcessorTest
{
};

#pragma once

#include "TestFiles.h"
#include "processor/TrumbelProcessor.h"

#include <gtest/gtest.h>

/** Kits on disk for the processor: each plays a two-channel sample of a constant value on
    one key, so that levels can be read off the output. */
class ProcessorTest : public ::testing::Test
{
protected:
    testfiles::TempFolder folder;

    /** A kit folder with one region per (key, value) pair. */
    drums::KitInfo writeKit (const juce::String& name,
                             std::initializer_list<std::pair<int, float>> keyValues,
                             int frames = 48000)
    {
        juce::String sfz;
        for (const auto& [key, value] : keyValues)
        {
            const auto sample = "k" + juce::String (key) + ".wav";
            writeConstant (folder.file (name + "/" + sample), value, frames);
            sfz << "<region> key=" << key << " sample=" << sample << "\n";
        }
        drums::KitInfo kit;
        kit.id = kit.name = name;
        kit.sfzFile = folder.write (name + "/kit.sfz", sfz);
        kit.builtIn = true;
        return kit;
    }

    static void writeConstant (const juce::File& file, float value, int frames)
    {
        juce::WavAudioFormat wav;
        file.getParentDirectory().createDirectory();
        std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
        auto writer = wav.createWriterFor (
            stream,
            juce::AudioFormatWriterOptions{}
                .withSampleRate (48000.0)
                .withNumChannels (2)
                .withSampleFormat (juce::AudioFormatWriterOptions::SampleFormat::floatingPoint)
                .withBitsPerSample (32));
        juce::AudioBuffer<float> audio (2, frames);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, frames);
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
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
    std::unique_ptr<TrumbelProcessor> playing (const drums::KitInfo& kit, int blockSize = 512)
    {
        auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{ kit });
        waitForLoad (*processor);
        setParameter (*processor, "human", 0.0f);
        setParameter (*processor, "view", 1.0f);
        setParameter (*processor, "volume", 0.0f);
        setParameter (*processor, "room", 0.0f);
        processor->prepareToPlay (48000.0, blockSize);
        render (*processor, blockSize); // takes the kit over
        return processor;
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

#include "processor/TrumbelProcessor.h"

#include "processor/CancellationHeldOff.h"
#include "processor/FftLibrary.h"
#include "processor/RoomImpulse.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float clipThreshold = 0.89f;
constexpr float clipRange = 1.0f - clipThreshold;

/** Passes everything below 0.89 unchanged and bends the rest towards, never beyond, 1.
    NaN becomes silence: it would otherwise pass as it is and poison whatever follows. */
float softClip (float y)
{
    const float magnitude = std::abs (y);
    if (magnitude < clipThreshold)
        return y;
    if (std::isnan (y))
        return 0.0f;
    return std::copysign (clipThreshold + clipRange * std::tanh ((magnitude - clipThreshold) / clipRange), y);
}

/** Silences every sample that is NaN or infinite, whatever a voice did to make it: the room
    would spread it over its whole tail (with the room off too, as 0 × NaN is NaN), and the
    clipper would turn all that into silence. */
void silenceNonFinite (juce::AudioBuffer<float>& buffer)
{
    constexpr float largest = std::numeric_limits<float>::max();
    const int numSamples = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::abs (samples[i]) <= largest ? samples[i] : 0.0f;
    }
}
/** The room's input: the dry sum of every output that carries drums, a one-channel output
    on both sides. */
void sumDryOutputs (const OutputRouting& routing, int start, int numSamples, juce::AudioBuffer<float>& room)
{
    room.clear (0, numSamples);
    for (int d = 0; d < routing.numDry; ++d)
    {
        const auto& dry = routing.dry[static_cast<size_t> (d)];
        const float* right = dry.right != nullptr ? dry.right : dry.left;
        room.addFrom (0, 0, dry.left + start, numSamples);
        room.addFrom (1, 0, right + start, numSamples);
    }
}
} // namespace

void TrumbelProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The engine presets its channel gains from the channel settings, so these must be
    // the present parameter values, or a restored level would glide in from the old one.
    updateParameters();
    engine.prepare (sampleRate);
    // The engine's rate, which stands in for a rate that is not positive: the room's
    // length and its reflections need a real one.
    const double rate = engine.sampleRate;
    const int maximumBlock = std::max (1, samplesPerBlock);

    keepFftLibraryLoaded();
    // Loaded before prepare, the impulse is in place when prepare returns; loaded after, it
    // would arrive from a background thread some blocks later, and until then the room
    // would pass the dry signal on.
    convolution.loadImpulseResponse (makeRoomImpulse (rate),
                                     rate,
                                     juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::yes);
    convolution.prepare ({ rate, static_cast<juce::uint32> (maximumBlock), 2 });
    convolution.reset();
    roomBuffer.setSize (2, maximumBlock);
    roomReady = true;

    masterGain.reset (rate, 0.02);
    masterGain.setCurrentAndTargetValue (drums::decibelsToGain (volumeParam->load()));
    roomGain.reset (rate, 0.05);
    roomGain.setCurrentAndTargetValue (roomParam->load());

    keyboardState.reset();
}

void TrumbelProcessor::updateParameters()
{
    for (size_t c = 0; c < channelParams.size(); ++c)
    {
        const auto& p = channelParams[c];
        engine.channels[c] = { p.level->load(), p.pan->load(), p.tune->load(), p.mute->load() > 0.5f };
    }
    engine.humanize = humanParam->load();
    engine.mirror = viewParam->load() < 0.5f;
    masterGain.setTargetValue (drums::decibelsToGain (volumeParam->load()));
    roomGain.setTargetValue (roomParam->load());
}

/** Holds nothing that is destroyed, so a cancellation may land anywhere in it (see
    CancellationHeldOff.h); the block itself runs in a frame of its own. */
void TrumbelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const CancellationMode cancellationMode = holdOffCancellation();
    processHeldOff (buffer, midiMessages);
    allowCancellation (cancellationMode);
}

void TrumbelProcessor::processHeldOff (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    takeOverPendingKit();
    inputMapping.takeOver();
    updateParameters();
    // A bounce faster than real time waits for the disk instead of playing silence.
    engine.waitForSamples = isNonRealtime();
    // The map sees the host's events only: the clicks' notes join them after it.
    inputMapping.apply (midiMessages, currentKit.get());
    keyboardState.processNextMidiBuffer (midiMessages, 0, buffer.getNumSamples(), true);
    const auto routing = routeOutputs (*this, instrumentBuses (outputLayout), buffer);
    playEvents (routing.channels, buffer.getNumSamples(), midiMessages);
    silenceNonFinite (buffer);
    if (roomReady && routing.room.left != nullptr)
        addRoom (routing, buffer.getNumSamples());
    applyMasterGain (buffer);
    midiMessages.clear();
}

void TrumbelProcessor::takeOverPendingKit()
{
    const juce::SpinLock::ScopedTryLockType lock (swapLock);
    if (! lock.isLocked() || pendingKit == nullptr || retiredKit != nullptr)
        return;
    // Moves only: the previous kit waits in retiredKit for the loader to free it.
    retiredKit = std::move (currentKit);
    currentKit = std::move (pendingKit);
    engine.useKit (currentKit.get());
}

/** Renders the engine in stretches between the events, so that every note and controller
    takes effect on its sample. The raw bytes are read, as a MidiMessage copy of a long
    event would allocate. */
void TrumbelProcessor::playEvents (const drums::Engine::ChannelOutputs& outputs,
                                   int numSamples,
                                   const juce::MidiBuffer& midiMessages)
{
    int start = 0;
    for (const auto event : midiMessages)
    {
        const int end = juce::jlimit (start, numSamples, event.samplePosition);
        engine.render (outputs, start, end - start);
        start = end;

        if (event.numBytes < 3)
            continue;
        const auto type = event.data[0] & 0xf0;
        if (type == 0x90 && event.data[2] > 0)
            engine.noteOn (event.data[1], juce::jlimit (1, 127, static_cast<int> (event.data[2])));
        else if (type == 0x80 || type == 0x90)
            engine.noteOff (event.data[1]);
        else if (type == 0xb0 && (event.data[1] == 120 || event.data[1] == 123))
            engine.killAllVoices();
        else if (type == 0xb0)
            engine.controllerChange (event.data[1], event.data[2]);
    }
    engine.render (outputs, start, numSamples - start);
}

/** A host may send a block larger than it announced, but the convolution's buffers hold
    only the prepared size (it writes past them during its crossfade to a new impulse), so
    the room runs in stretches of at most that size. This also keeps roomBuffer from growing
    on the audio thread. */
void TrumbelProcessor::addRoom (const OutputRouting& routing, int numSamples)
{
    const int stretch = roomBuffer.getNumSamples();
    for (int start = 0; start < numSamples; start += stretch)
        addRoomStretch (routing, start, std::min (stretch, numSamples - start));
}

/** The room returns into the output that carries it. */
void TrumbelProcessor::addRoomStretch (const OutputRouting& routing, int start, int numSamples)
{
    sumDryOutputs (routing, start, numSamples, roomBuffer);
    const float* roomLeft = roomBuffer.getReadPointer (0);
    const float* roomRight = roomBuffer.getReadPointer (1);
    juce::dsp::AudioBlock<float> block (roomBuffer.getArrayOfWritePointers(),
                                        2,
                                        static_cast<size_t> (numSamples));
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));

    float* outLeft = routing.room.left + start;
    float* outRight = routing.room.right != nullptr ? routing.room.right + start : nullptr;
    // A steady amount, the usual case, mixes in whole vectors.
    if (! roomGain.isSmoothing())
    {
        const float wet = roomGain.getTargetValue() * 0.5f;
        juce::FloatVectorOperations::addWithMultiply (outLeft, roomLeft, wet, numSamples);
        if (outRight != nullptr)
            juce::FloatVectorOperations::addWithMultiply (outRight, roomRight, wet, numSamples);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float wet = roomGain.getNextValue() * 0.5f;
        outLeft[i] += wet * roomLeft[i];
        if (outRight != nullptr)
            outRight[i] += wet * roomRight[i];
    }
}

void TrumbelProcessor::applyMasterGain (juce::AudioBuffer<float>& buffer)
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    // A steady level, the usual case, scales whole vectors first.
    if (! masterGain.isSmoothing())
    {
        for (int c = 0; c < numChannels; ++c)
        {
            juce::FloatVectorOperations::multiply (channels[c], masterGain.getTargetValue(), numSamples);
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] = softClip (channels[c][i]);
        }
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = masterGain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = softClip (channels[c][i] * gain);
    }
}

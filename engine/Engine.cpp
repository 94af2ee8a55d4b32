#include "engine/Engine.h"

#include "engine/VoiceMix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drums
{
namespace
{
constexpr float silenceDb = -100.0f;
constexpr int voicesPerNoteBeforeFade = 6;
constexpr double perNoteFadeSeconds = 0.04;
constexpr float longestChokeSeconds = 0.12f;
constexpr float defaultChokeSeconds = 0.006f;
constexpr int minimumFrames = Sample::silentTailFrames + 1;
constexpr int resetAllControllers = 121;
// Controller bounds and values are both divisions by 127; the margin keeps a bound that
// was rounded another way from shutting out the very value it names.
constexpr float conditionMargin = 1.0e-5f;

// The step of the longest fade at 768 kHz.
constexpr float slowestFadeStep = 1.0e-8f;

/** The per-sample step of a fade over the given time. It is never 0, a denormal (which the
    audio thread flushes to 0) or NaN, whatever the time says: a voice with such a step would
    not count as fading, and the voice limits would wait for ever for it to fade. */
float fadeStep (double sampleRate, double seconds)
{
    const double frames = sampleRate * std::min (seconds, static_cast<double> (longestFadeSeconds));
    return frames > 1.0 ? std::max (static_cast<float> (1.0 / frames), slowestFadeStep) : 1.0f;
}

float releaseOrDefault (const Region& region)
{
    return region.releaseSeconds > 0.0f ? region.releaseSeconds : defaultChokeSeconds;
}

float chokeSeconds (const Region& region)
{
    switch (region.offMode)
    {
        case OffMode::fast:
            return defaultChokeSeconds;
        case OffMode::normal:
            return releaseOrDefault (region);
        case OffMode::time:
            return region.offTime;
        case OffMode::standard:
            break;
    }
    return std::min (releaseOrDefault (region), longestChokeSeconds);
}

/** The frame after the last one the region plays: its end, or the sample's silent tail. */
double endPosition (const Region& region, const Sample& sample)
{
    const int64_t audioFrames = sample.buffer.getNumSamples() - Sample::silentTailFrames;
    // Compared before adding one: an end near the int64 maximum would overflow.
    return static_cast<double> (region.end >= 0 && region.end < audioFrames - 1 ? region.end + 1
                                                                                : audioFrames);
}

/** Where a voice must stop for now: its end, or, while the rest of a streamed sample is
    being read, before the interpolation would reach a frame that has not arrived. Asks for
    the rest again while it is missing: its memory may have been given back meanwhile. */
double playableEnd (const Sample& sample, double end)
{
    if (sample.stream == nullptr)
        return end;
    const int ready = sample.stream->framesReady();
    if (ready >= sample.stream->totalFrames)
        return end;
    sample.stream->request();
    // The interpolation reads two frames beyond the position.
    return std::min (end, static_cast<double> (ready - 2));
}

bool isReleasing (const Engine::Voice& voice) { return voice.releaseStep > 0.0f; }

bool isFixed (const Region& region) { return region.loRand <= 0.0f && region.hiRand >= 1.0f; }

/** Absurd tunings give a step of zero, a denormal or no number at all; such a voice would
    hold one value for ever or end after its first frame, so it does not start. Twenty
    octaves down is beyond anything the opcodes' own ranges can reach. */
bool hasAudiblePitch (double step)
{
    constexpr double lowestStep = 1.0 / (1 << 20);
    return step >= lowestStep && step < std::numeric_limits<double>::infinity();
}

} // namespace

float decibelsToGain (float decibels)
{
    return decibels > silenceDb ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

Engine::GainPair channelGainPair (const Engine::ChannelSettings& settings)
{
    const float gain = settings.mute ? 0.0f : decibelsToGain (settings.levelDb);
    const float pan = std::clamp (settings.pan, -1.0f, 1.0f);
    return { gain * std::min (1.0f, 1.0f - pan), gain * std::min (1.0f, 1.0f + pan) };
}

void fadeVoice (Engine::Voice& voice, float releaseStep)
{
    if (! isReleasing (voice) || releaseStep > voice.releaseStep)
        voice.releaseStep = releaseStep;
}

Engine::Engine()
{
    lastRandomRegion.fill (-1);
    lastRandomReleaseRegion.fill (-1);
}

// xorshift32; the top 24 bits give a float in [0, 1).
float Engine::nextRandom()
{
    auto x = rngState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rngState = x;
    return static_cast<float> (x >> 8) * (1.0f / 16777216.0f);
}

void Engine::noteOn (int note, int velocity)
{
    if (kit == nullptr || note < 0 || note >= numNotes)
        return;
    velocity = std::clamp (velocity, 1, 127);
    const auto n = static_cast<size_t> (note);
    if (kit->keyswitches[n])
        keyswitch = note;
    noteOnFrame[n] = renderedFrames;
    heldVelocity[n] = static_cast<uint8_t> (velocity);

    if (playRegions (kit->noteRegions[n],
                     kit->noteConditionRuns[n],
                     note,
                     velocity,
                     { sequenceCounter[n], lastRandomRegion[n] },
                     0.0f))
    {
        hitVelocity[n].store (static_cast<uint8_t> (velocity));
        hitCount[n].fetch_add (1);
    }
}

void Engine::noteOff (int note)
{
    if (kit == nullptr || note < 0 || note >= numNotes)
        return;
    const auto n = static_cast<size_t> (note);
    const int velocity = std::exchange (heldVelocity[n], uint8_t{ 0 });
    if (velocity == 0)
        return;
    const auto secondsHeld =
        static_cast<float> (static_cast<double> (renderedFrames - noteOnFrame[n]) / sampleRate);
    playRegions (kit->releaseRegions[n],
                 kit->releaseConditionRuns[n],
                 note,
                 velocity,
                 { releaseSequenceCounter[n], lastRandomReleaseRegion[n] },
                 secondsHeld);
}

void Engine::controllerChange (int controller, int value)
{
    if (controller == resetAllControllers)
        controllers = kit != nullptr ? kit->controllerDefaults : std::array<float, numControllers>{};
    else if (controller >= 0 && controller < numControllers)
        controllers[static_cast<size_t> (controller)] =
            static_cast<float> (std::clamp (value, 0, 127)) / 127.0f;
}

bool Engine::playRegions (const std::vector<int>& regionList,
                          const std::vector<ConditionRun>& runs,
                          int note,
                          int velocity,
                          ChoiceMemory memory,
                          float secondsHeld)
{
    if (regionList.empty())
        return false;
    const auto candidates = candidatesOf (regionList, runs, velocity);
    if (candidates.size == 0)
        return false;
    const auto playing =
        regionsToPlay (memory.lastRandomRegion, rotateSequence (memory.sequenceCounter, candidates));

    chokeGroups (playing);
    limitVoices (note, playing);

    // One pair of offsets for all regions of the hit, drawn even when humanisation is off
    // so that the random sequence does not depend on the setting.
    const float amount = std::clamp (humanize, 0.0f, 1.0f);
    Hit hit{ note, velocity, channelForNote (note), 0.0f, 0.0f, secondsHeld };
    hit.pitchJitterCents = (2.0f * nextRandom() - 1.0f) * 8.0f * amount;
    hit.gainJitterDb = (2.0f * nextRandom() - 1.0f) * 1.5f * amount;

    for (int i = 0; i < playing.size; ++i)
    {
        const int index = playing.items[static_cast<size_t> (i)];
        // A silence region has chosen and choked like any other; there is nothing to sound.
        if (! kit->regions[static_cast<size_t> (index)].silence)
            startVoice (freeOrStolenVoice(), index, hit);
    }
    return true;
}

bool Engine::answers (const Region& region, int velocity) const
{
    return velocity >= region.loVel && velocity <= region.hiVel
        && (region.swLast < 0 || region.swLast == keyswitch);
}

bool Engine::conditionsHold (const ConditionRun& run) const
{
    const auto* first = kit->controllerRanges.data() + run.firstCondition;
    return std::all_of (first,
                        first + run.numConditions,
                        [this] (const ControllerRange& range)
                        {
                            const float value = controllers[static_cast<size_t> (range.controller)];
                            return range.lo - conditionMargin <= value && value <= range.hi + conditionMargin;
                        });
}

/** The first maxCandidates regions of the list that answer the velocity, the keyswitch and
    the controllers. Runs whose conditions fail are skipped whole, and the search ends after
    maxSearchSteps regions and conditions, whatever the kit holds. */
Engine::RegionList Engine::candidatesOf (const std::vector<int>& regionList,
                                         const std::vector<ConditionRun>& runs,
                                         int velocity) const
{
    RegionList candidates;
    int stepsLeft = maxSearchSteps;
    size_t position = 0;
    for (const auto& run : runs)
    {
        const auto end = static_cast<size_t> (run.end);
        stepsLeft -= run.numConditions + 1;
        if (stepsLeft < 0)
            break;
        if (! conditionsHold (run))
        {
            position = end;
            continue;
        }
        for (; position < end && stepsLeft > 0; ++position, --stepsLeft)
        {
            const int index = regionList[position];
            if (! answers (kit->regions[static_cast<size_t> (index)], velocity))
                continue;
            candidates.add (index);
            if (candidates.size == maxCandidates)
                return candidates;
        }
    }
    return candidates;
}

Engine::RegionList Engine::rotateSequence (uint32_t& counter, const RegionList& candidates)
{
    const auto inSequence = [this] (int index)
    { return kit->regions[static_cast<size_t> (index)].seqLength >= 2; };
    const auto* end = candidates.items.data() + candidates.size;
    if (std::none_of (candidates.items.data(), end, inSequence))
        return candidates;

    const uint32_t count = counter++;
    RegionList kept;
    for (const int* index = candidates.items.data(); index != end; ++index)
    {
        const auto& region = kit->regions[static_cast<size_t> (*index)];
        if (region.seqLength <= 1
            || static_cast<int32_t> (count % static_cast<uint32_t> (region.seqLength)) + 1
                == region.seqPosition)
            kept.add (*index);
    }
    return kept.size > 0 ? kept : candidates;
}

Engine::RegionList Engine::regionsToPlay (int& lastRandom, const RegionList& candidates)
{
    RegionList fixed;
    RegionList random;
    for (int i = 0; i < candidates.size; ++i)
    {
        const int index = candidates.items[static_cast<size_t> (i)];
        (isFixed (kit->regions[static_cast<size_t> (index)]) ? fixed : random).add (index);
    }
    if (random.size > 0)
        fixed.add (chooseRandomRegion (lastRandom, random));
    return fixed;
}

int Engine::chooseRandomRegion (int& last, const RegionList& randomRegions)
{
    const int count = randomRegions.size;
    const float r = nextRandom();
    int chosen = 0;
    for (int j = 0; j < count; ++j)
    {
        const auto& region = kit->regions[static_cast<size_t> (randomRegions.items[static_cast<size_t> (j)])];
        if (region.loRand <= r && r < region.hiRand)
        {
            chosen = j;
            break;
        }
    }

    if (count >= 2 && randomRegions.items[static_cast<size_t> (chosen)] == last)
    {
        // Moves by 1 .. count - 1 places, so the same region never plays twice in a row.
        const double r2 = nextRandom();
        chosen = (chosen + static_cast<int> ((count - 1) * r2) + 1) % count;
    }
    last = randomRegions.items[static_cast<size_t> (chosen)];
    return last;
}

void Engine::chokeGroups (const RegionList& regions)
{
    for (int i = 0; i < regions.size; ++i)
    {
        const int group = kit->regions[static_cast<size_t> (regions.items[static_cast<size_t> (i)])].group;
        if (group == 0)
            continue;
        for (auto& voice : voices)
            if (voice.active && voice.region->offBy == group)
                fadeVoice (voice, fadeStep (sampleRate, chokeSeconds (*voice.region)));
    }
}

void Engine::limitVoices (int note, const RegionList& regions)
{
    int notePolyphony = 0;
    for (int i = 0; i < regions.size; ++i)
    {
        const auto& region = kit->regions[static_cast<size_t> (regions.items[static_cast<size_t> (i)])];
        if (region.notePolyphony > 0)
            notePolyphony =
                notePolyphony > 0 ? std::min (notePolyphony, region.notePolyphony) : region.notePolyphony;
        if (region.polyphony > 0)
            keepFewerThan (region.polyphony,
                           [&region] (const Voice& voice) {
                               return region.group != 0 ? voice.region->group == region.group
                                                        : voice.region == &region;
                           });
    }
    if (notePolyphony > 0)
        keepFewerThan (notePolyphony, [note] (const Voice& voice) { return voice.note == note; });
    else
        limitVoicesOfNote (note);
}

template <typename Belongs>
Engine::PlayingVoices Engine::playingVoices (Belongs belongs)
{
    PlayingVoices playing;
    for (auto& voice : voices)
    {
        if (! voice.active || isReleasing (voice) || ! belongs (voice))
            continue;
        ++playing.count;
        if (playing.oldest == nullptr || voice.age < playing.oldest->age)
            playing.oldest = &voice;
    }
    return playing;
}

/** Fades the oldest playing voices that belong to a limit, as a choke would, until fewer
    than the limit remain: room for the voice about to start. */
template <typename Belongs>
void Engine::keepFewerThan (int limit, Belongs belongs)
{
    // Each round fades another voice, so the pool's size bounds the rounds even if a fade
    // did not take.
    auto playing = playingVoices (belongs);
    for (int round = 0; round < numVoices && playing.count >= limit;
         ++round, playing = playingVoices (belongs))
        fadeVoice (*playing.oldest, fadeStep (sampleRate, chokeSeconds (*playing.oldest->region)));
}

void Engine::limitVoicesOfNote (int note)
{
    const auto playing = playingVoices ([note] (const Voice& voice) { return voice.note == note; });
    if (playing.count >= voicesPerNoteBeforeFade)
        fadeVoice (*playing.oldest, fadeStep (sampleRate, perNoteFadeSeconds));
}

Engine::Voice& Engine::freeOrStolenVoice()
{
    for (auto& voice : voices)
        if (! voice.active)
            return voice;

    // A voice that is already fading out is the cheapest loss; among equals, the oldest.
    Voice* victim = &voices[0];
    for (auto& voice : voices)
    {
        const bool releasing = isReleasing (voice);
        if (releasing != isReleasing (*victim) ? releasing : voice.age < victim->age)
            victim = &voice;
    }
    return *victim;
}

Engine::Modulation Engine::modulationOf (const Region& region) const
{
    Modulation modulation;
    modulation.amplitude = region.amplitude;
    const auto* first = kit->controllerModulations.data() + region.firstModulation;
    for (const auto* m = first; m != first + region.numModulations; ++m)
    {
        const float value = controllers[static_cast<size_t> (m->controller)];
        switch (m->target)
        {
            case ModulationTarget::pan:
                modulation.pan += m->depth * value;
                break;
            case ModulationTarget::volume:
                modulation.volumeDb += m->depth * value;
                break;
            case ModulationTarget::amplitude:
                modulation.amplitude *= value * m->depth / 100.0f;
                break;
            case ModulationTarget::pitch:
                modulation.cents += m->depth * value;
                break;
        }
    }
    return modulation;
}

float Engine::velocityGain (const Region& region, int velocity) const
{
    if (region.velocityCurve >= 0)
        return kit
            ->velocityCurves[static_cast<size_t> (region.velocityCurve)][static_cast<size_t> (velocity)];
    return region.velTrack * static_cast<float> (velocity) / 127.0f + (1.0f - region.velTrack);
}

void Engine::startVoice (Voice& voice, int regionIndex, const Hit& hit)
{
    endVoice (voice); // a stolen voice
    const auto& region = kit->regions[static_cast<size_t> (regionIndex)];
    auto& sample = *kit->samples[static_cast<size_t> (region.sampleIndex)];
    const bool stereoSample = sample.buffer.getNumChannels() >= 2;

    // A key centre may sit anywhere in the int range, where the difference would overflow.
    const auto keysFromCentre = static_cast<float> (int64_t{ hit.note } - int64_t{ region.keyCenter });
    const float semitones = keysFromCentre * region.keyTrack / 100.0f + region.transpose
        + channels[static_cast<size_t> (hit.channel)].tune;
    const auto modulation = modulationOf (region);
    const float cents = region.tuneCents + modulation.cents + hit.pitchJitterCents;
    const float exponent = semitones / 12.0f + cents / 1200.0f;
    voice.step = std::pow (2.0, static_cast<double> (exponent)) * (sample.sampleRate / sampleRate);

    // A sample shorter than the silent tail plus one frame starts at 0 and ends at once.
    const int64_t lastStart = std::max<int64_t> (0, sample.buffer.getNumSamples() - minimumFrames);
    voice.position = static_cast<double> (std::clamp<int64_t> (region.offset, 0, lastStart));

    const float levelDb =
        std::clamp (region.volumeDb + modulation.volumeDb - region.rtDecay * hit.secondsHeld,
                    quietestLevelDb,
                    loudestLevelDb);
    const float gain = velocityGain (region, hit.velocity) * modulation.amplitude
        * decibelsToGain (levelDb + hit.gainJitterDb);
    const float regionPan = std::clamp (region.pan + modulation.pan, -100.0f, 100.0f);
    const float pan = mirror ? -regionPan / 100.0f : regionPan / 100.0f;
    if (stereoSample)
    {
        voice.gainLeft = gain * std::min (1.0f, 1.0f - pan);
        voice.gainRight = gain * std::min (1.0f, 1.0f + pan);
    }
    else
    {
        const float angle = (pan + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        voice.gainLeft = gain * juce::MathConstants<float>::sqrt2 * std::cos (angle);
        voice.gainRight = gain * juce::MathConstants<float>::sqrt2 * std::sin (angle);
    }

    voice.swapChannels = mirror && stereoSample;
    voice.channel = hit.channel;
    voice.note = hit.note;
    voice.region = &region;
    voice.sample = &sample;
    voice.level = 1.0f;
    voice.releaseStep = 0.0f;
    voice.age = ++voiceCounter;
    voice.active = hasAudiblePitch (voice.step);
    if (voice.active && sample.stream != nullptr)
        startStreaming (sample);
}

void Engine::startStreaming (Sample& sample)
{
    auto& stream = *sample.stream;
    stream.voiceStarts();
    if (stream.isComplete())
        return;
    if (waitForSamples)
        stream.readRest (sample, SampleStream::Reader::offline);
    else
        stream.request();
}

void Engine::endVoice (Voice& voice)
{
    if (voice.active && voice.sample->stream != nullptr)
        voice.sample->stream->voiceEnds();
    voice.active = false;
}

void Engine::killAllVoices()
{
    for (auto& voice : voices)
        endVoice (voice);
}

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    killAllVoices();
    for (size_t c = 0; c < numChannels; ++c)
        channelGains[c] = channelGainPair (channels[c]);
}

void Engine::useKit (const Kit* newKit)
{
    killAllVoices();
    kit = newKit;
    lastRandomRegion.fill (-1);
    sequenceCounter.fill (0);
    lastRandomReleaseRegion.fill (-1);
    releaseSequenceCounter.fill (0);
    heldVelocity.fill (0);
    controllers = kit != nullptr ? kit->controllerDefaults : std::array<float, numControllers>{};
    keyswitch = kit != nullptr ? kit->defaultKeyswitch : -1;
}

void Engine::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    ChannelOutputs outputs{};
    if (buffer.getNumChannels() >= 1)
        outputs.fill ({ buffer.getWritePointer (0),
                        buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr });
    render (outputs, startSample, numSamples);
}

void Engine::render (const ChannelOutputs& outputs, int startSample, int numSamples)
{
    if (numSamples < 1)
        return;
    renderedFrames += static_cast<uint64_t> (numSamples);

    std::array<GainPair, numChannels> targets;
    std::array<GainPair, numChannels> increments;
    for (size_t c = 0; c < numChannels; ++c)
    {
        targets[c] = channelGainPair (channels[c]);
        increments[c] = { (targets[c].first - channelGains[c].first) / static_cast<float> (numSamples),
                          (targets[c].second - channelGains[c].second) / static_cast<float> (numSamples) };
    }

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;
        const auto c = static_cast<size_t> (voice.channel);
        const auto output = outputs[c];
        if (output.left == nullptr)
            advanceVoice (voice, numSamples);
        else
            renderVoice (
                voice,
                { output.left + startSample, output.right != nullptr ? output.right + startSample : nullptr },
                numSamples,
                targets[c],
                increments[c]);
    }

    channelGains = targets;
}

void Engine::renderVoice (Voice& voice,
                          ChannelOutput output,
                          int numSamples,
                          GainPair target,
                          GainPair increment)
{
    const auto& source = voice.sample->buffer;
    const bool stereoSample = source.getNumChannels() >= 2;
    const double end = endPosition (*voice.region, *voice.sample);

    VoiceMix mix;
    mix.sourceLeft = source.getReadPointer (stereoSample && voice.swapChannels ? 1 : 0);
    mix.sourceRight = source.getReadPointer (stereoSample && ! voice.swapChannels ? 1 : 0);
    mix.endPosition = playableEnd (*voice.sample, end);
    mix.outLeft = output.left;
    mix.outRight = output.right;
    mix.numSamples = numSamples;
    mix.position = voice.position;
    mix.step = voice.step;
    mix.level = voice.level;
    mix.releaseStep = voice.releaseStep;
    mix.leftGain = { voice.gainLeft * target.first, voice.gainLeft * increment.first };
    mix.rightGain = { voice.gainRight * target.second, voice.gainRight * increment.second };
    const bool playing = mixVoice (mix);

    voice.position = mix.position;
    voice.level = mix.level;
    if (playing)
        return;
    // Stopped before its end with its fade still sounding: the rest has not arrived.
    if (mix.endPosition < end && mix.level > 0.0f)
        playMissingFrames (voice, numSamples - mix.samplesMixed, end);
    else
        endVoice (voice);
}

void Engine::playMissingFrames (Voice& voice, int numSamples, double end)
{
    underruns.fetch_add (1, std::memory_order_relaxed);
    voice.position += voice.step * numSamples;
    voice.level -= voice.releaseStep * static_cast<float> (numSamples);
    if (! (voice.position < end) || ! (voice.level > 0.0f))
        endVoice (voice);
}

void Engine::advanceVoice (Voice& voice, int numSamples)
{
    for (int done = 0; done < numSamples && voice.active; done += unheardStretch)
        renderVoice (voice,
                     { unheard.data(), nullptr },
                     std::min (unheardStretch, numSamples - done),
                     {},
                     {});
}
} // namespace drums

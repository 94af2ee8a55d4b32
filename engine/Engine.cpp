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

float fadeStep (double sampleRate, double seconds)
{
    return static_cast<float> (1.0 / std::max (1.0, sampleRate * seconds));
}

float chokeSeconds (const Region& region)
{
    return region.releaseSeconds > 0.0f ? std::min (region.releaseSeconds, longestChokeSeconds)
                                        : defaultChokeSeconds;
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

Engine::Engine() { lastRandomRegion.fill (-1); }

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
    if (kit == nullptr || note < 0 || note >= numNotes
        || kit->noteRegions[static_cast<size_t> (note)].empty())
        return;
    velocity = std::clamp (velocity, 1, 127);

    const auto candidates = velocityCandidates (note, velocity);
    if (candidates.size == 0)
        return;
    const auto playing = regionsToPlay (note, rotateSequence (note, candidates));

    chokeGroups (playing);
    limitVoicesOfNote (note);

    // One pair of offsets for all regions of the hit, drawn even when humanisation is off
    // so that the random sequence does not depend on the setting.
    const float amount = std::clamp (humanize, 0.0f, 1.0f);
    Hit hit{ note, velocity, channelForNote (note), 0.0f, 0.0f };
    hit.pitchJitterCents = (2.0f * nextRandom() - 1.0f) * 8.0f * amount;
    hit.gainJitterDb = (2.0f * nextRandom() - 1.0f) * 1.5f * amount;

    for (int i = 0; i < playing.size; ++i)
        startVoice (freeOrStolenVoice(), playing.items[static_cast<size_t> (i)], hit);

    hitVelocity[static_cast<size_t> (note)].store (static_cast<uint8_t> (velocity));
    hitCount[static_cast<size_t> (note)].fetch_add (1);
}

Engine::RegionList Engine::velocityCandidates (int note, int velocity) const
{
    RegionList candidates;
    for (const int index : kit->noteRegions[static_cast<size_t> (note)])
    {
        const auto& region = kit->regions[static_cast<size_t> (index)];
        if (region.loVel <= velocity && velocity <= region.hiVel)
        {
            candidates.add (index);
            if (candidates.size == maxCandidates)
                break;
        }
    }
    return candidates;
}

Engine::RegionList Engine::rotateSequence (int note, const RegionList& candidates)
{
    const auto inSequence = [this] (int index)
    { return kit->regions[static_cast<size_t> (index)].seqLength >= 2; };
    const auto* end = candidates.items.data() + candidates.size;
    if (std::none_of (candidates.items.data(), end, inSequence))
        return candidates;

    const uint32_t count = sequenceCounter[static_cast<size_t> (note)]++;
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

Engine::RegionList Engine::regionsToPlay (int note, const RegionList& candidates)
{
    RegionList fixed;
    RegionList random;
    for (int i = 0; i < candidates.size; ++i)
    {
        const int index = candidates.items[static_cast<size_t> (i)];
        (isFixed (kit->regions[static_cast<size_t> (index)]) ? fixed : random).add (index);
    }
    if (random.size > 0)
        fixed.add (chooseRandomRegion (note, random));
    return fixed;
}

int Engine::chooseRandomRegion (int note, const RegionList& randomRegions)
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

    auto& last = lastRandomRegion[static_cast<size_t> (note)];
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

void Engine::limitVoicesOfNote (int note)
{
    int count = 0;
    Voice* oldest = nullptr;
    for (auto& voice : voices)
    {
        if (! voice.active || isReleasing (voice) || voice.note != note)
            continue;
        ++count;
        if (oldest == nullptr || voice.age < oldest->age)
            oldest = &voice;
    }
    if (count >= voicesPerNoteBeforeFade)
        fadeVoice (*oldest, fadeStep (sampleRate, perNoteFadeSeconds));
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

void Engine::startVoice (Voice& voice, int regionIndex, const Hit& hit)
{
    const auto& region = kit->regions[static_cast<size_t> (regionIndex)];
    const auto& sample = *kit->samples[static_cast<size_t> (region.sampleIndex)];
    const bool stereoSample = sample.buffer.getNumChannels() >= 2;

    // A key centre may sit anywhere in the int range, where the difference would overflow.
    const auto keysFromCentre = static_cast<float> (int64_t{ hit.note } - int64_t{ region.keyCenter });
    const float semitones = keysFromCentre * region.keyTrack / 100.0f + region.transpose
        + channels[static_cast<size_t> (hit.channel)].tune;
    const float cents = region.tuneCents + hit.pitchJitterCents;
    const float exponent = semitones / 12.0f + cents / 1200.0f;
    voice.step = std::pow (2.0, static_cast<double> (exponent)) * (sample.sampleRate / sampleRate);

    // A sample shorter than the silent tail plus one frame starts at 0 and ends at once.
    const int64_t lastStart = std::max<int64_t> (0, sample.buffer.getNumSamples() - minimumFrames);
    voice.position = static_cast<double> (std::clamp<int64_t> (region.offset, 0, lastStart));

    const float velocityFactor =
        region.velTrack * static_cast<float> (hit.velocity) / 127.0f + (1.0f - region.velTrack);
    const float gain = velocityFactor * decibelsToGain (region.volumeDb + hit.gainJitterDb);
    const float pan = mirror ? -region.pan / 100.0f : region.pan / 100.0f;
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
}

void Engine::killAllVoices()
{
    for (auto& voice : voices)
        voice.active = false;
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
}

void Engine::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (numSamples < 1 || buffer.getNumChannels() < 1)
        return;

    std::array<GainPair, numChannels> targets;
    std::array<GainPair, numChannels> increments;
    for (size_t c = 0; c < numChannels; ++c)
    {
        targets[c] = channelGainPair (channels[c]);
        increments[c] = { (targets[c].first - channelGains[c].first) / static_cast<float> (numSamples),
                          (targets[c].second - channelGains[c].second) / static_cast<float> (numSamples) };
    }

    for (auto& voice : voices)
        if (voice.active)
            renderVoice (voice,
                         buffer,
                         startSample,
                         numSamples,
                         targets[static_cast<size_t> (voice.channel)],
                         increments[static_cast<size_t> (voice.channel)]);

    channelGains = targets;
}

void Engine::renderVoice (Voice& voice,
                          juce::AudioBuffer<float>& buffer,
                          int startSample,
                          int numSamples,
                          GainPair target,
                          GainPair increment) const
{
    const auto& source = voice.sample->buffer;
    const bool stereoSample = source.getNumChannels() >= 2;

    VoiceMix mix;
    mix.sourceLeft = source.getReadPointer (stereoSample && voice.swapChannels ? 1 : 0);
    mix.sourceRight = source.getReadPointer (stereoSample && ! voice.swapChannels ? 1 : 0);
    mix.endPosition = static_cast<double> (source.getNumSamples() - Sample::silentTailFrames);
    mix.outLeft = buffer.getWritePointer (0, startSample);
    mix.outRight = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1, startSample) : nullptr;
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
    voice.active = playing;
}
} // namespace drums

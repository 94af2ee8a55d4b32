/*
 * Plays small kits through the engine and compares the rendered output with levels worked out by
 * hand. A table holds the behaviours; each entry fills a new builder, lists its events and names
 * the frames to check. The samples are constant, so an output value is the sample value times the
 * gain, summed over the sounding voices. One engine serves all entries in turn, so play has to
 * bring controllers and keyswitches back to each new kit's defaults.
 */
#include "EngineFixture.h"

#include <cmath>
#include <functional>

using testsupport::constant;
using testsupport::KitBuilder;
using testsupport::regionOn;

namespace
{
using drums::gm::snare;
constexpr int pedalHat = drums::gm::hiHatPedal;
constexpr int openHat = drums::gm::hiHatOpen;
constexpr int shortFrames = 64; // a hit that has ended before the next one, 100 frames on
constexpr int longFrames = 30000;
constexpr float onValue = 1.0f / 127.0f; // the lowest controller value that is not 0

// Events are listed in order of frame, because the audio between one and the next is rendered from
// the difference. Events on the same frame take effect in the order listed.
struct Event
{
    enum Kind
    {
        noteOn,
        noteOff,
        controller
    };

    int frame;
    Kind kind;
    int number; // note or controller
    int value = 127; // velocity or controller value
};

// Listed in order of frame as well, since the last entry sets how much is rendered.
struct Expected
{
    int frame;
    float left;
    float right;
};

/** One behaviour: a kit of mono constant samples, the events played into it at their
    frames, and the output expected at some frames. */
struct Case
{
    const char* name;
    // Runs on an empty builder, so the indices of curves, conditions and modulations start at 0 in
    // each case.
    std::function<void (KitBuilder&)> build;
    std::vector<Event> events;
    std::vector<Expected> expected;
};

/** A centred region on the note, playing a new constant sample of the value. */
drums::Region regionPlaying (KitBuilder& builder, int note, float value, int frames = shortFrames)
{
    return regionOn (note, builder.addMono (constant (frames, value)));
}

/** Adds a condition to the region; a region's conditions are added one after the other. */
void addCondition (KitBuilder& builder, drums::Region& region, int controller, float lo, float hi)
{
    auto& ranges = builder.contents().controllerRanges;
    // The region stores only a start and a count, so its entries have to be adjacent. If another
    // region's condition were pushed in between, the count would take in the wrong entry.
    if (region.numConditions == 0)
        region.firstCondition = static_cast<int32_t> (ranges.size());
    ranges.push_back ({ controller, lo, hi });
    ++region.numConditions;
}

void addModulation (KitBuilder& builder,
                    drums::Region& region,
                    int controller,
                    drums::ModulationTarget target,
                    float depth)
{
    auto& modulations = builder.contents().controllerModulations;
    // The same start and count scheme as for conditions: with two entries already in the list, a
    // region's first modulation gets index 2.
    if (region.numModulations == 0)
        region.firstModulation = static_cast<int32_t> (modulations.size());
    modulations.push_back ({ controller, target, depth });
    ++region.numModulations;
}

/** Microphone A plays while controller 101 is on, microphone B while it is off. */
void addMicrophoneGate (KitBuilder& builder, float controllerDefault)
{
    // Controller value 0 opens only B, and value 1, which is 1/127, already opens only A. The two
    // ranges never overlap, so an output of 0.5 or 0.25 tells which one played.
    builder.contents().controllerDefaults[101] = controllerDefault;
    auto a = regionPlaying (builder, snare, 0.5f);
    addCondition (builder, a, 101, onValue, 1.0f);
    builder.addRegion (a);
    auto b = regionPlaying (builder, snare, 0.25f);
    addCondition (builder, b, 101, 0.0f, 0.0f);
    builder.addRegion (b);
}

/** An open hi-hat choked by group 1, ringing for long, with the fade settings given. */
void addOpenHat (KitBuilder& builder, drums::OffMode mode, float releaseSeconds, float offTime)
{
    auto open = regionPlaying (builder, openHat, 0.5f, longFrames);
    // Matches the group that addPedal gives its region, so the pedal's note-on chokes this voice.
    open.offBy = 1;
    open.offMode = mode;
    open.releaseSeconds = releaseSeconds;
    open.offTime = offTime;
    builder.addRegion (open);
}

void addPedal (KitBuilder& builder, bool silence)
{
    // The silent variant has no sample, only a group to choke with. The sounding one lasts 64
    // frames, so when struck at frame 100 it is over before the later checks.
    auto pedal = silence ? regionOn (pedalHat, -1) : regionPlaying (builder, pedalHat, 0.125f);
    pedal.silence = silence;
    pedal.group = 1;
    builder.addRegion (pedal);
}

// The release case decays by 20 dB per second over 0.1 seconds, which makes 2 dB or a factor of
// about 0.794. Both constants are computed at start-up and used by the table, so they have to stay
// above it.
const float minus2Db = std::pow (10.0f, -2.0f / 20.0f);
const float loudest = std::pow (10.0f, drums::loudestLevelDb / 20.0f);

const Case cases[] = {
    { "a controller's default from the kit selects the gated region",
      [] (KitBuilder& b) { addMicrophoneGate (b, 1.0f); },
      { { 0, Event::noteOn, snare } },
      { { 10, 0.5f, 0.5f } } },
    { "a controller without a default starts at 0",
      [] (KitBuilder& b) { addMicrophoneGate (b, 0.0f); },
      { { 0, Event::noteOn, snare } },
      { { 10, 0.25f, 0.25f } } },
    { "a controller event moves the gate for the hits after it",
      [] (KitBuilder& b) { addMicrophoneGate (b, 0.0f); },
      { { 0, Event::noteOn, snare }, { 100, Event::controller, 101, 1 }, { 100, Event::noteOn, snare } },
      { { 10, 0.25f, 0.25f }, { 110, 0.5f, 0.5f } } },
    { "controller 121 returns to the kit's defaults",
      [] (KitBuilder& b) { addMicrophoneGate (b, 1.0f); },
      { { 0, Event::controller, 101, 0 },
        { 0, Event::noteOn, snare },
        { 100, Event::controller, 121, 0 },
        { 100, Event::noteOn, snare } },
      { { 10, 0.25f, 0.25f }, { 110, 0.5f, 0.5f } } },
    { "a keyswitch selects its regions and plays nothing itself",
      [] (KitBuilder& b)
      {
          auto& kit = b.contents();
          kit.keyswitches.set (24);
          kit.keyswitches.set (25);
          // The first hit comes before any keyswitch is played, so this default selects the 0.5
          // region.
          kit.defaultKeyswitch = 24;
          auto first = regionPlaying (b, snare, 0.5f);
          first.swLast = 24;
          b.addRegion (first);
          auto second = regionPlaying (b, snare, 0.25f);
          second.swLast = 25;
          b.addRegion (second);
      },
      { { 0, Event::noteOn, snare }, { 100, Event::noteOn, 25 }, { 200, Event::noteOn, snare } },
      { { 10, 0.5f, 0.5f }, { 110, 0.0f, 0.0f }, { 210, 0.25f, 0.25f } } },
    { "a pan controller at half centres a region panned hard left",
      [] (KitBuilder& b)
      {
          b.contents().controllerDefaults[21] = 0.5f;
          auto region = regionPlaying (b, snare, 0.5f);
          region.pan = -100.0f;
          // Half of 200 added to the pan of -100 gives 0, the centre, so both sides carry the full
          // 0.5.
          addModulation (b, region, 21, drums::ModulationTarget::pan, 200.0f);
          b.addRegion (region);
      },
      { { 0, Event::noteOn, snare } },
      { { 10, 0.5f, 0.5f } } },
    { "an amplitude controller multiplies the region's amplitude",
      [] (KitBuilder& b)
      {
          auto region = regionPlaying (b, snare, 0.8f);
          region.amplitude = 0.5f;
          // At 127 the controller gives 0.8 * 0.5 * 1.0 = 0.4. At 0 it brings the product to 0.
          addModulation (b, region, 7, drums::ModulationTarget::amplitude, 100.0f);
          b.addRegion (region);
      },
      { { 0, Event::controller, 7, 127 },
        { 0, Event::noteOn, snare },
        { 100, Event::controller, 7, 0 },
        { 100, Event::noteOn, snare } },
      { { 10, 0.4f, 0.4f }, { 110, 0.0f, 0.0f } } },
    { "a silence region chokes the open hi-hat",
      [] (KitBuilder& b)
      {
          // Frame 99 is the last before the choke. By frame 400 the fade has had 300 frames, just
          // under 7 ms, and has to be over.
          addOpenHat (b, drums::OffMode::standard, 0.0f, 0.0f);
          addPedal (b, true);
      },
      { { 0, Event::noteOn, openHat }, { 100, Event::noteOn, pedalHat } },
      { { 99, 0.5f, 0.5f }, { 400, 0.0f, 0.0f } } },
    { "a release region plays on note-off, lowered by its decay since the note-on",
      [] (KitBuilder& b)
      {
          auto release = regionPlaying (b, snare, 0.5f);
          release.onAttack = false;
          release.onRelease = true;
          release.rtDecay = 20.0f;
          // The events send velocity 127 and noteOff takes no velocity, so the release region can
          // only pass this bound with the velocity kept from the note-on.
          release.loVel = 100; // chosen by the note-on's velocity
          b.addRegion (release);
          b.addRegion (regionPlaying (b, snare, 0.25f));
      },
      { { 0, Event::noteOn, snare }, { 4410, Event::noteOff, snare } },
      { { 10, 0.25f, 0.25f }, { 4420, 0.5f * minus2Db, 0.5f * minus2Db } } },
    { "a velocity curve replaces the velocity tracking",
      [] (KitBuilder& b)
      {
          drums::VelocityCurve curve{};
          // The other entries of the curve are 0, so 0.5 * 0.8 = 0.4 comes out only if velocity 64
          // reads exactly this one.
          curve[64] = 0.8f;
          b.contents().velocityCurves.push_back (curve);
          auto region = regionPlaying (b, snare, 0.5f);
          region.velocityCurve = 0;
          b.addRegion (region);
      },
      { { 0, Event::noteOn, snare, 64 } },
      { { 10, 0.4f, 0.4f } } },
    { "off_mode time fades a choked voice over off_time",
      [] (KitBuilder& b)
      {
          // The fade lasts 0.5 seconds or 22050 frames, so the check comes 11025 frames after the
          // choke: 0.5 * 0.5 * 0.5 = 0.125. The zero release shows that off_time alone sets the
          // length.
          addOpenHat (b, drums::OffMode::time, 0.0f, 0.5f);
          addPedal (b, false);
      },
      { { 0, Event::noteOn, openHat }, { 100, Event::noteOn, pedalHat } },
      // Half way through the fade the level is 0.5 and the envelope its square.
      { { 100 + 11025, 0.125f, 0.125f } } },
    { "off_mode normal fades a choked voice over its whole release",
      [] (KitBuilder& b)
      {
          // The same fade as above, but its length now comes from the release while off_time is 0.
          addOpenHat (b, drums::OffMode::normal, 0.5f, 0.0f);
          addPedal (b, false);
      },
      { { 0, Event::noteOn, openHat }, { 100, Event::noteOn, pedalHat } },
      { { 100 + 11025, 0.125f, 0.125f } } },
    { "off_mode fast ignores the release",
      [] (KitBuilder& b)
      {
          // A release of 0.1 seconds is 4410 frames and would leave the voice clearly audible at
          // frame 400. Silence there shows that the short fade was used.
          addOpenHat (b, drums::OffMode::fast, 0.1f, 0.0f);
          addPedal (b, false);
      },
      { { 0, Event::noteOn, openHat }, { 100, Event::noteOn, pedalHat } },
      { { 400, 0.0f, 0.0f } } },
    { "note_polyphony fades the earlier hits of the note beyond it",
      [] (KitBuilder& b)
      {
          // The long sample keeps the first hit sounding under the second. Without the limit the
          // output at frame 400 would be 0.5.
          auto region = regionPlaying (b, snare, 0.25f, longFrames);
          region.notePolyphony = 1;
          b.addRegion (region);
      },
      { { 0, Event::noteOn, snare }, { 100, Event::noteOn, snare } },
      { { 50, 0.25f, 0.25f }, { 400, 0.25f, 0.25f } } },
    { "polyphony limits the voices of a group across notes",
      [] (KitBuilder& b)
      {
          for (const int note : { openHat, pedalHat })
          {
              auto region = regionPlaying (b, note, 0.25f, longFrames);
              // The two regions share a group but not a note, and no offBy is set, so the limit
              // has to be counted over the group.
              region.group = 2;
              region.polyphony = 1;
              b.addRegion (region);
          }
      },
      { { 0, Event::noteOn, openHat }, { 100, Event::noteOn, pedalHat } },
      { { 50, 0.25f, 0.25f }, { 400, 0.25f, 0.25f } } },
    { "end is the last frame played",
      [] (KitBuilder& b)
      {
          auto region = regionPlaying (b, snare, 0.5f);
          // The end is inclusive, so frames 0 to 19 sound, 20 in all.
          region.end = 19;
          b.addRegion (region);
      },
      { { 0, Event::noteOn, snare } },
      { { 19, 0.5f, 0.5f }, { 20, 0.0f, 0.0f } } },
    { "an end at the last frame or beyond plays the whole sample, however far",
      [] (KitBuilder& b)
      {
          // The last index, one past it and the two largest values. At INT64_MAX, adding 1 to get
          // an exclusive end would overflow.
          const int64_t ends[] = { shortFrames - 1, shortFrames, INT64_MAX - 1, INT64_MAX };
          for (size_t i = 0; i < std::size (ends); ++i)
          {
              // Each end gets its own note and an eighth of full scale, so four full-length voices
              // add up to 0.5. One that stopped early would leave 0.375.
              auto region = regionPlaying (b, snare + static_cast<int> (i), 0.125f);
              region.end = ends[i];
              b.addRegion (region);
          }
      },
      { { 0, Event::noteOn, snare },
        { 0, Event::noteOn, snare + 1 },
        { 0, Event::noteOn, snare + 2 },
        { 0, Event::noteOn, snare + 3 } },
      { { shortFrames - 1, 0.5f, 0.5f }, { shortFrames, 0.0f, 0.0f } } },
    { "a level with its controllers stays within the range of the volume opcode",
      [] (KitBuilder& b)
      {
          // Region and controller ask for 48 + 48 = 96 dB, which has to be held at loudestLevelDb.
          // The tiny sample value keeps the output small enough for the fixed tolerance.
          auto loud = regionPlaying (b, snare, 0.001f);
          loud.volumeDb = 48.0f;
          addModulation (b, loud, 7, drums::ModulationTarget::volume, 48.0f);
          b.addRegion (loud);
      },
      { { 0, Event::controller, 7, 127 }, { 0, Event::noteOn, snare } },
      { { 10, 0.001f * loudest, 0.001f * loudest } } },
};

class EngineRegionOpcodes : public EngineTest
{
protected:
    /** Renders numSamples frames, the engine taking each event at its frame. */
    juce::AudioBuffer<float> perform (const std::vector<Event>& events, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        int start = 0;
        for (const auto& event : events)
        {
            // Renders up to the event, so its effect starts exactly at its own frame. For events
            // on the same frame the length is 0.
            engine.render (buffer, start, event.frame - start);
            start = event.frame;
            if (event.kind == Event::noteOn)
                engine.noteOn (event.number, event.value);
            else if (event.kind == Event::noteOff)
                engine.noteOff (event.number);
            else
                engine.controllerChange (event.number, event.value);
        }
        // The remainder after the last event, which must not lie beyond numSamples or the length
        // would be negative.
        engine.render (buffer, start, numSamples - start);
        return buffer;
    }
};
} // namespace

TEST_F (EngineRegionOpcodes, PlayAsTheKitMeansThem)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KitBuilder builder;
        c.build (builder);
        play (builder.build());
        // One frame past the last check, so that the frame itself is rendered.
        const int length = c.expected.back().frame + 1;
        const auto output = perform (c.events, length);
        for (const auto& e : c.expected)
        {
            EXPECT_NEAR (output.getSample (0, e.frame), e.left, 1e-4f) << "left at " << e.frame;
            EXPECT_NEAR (output.getSample (1, e.frame), e.right, 1e-4f) << "right at " << e.frame;
        }
    }
}

TEST_F (EngineRegionOpcodes, SilenceAndKeyswitchesReportWhatTheyPlay)
{
    KitBuilder builder;
    addOpenHat (builder, drums::OffMode::standard, 0.0f, 0.0f);
    addPedal (builder, true);
    // A keyswitch with no region of its own, so playing it must not add to the hit reports.
    builder.contents().keyswitches.set (24);
    play (builder.build());

    engine.noteOn (openHat, 100);
    engine.noteOn (pedalHat, 90);
    engine.noteOn (24, 80);
    engine.noteOff (openHat);
    EXPECT_EQ (engine.hitCount[pedalHat].load(), 1) << "a silence hit is a hit";
    EXPECT_EQ (engine.hitVelocity[pedalHat].load(), 90);
    EXPECT_EQ (engine.hitCount[24].load(), 0) << "a keyswitch without regions plays nothing";
    EXPECT_EQ (engine.hitCount[openHat].load(), 1) << "a note-off is no hit";
    // The one voice is the choked hi-hat. Nothing has been rendered since the choke, so its fade
    // has not advanced and it still counts as active.
    EXPECT_EQ (activeVoices(), 1) << "the silence starts no voice";
}

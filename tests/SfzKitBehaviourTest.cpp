/*
 * Plays short MIDI sequences through a whole processor and checks single output frames against
 * levels worked out by hand. Each case is a row of kit text, a function that fills the MIDI buffer
 * and a function that inspects the rendered block; one loop at the end writes the kit, loads it
 * into a new processor, plays and checks. The constant samples make this possible: an output level
 * is the sum of the voices sounding at that frame, so 0.1 means a alone, 0.2 means b alone and 0.3
 * means both.
 */
#include "ProcessorFixture.h"

#include <functional>

namespace
{
/** One behaviour of a real SFZ kit, end to end: the kit text (samples a.wav = 0.1, b.wav =
    0.2, c.wav = 0.4, constant, one second), the MIDI played into one block, and what the
    block must hold. */
struct KitCase
{
    const char* what;
    const char* sfz;
    std::function<void (juce::MidiBuffer&)> play;
    std::function<void (const juce::AudioBuffer<float>&)> expect;
};

// The cast picks the overload that takes a raw velocity of 0 to 127; a float would be read as 0 to
// 1. The default of 127 leaves the sample's level unscaled in these kits.
juce::MidiMessage on (int note, int velocity = 127)
{
    return juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (velocity));
}
// Carries velocity 0, which matters to the release case below.
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (10, note); }
juce::MidiMessage cc (int controller, int value)
{
    return juce::MidiMessage::controllerEvent (10, controller, value);
}

// The tolerance is small against the lowest level expected, 0.1 × 0.25 = 0.025 in the velocity
// curve case.
void expectLevel (const juce::AudioBuffer<float>& out, int sample, float left, float right, const char* what)
{
    EXPECT_NEAR (out.getSample (0, sample), left, 1e-4f) << what << " at " << sample;
    EXPECT_NEAR (out.getSample (1, sample), right, 1e-4f) << what << " at " << sample;
}
} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SfzKitBehaviour : public ProcessorTest
{
};

TEST_F (SfzKitBehaviour, KitsPlayAsTheirOpcodesSay)
{
    // One second is far longer than the 1024 frames rendered, so any silence in a block comes from
    // the kit's opcodes and not from a sample running out.
    testsupport::writeConstantSample (folder.file ("kit/a.wav"), 0.1f, 48000);
    testsupport::writeConstantSample (folder.file ("kit/b.wav"), 0.2f, 48000);
    testsupport::writeConstantSample (folder.file ("kit/c.wav"), 0.4f, 48000);

    const KitCase cases[] = {
        { "a controller's default from set_cc gates the variants",
          "<control> set_cc20=100 <region> key=36 sample=a.wav locc20=64 <region> key=36 sample=b.wav hicc20=63",
          [] (auto& midi) { midi.addEvent (on (36), 0); },
          [] (auto& out) { expectLevel (out, 10, 0.1f, 0.1f, "only a"); } },
        { "set_hdcc gives the default as a fraction",
          "<control> set_hdcc20=0.25 <region> key=36 sample=a.wav lohdcc20=0.2 hihdcc20=0.3 <region> key=36 sample=b.wav lohdcc20=0.5",
          [] (auto& midi) { midi.addEvent (on (36), 0); },
          [] (auto& out) { expectLevel (out, 10, 0.1f, 0.1f, "only a"); } },
        { "a controller event inside the block moves the gate from its sample on",
          "<region> key=36 sample=a.wav hicc20=63 <region> key=36 sample=b.wav locc20=64",
          [] (auto& midi)
          {
              midi.addEvent (on (36), 0);
              // Lies between the two hits, so the first is gated with controller 20 at its default
              // of 0 and the second with 127.
              midi.addEvent (cc (20, 127), 100);
              midi.addEvent (on (36), 200);
          },
          [] (auto& out)
          {
              expectLevel (out, 150, 0.1f, 0.1f, "a alone before the event");
              // The gate is tested when a note starts: the first hit's a goes on at 0.1 and the
              // second hit adds b's 0.2.
              expectLevel (out, 250, 0.3f, 0.3f, "a still sounding, b from the second hit");
          } },
        { "a keyswitch selects the variant and plays nothing itself",
          "<region> sw_lokey=24 sw_hikey=25 sw_default=24 sw_last=24 key=36 sample=a.wav "
          "<region> sw_lokey=24 sw_hikey=25 sw_last=25 key=36 sample=b.wav",
          [] (auto& midi)
          {
              midi.addEvent (on (36), 0);
              // Key 25 lies in the switch range but no region is mapped to it, so it changes the
              // selection without adding a level.
              midi.addEvent (on (25), 100);
              midi.addEvent (on (36), 200);
          },
          [] (auto& out)
          {
              expectLevel (out, 150, 0.1f, 0.1f, "the default switch plays a");
              expectLevel (out, 250, 0.3f, 0.3f, "after key 25, b joins a");
          } },
        { "a pan controller centres a sample panned hard left",
          "<control> set_cc10=64 <region> key=36 sample=a.wav pan=-100 pan_oncc10=200",
          [] (auto& midi) { midi.addEvent (on (36), 0); },
          [] (auto& out)
          {
              // The controller adds 64/127 × 200, about 100.8, to the pan of -100. That ends about
              // 0.8 to the right of centre, hence the wider tolerance on the left channel.
              EXPECT_NEAR (out.getSample (1, 10), 0.1f, 1e-4f);
              EXPECT_NEAR (out.getSample (0, 10), 0.1f, 0.002f);
          } },
        { "*silence chokes the open hi-hat",
          "<region> key=46 sample=a.wav group=1 off_by=2 <region> key=44 sample=*silence group=2",
          [] (auto& midi)
          {
              midi.addEvent (on (46), 0);
              midi.addEvent (on (44), 100);
          },
          [] (auto& out)
          {
              expectLevel (out, 90, 0.1f, 0.1f, "open before the pedal");
              // At 48 kHz 300 frames are 6.25 ms, just beyond the default off_time of 6 ms, which
              // is 288 frames.
              expectLevel (out, 100 + 300, 0.0f, 0.0f, "closed 6 ms after it");
          } },
        { "end stops the voice after its frame",
          "<region> key=36 sample=a.wav end=99",
          [] (auto& midi) { midi.addEvent (on (36), 0); },
          [] (auto& out)
          {
              // The end opcode names the last frame that still sounds, so frame 99 must be there
              // in full.
              expectLevel (out, 99, 0.1f, 0.1f, "the last frame");
              expectLevel (out, 101, 0.0f, 0.0f, "after the end");
          } },
        { "a release region plays on the note-off with the note-on's velocity",
          "<region> key=36 sample=a.wav <region> key=36 trigger=release sample=b.wav",
          [] (auto& midi)
          {
              midi.addEvent (on (36), 0);
              midi.addEvent (off (36), 100);
          },
          [] (auto& out)
          {
              expectLevel (out, 50, 0.1f, 0.1f, "the attack alone");
              // The first voice outlives the note-off. The note-off's own velocity is 0, so b at
              // its full 0.2 shows that the velocity of 127 was kept from the note-on.
              expectLevel (out, 150, 0.3f, 0.3f, "the release joins it");
          } },
        { "amp_velcurve points give the gain of a velocity",
          "<region> key=36 sample=a.wav amp_velcurve_64=0.25 amp_velcurve_127=1",
          [] (auto& midi) { midi.addEvent (on (36, 64), 0); },
          [] (auto& out) { expectLevel (out, 10, 0.025f, 0.025f, "a quarter"); } },
        { "off_mode=time fades a choked voice over off_time",
          "<region> key=46 sample=a.wav group=1 off_by=1 off_mode=time off_time=0.01",
          [] (auto& midi)
          {
              midi.addEvent (on (46), 0);
              // The region is in the group that chokes it, so this hit starts a new voice and
              // fades the first one.
              midi.addEvent (on (46), 100);
          },
          [] (auto& out)
          {
              // 480 frames of fade: a quarter of the way the level is (3/4)² of the first hit.
              EXPECT_NEAR (out.getSample (0, 100 + 120), 0.1f + 0.1f * 0.75f * 0.75f, 0.002f);
              // The fade began at 100 and took 480 frames, so it is over at 580, ten frames before
              // this check.
              expectLevel (out, 100 + 490, 0.1f, 0.1f, "only the second hit");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Replaces the previous case's kit text; the samples beside it are shared by all cases.
        folder.write ("kit/kit.sfz", c.sfz);
        drums::KitInfo info;
        info.id = "kit";
        info.name = "kit";
        info.sfzFile = folder.file ("kit/kit.sfz");
        info.builtIn = true;
        // A new processor for each case, so controller values, key switches and voices do not
        // carry over.
        auto processor = playing (info);
        juce::MidiBuffer midi;
        c.play (midi);
        // Everything happens in this one block, so event and check positions must stay below 1024.
        c.expect (render (*processor, 1024, midi));
    }
}

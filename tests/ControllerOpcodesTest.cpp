// What the loader makes of the opcodes through which a kit answers the player's controls,
// plays silence and release samples, and of the opcodes it does not play.

#include "TimeLimit.h"
#include "kits/IgnoredOpcodes.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/DiskKits.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

namespace
{
using Kit = drums::Kit;
using Target = drums::ModulationTarget;

/** The entries of a kit table that a region refers to, each as a tuple. */
template <typename Entry, typename AsTuple>
auto entriesOf (const std::vector<Entry>& table, int32_t first, int32_t count, AsTuple asTuple)
{
    // The element type is whatever asTuple returns for an entry. decltype does not evaluate
    // table.front(), so an empty table does no harm here.
    std::vector<decltype (asTuple (table.front()))> entries;
    // A region owns the half-open slice from first to first + count of a table shared by the whole
    // kit; a count of 0 gives an empty list. at() throws for an index outside the table, also for
    // a negative one, which the cast turns into a huge number, so a wrong slice fails the test
    // instead of reading past the end.
    for (int32_t i = first; i < first + count; ++i)
        entries.push_back (asTuple (table.at (static_cast<size_t> (i))));
    return entries;
}

// Gives a region's gates as (controller, lo, hi) in table order, so comparing with a literal list
// checks the order along with the values.
std::vector<std::tuple<int, float, float>> conditionsOf (const Kit& kit, size_t region)
{
    const auto& r = kit.regions.at (region);
    return entriesOf (kit.controllerRanges,
                      r.firstCondition,
                      r.numConditions,
                      [] (const drums::ControllerRange& c) { return std::tuple (c.controller, c.lo, c.hi); });
}

// Gives a region's modulations as (controller, target, depth), again in table order.
std::vector<std::tuple<int, Target, float>> modulationsOf (const Kit& kit, size_t region)
{
    const auto& r = kit.regions.at (region);
    return entriesOf (kit.controllerModulations,
                      r.firstModulation,
                      r.numModulations,
                      [] (const drums::ControllerModulation& m)
                      { return std::tuple (m.controller, m.target, m.depth); });
}

// The region must have a curve: the index -1 of a region without one becomes a huge size_t, and
// at() throws. The reference points into the kit and is valid only as long as the kit is.
const drums::VelocityCurve& curveOf (const Kit& kit, size_t region)
{
    return kit.velocityCurves.at (static_cast<size_t> (kit.regions.at (region).velocityCurve));
}

// Lists the set keys in ascending order, so that a failed comparison prints key numbers and not a
// row of bits.
std::vector<int> keyswitchesOf (const Kit& kit)
{
    std::vector<int> keys;
    for (int key = 0; key < 128; ++key)
        if (kit.keyswitches[static_cast<size_t> (key)])
            keys.push_back (key);
    return keys;
}

// Maps a 0-127 controller value to the 0-1 scale the kit stores: cc (127) is 1, while cc (64) is
// about 0.504 and not one half. Most comparisons with it are exact, so the loader has to arrive at
// the same float.
constexpr float cc (int value) { return static_cast<float> (value) / 127.0f; }
} // namespace

TEST (ControllerOpcodes, EachFamilyIsReadIntoTheKit)
{
    const struct
    {
        const char* what;
        const char* sfz;
        // Receives the loaded kit. A failed ASSERT inside a check returns from that lambda alone,
        // so the cases after it still run.
        std::function<void (const Kit&)> check;
    } cases[] = {
        { "a kit without any of them",
          "<region> key=36 sample=a.wav",
          [] (const Kit& kit)
          {
              const auto& r = kit.regions[0];
              EXPECT_EQ (r.numConditions + r.numModulations + r.firstCondition + r.firstModulation, 0);
              // The index -1 means no curve, since 0 would be the first entry of velocityCurves.
              EXPECT_EQ (r.velocityCurve, -1);
              EXPECT_TRUE (kit.controllerRanges.empty() && kit.controllerModulations.empty());
              EXPECT_TRUE (kit.velocityCurves.empty());
              EXPECT_EQ (kit.controllerDefaults, (std::array<float, 128>{}));
              EXPECT_TRUE (kit.keyswitches.none());
              // Key 0 is a valid keyswitch, so "none" has to be -1 here too.
              EXPECT_EQ (kit.defaultKeyswitch, -1);
              EXPECT_FALSE (r.silence || r.onRelease);
              EXPECT_TRUE (kit.ignoredOpcodes.empty());
          } },
        { "controller ranges, several per region, sorted by controller",
          "<region> key=36 sample=a.wav locc101=1 hicc4=100 <region> key=36 sample=a.wav locc4=101",
          [] (const Kit& kit)
          {
              // The text names controller 101 first, the table has 4 first. A bound that is not
              // written takes the end of the scale: hicc4=100 alone gives 0 to 100/127, locc101=1
              // alone gives 1/127 to 1.
              EXPECT_EQ (conditionsOf (kit, 0),
                         (std::vector<std::tuple<int, float, float>>{ { 4, 0.0f, cc (100) },
                                                                      { 101, cc (1), 1.0f } }));
              EXPECT_EQ (conditionsOf (kit, 1),
                         (std::vector<std::tuple<int, float, float>>{ { 4, cc (101), 1.0f } }));
          } },
        { "high-resolution ranges win over their 0-127 twins; controllers beyond 127 gate nothing",
          "<region> key=36 sample=a.wav locc21=10 lohdcc21=0.25 hihdcc21=0.75 locc200=5 hicc1x=3",
          [] (const Kit& kit)
          {
              // locc21=10 would be a lower bound of about 0.079, but the 0.25 of lohdcc21 stands.
              // Controller 200 and the malformed number in hicc1x leave no condition behind, so a
              // single one remains.
              EXPECT_EQ (conditionsOf (kit, 0),
                         (std::vector<std::tuple<int, float, float>>{ { 21, 0.25f, 0.75f } }));
          } },
        { "controller defaults from any header, clamped",
          "<control> set_cc10=64 set_cc7=300 <global> set_hdcc21=0.5 set_cc200=3 <region> key=36 sample=a.wav",
          [] (const Kit& kit)
          {
              // set_cc values are divided by 127 and limited, so 300 becomes 1; set_hdcc21 is
              // already on the 0-1 scale. Comparing the whole array also shows that controller 200
              // changed no other entry.
              std::array<float, 128> expected{};
              expected[10] = cc (64);
              expected[7] = 1.0f;
              expected[21] = 0.5f;
              EXPECT_EQ (kit.controllerDefaults, expected);
          } },
        { "a pan controller; both spellings of one controller count once",
          "<region> key=36 sample=a.wav pan=-100 pan_cc10=100 pan_oncc10=200",
          [] (const Kit& kit)
          {
              EXPECT_EQ (kit.regions[0].pan, -100.0f);
              // Both opcodes address pan by controller 10. One entry results, with the depth 200
              // of the oncc spelling, neither two entries nor a sum of 300.
              EXPECT_EQ (modulationsOf (kit, 0),
                         (std::vector<std::tuple<int, Target, float>>{ { 10, Target::pan, 200.0f } }));
          } },
        { "volume, amplitude and pitch controllers",
          "<region> key=36 sample=a.wav volume_oncc7=-20 amplitude_cc1=50 tune_oncc2=100 pitch_oncc3=-50 "
          "tune_cc4=5 amplitude_oncc5=80",
          [] (const Kit& kit)
          {
              // tune and pitch end in the same target, and cc and oncc spellings are read alike.
              // The entries are ordered by controller, although the text begins with controller 7.
              EXPECT_EQ (modulationsOf (kit, 0),
                         (std::vector<std::tuple<int, Target, float>>{ { 1, Target::amplitude, 50.0f },
                                                                       { 2, Target::pitch, 100.0f },
                                                                       { 3, Target::pitch, -50.0f },
                                                                       { 4, Target::pitch, 5.0f },
                                                                       { 5, Target::amplitude, 80.0f },
                                                                       { 7, Target::volume, -20.0f } }));
          } },
        { "depths beyond the format's ranges are clamped to them",
          "<region> key=36 sample=a.wav amplitude_oncc1=1e39 pan_oncc2=1e39 pan_cc3=-1e39 volume_oncc4=800 "
          "volume_oncc5=-1e39 tune_oncc6=1e39 pitch_oncc7=-1e39 amplitude_cc8=-150 volume_oncc9=inf",
          [] (const Kit& kit)
          {
              // The limits are 100 either way for amplitude, 200 for pan and 9600 for pitch, and
              // -144 to 48 for volume. 1e39 is more than a float can hold, and "inf" is no finite
              // number at all; both still have to end at a limit.
              EXPECT_EQ (modulationsOf (kit, 0),
                         (std::vector<std::tuple<int, Target, float>>{ { 1, Target::amplitude, 100.0f },
                                                                       { 2, Target::pan, 200.0f },
                                                                       { 3, Target::pan, -200.0f },
                                                                       { 4, Target::volume, 48.0f },
                                                                       { 5, Target::volume, -144.0f },
                                                                       { 6, Target::pitch, 9600.0f },
                                                                       { 7, Target::pitch, -9600.0f },
                                                                       { 8, Target::amplitude, -100.0f },
                                                                       { 9, Target::volume, 48.0f } }));
          } },
        { "a velocity curve runs from silence to full gain through its points; equal curves are shared",
          "<region> key=36 sample=a.wav amp_velcurve_64=0.8 <region> key=37 sample=a.wav amp_velcurve_64=0.8 "
          "<region> key=38 sample=a.wav amp_velcurve_0=0.2 amp_velcurve_100=0.5 amp_velcurve_127=0.6 "
          "amp_velcurve_20=2",
          [] (const Kit& kit)
          {
              // Only velocity 64 is given, so the ends are implied: 0 at velocity 0 and 1 at
              // velocity 127, with straight lines between the points.
              const auto& curve = curveOf (kit, 0);
              EXPECT_EQ (curve[0], 0.0f);
              // Halfway from 0 to 64, hence half of 0.8.
              EXPECT_FLOAT_EQ (curve[32], 0.4f);
              EXPECT_EQ (curve[64], 0.8f);
              // Velocity 96 lies 32 of the 63 steps from 64 to 127, which gives 0.8 + 0.2 * 32 /
              // 63, about 0.902.
              EXPECT_FLOAT_EQ (curve[96], 0.8f + 0.2f * 32.0f / 63.0f);
              EXPECT_EQ (curve[127], 1.0f);
              // Equal curves share one index, so three regions with curves need just two table
              // entries.
              EXPECT_EQ (kit.regions[1].velocityCurve, kit.regions[0].velocityCurve);

              // Points given for 0 and 127 replace the implied ends. The point for 20 is written
              // last in the text, yet takes its place by velocity.
              const auto& given = curveOf (kit, 2);
              EXPECT_EQ (given[0], 0.2f);
              EXPECT_EQ (given[20], 1.0f) << "a gain above 1 is clamped";
              // Velocity 60 is 40 of the 80 steps from 1.0 at 20 down to 0.5 at 100, hence 0.75.
              // The line starts from the clamped gain 1, not from the 2 in the text.
              EXPECT_FLOAT_EQ (given[60], 1.0f - 0.5f * 40.0f / 80.0f);
              EXPECT_EQ (given[127], 0.6f);
              EXPECT_EQ (kit.velocityCurves.size(), 2u);
          } },
        { "header volumes add to the region's own before its clamp",
          "<global> global_volume=-6 <master> master_volume=-3 <group> group_volume=-1 "
          "<region> key=36 sample=a.wav volume=2 <region> key=37 sample=a.wav "
          "<group> group_volume=20 <region> key=38 sample=a.wav volume=40 "
          "<group> group_volume=-20 <region> key=39 sample=a.wav volume=60",
          [] (const Kit& kit)
          {
              // -6 - 3 - 1 + 2 = -8.
              EXPECT_EQ (kit.regions[0].volumeDb, -8.0f);
              EXPECT_EQ (kit.regions[1].volumeDb, -10.0f);
              // The new group's 20 replaces the former -1, while global and master still apply: -6
              // - 3 + 20 + 40 = 51, limited to 48.
              EXPECT_EQ (kit.regions[2].volumeDb, 48.0f);
              // -6 - 3 - 20 + 60 = 31. This case pins the order: clamping the region's 60 to 48
              // before adding would give 19.
              EXPECT_EQ (kit.regions[3].volumeDb, 31.0f);
          } },
        { "silence regions are kept, map their note and choke; other generated sounds are not",
          "<region> key=46 sample=a.wav group=1 off_by=1 <region> key=44 sample=*silence group=1 "
          "<region> key=45 sample=*sine",
          [] (const Kit& kit)
          {
              // The *sine region is dropped entirely, so the silent one has index 1.
              ASSERT_EQ (kit.regions.size(), 2u);
              EXPECT_TRUE (kit.regions[1].silence);
              // A silent region refers to no sample; code that uses sampleIndex has to expect -1.
              EXPECT_EQ (kit.regions[1].sampleIndex, -1);
              EXPECT_EQ (kit.regions[1].group, 1);
              // noteRegions holds indices into kit.regions, so the silent region is found by its
              // note like a sounding one.
              EXPECT_EQ (kit.noteRegions[44], (std::vector<int>{ 1 }));
              EXPECT_TRUE (kit.mappedNotes[44]);
              EXPECT_FALSE (kit.mappedNotes[45]);
              EXPECT_EQ (kit.samples.size(), 1u);
          } },
        { "release triggers play on the note-off",
          "<region> key=38 sample=a.wav <region> key=38 sample=a.wav trigger=release rt_decay=6 "
          "<region> key=39 sample=a.wav trigger=Release_Key <region> key=40 sample=a.wav trigger=legato",
          [] (const Kit& kit)
          {
              // A release region does not sound on the note-on as well; the two flags exclude each
              // other here.
              EXPECT_TRUE (kit.regions[1].onRelease && ! kit.regions[1].onAttack);
              EXPECT_EQ (kit.regions[1].rtDecay, 6.0f);
              // The trigger's value is read without regard to case.
              EXPECT_TRUE (kit.regions[2].onRelease);
              // A legato region stays in the kit but answers neither note-on nor note-off.
              EXPECT_FALSE (kit.regions[3].onRelease || kit.regions[3].onAttack);
              // Attack and release regions of a note are kept in separate lists: region 0 for the
              // note-on of 38, region 1 for its note-off.
              EXPECT_EQ (kit.noteRegions[38], (std::vector<int>{ 0 }));
              EXPECT_EQ (kit.releaseRegions[38], (std::vector<int>{ 1 }));
              EXPECT_EQ (kit.releaseRegions[39], (std::vector<int>{ 2 }));
              EXPECT_TRUE (kit.releaseRegions[40].empty());
          } },
        { "keyswitch ranges, the keys regions ask for and the default",
          "<global> sw_lokey=c1 sw_hikey=d1 sw_default=c1 <region> key=36 sample=a.wav sw_last=24 "
          "<region> key=36 sample=a.wav sw_last=30 <global> sw_lokey=100 <region> key=37 sample=missing.wav",
          [] (const Kit& kit)
          {
              // c1 to d1 are the keys 24 to 26. Key 30 lies outside that range and counts because
              // a region asks for it with sw_last. The second global header gives a lower bound
              // only, which adds the single key 100, even though its region's sample is missing.
              EXPECT_EQ (keyswitchesOf (kit), (std::vector<int>{ 24, 25, 26, 30, 100 }));
              EXPECT_EQ (kit.defaultKeyswitch, 24);
              EXPECT_EQ (kit.regions[0].swLast, 24);
          } },
        { "an end frame",
          "<region> key=36 sample=a.wav end=99 <region> key=37 sample=a.wav",
          [] (const Kit& kit)
          {
              EXPECT_EQ (kit.regions[0].end, 99);
              // Without the opcode the end is -1, which cannot be mistaken for a frame number.
              EXPECT_EQ (kit.regions[1].end, -1);
          } },
    };

    // All cases share one folder and one sample; kit.sfz is written anew for each case just before
    // it is loaded.
    testsupport::TempFolder folder;
    testsupport::writeAudio (folder.file ("a.wav"), 1, 100);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        const auto kit = testsupport::loadKitFile (folder.write ("kit.sfz", c.sfz), error);
        // Checked before the kit is dereferenced; a kit that does not load ends the whole test and
        // prints the loader's message.
        ASSERT_NE (kit, nullptr) << error;
        c.check (*kit);
    }
}

// An opcode written without a value keeps its default, as every region opcode does: no
// gate, no modulation, no curve point and no change of a controller's default.
TEST (ControllerOpcodes, AnEmptyValueKeepsTheDefault)
{
    // After a group that plays note 36; the last one inherits a bound it empties.
    const char* const texts[] = {
        "<region> hicc1=",          "<region> locc1=",           "<region> hihdcc1=",
        "<region> lohdcc1=",        "<region> pan_oncc1=",       "<region> pan_cc1=",
        "<region> volume_oncc1=",   "<region> volume_cc1=",      "<region> amplitude_oncc1=",
        "<region> amplitude_cc1=",  "<region> tune_oncc1=",      "<region> pitch_oncc1=",
        "<region> tune_cc1=",       "<region> amp_velcurve_64=", "<region> set_cc1=",
        "<region> set_hdcc1=",      "<region> sw_lokey=",        "<region> sw_default=",
        "hicc1=64 <region> hicc1=",
    };
    testsupport::TempFolder folder;
    testsupport::writeAudio (folder.file ("a.wav"), 1, 100);
    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        juce::String error;
        // The text is appended to an open group header. Most entries start a region that inherits
        // key and sample; the last one first adds hicc1=64 to the group, so its region empties an
        // inherited bound.
        const auto kit = testsupport::loadKitFile (
            folder.write ("kit.sfz",
                          juce::String ("<control> set_cc1=64 <group> key=36 sample=a.wav ") + text),
            error);
        ASSERT_NE (kit, nullptr) << error;
        for (const auto& region : kit->regions)
        {
            // An empty bound read as 0 would show up here, as hicc1=0 would be a gate. For the
            // last text the inherited 64 must be gone too.
            EXPECT_EQ (region.numConditions, 0);
            EXPECT_EQ (region.numModulations, 0);
            EXPECT_EQ (region.velocityCurve, -1);
        }
        // The control header set 64, so an empty set_cc1 or set_hdcc1 read as 0 would be noticed.
        EXPECT_EQ (kit->controllerDefaults[1], cc (64));
        EXPECT_TRUE (kit->keyswitches.none());
        EXPECT_EQ (kit->defaultKeyswitch, -1);
    }
}

// Silence alone makes no kit. The loader returns null and tells two cases apart in its message: no
// region names a sample file, or files are named but none can be read.
TEST (ControllerOpcodes, AKitOfSilenceAloneHasNoSamples)
{
    testsupport::TempFolder folder;
    juce::String error;
    EXPECT_EQ (testsupport::loadKitFile (folder.write ("kit.sfz", "<region> key=44 sample=*silence"), error),
               nullptr);
    EXPECT_EQ (error, "Die SFZ-Datei enthaelt keine Samples.");
    // gone.wav is never written, and the silent region beside it does not save the kit. The error
    // string is reused, so the second message has to replace the first.
    EXPECT_EQ (
        testsupport::loadKitFile (
            folder.write ("kit.sfz", "<region> key=44 sample=*silence <region> key=36 sample=gone.wav"),
            error),
        nullptr);
    EXPECT_EQ (error, "Keines der Samples konnte gelesen werden.");
}

TEST (ControllerOpcodes, TheOpcodesNotPlayedAreCountedByFamily)
{
    testsupport::TempFolder folder;
    testsupport::writeAudio (folder.file ("s/a.wav"), 1, 100);
    // Mixes played and unplayed opcodes over the control, global and region headers. Those that
    // are played, such as volume, pan_oncc10 or sw_default, must not turn up in the result.
    const auto sfz = folder.write (
        "kit.sfz",
        "<control> default_path=s/ label_key36=Kick set_cc1=3 hint_ram_based=1\n"
        "<global> ampeg_attack_oncc64=0.1 global_volume=-3 sw_lokey=20 sw_hikey=21 sw_default=20\n"
        "<region> key=36 sample=a.wav ampeg_attack=0.01 eq1_freq=100 locc200=1 volume=1 pan_oncc10=5\n"
        "<region> lokey=37 hikey=38 sample=a.wav ampeg_attack=0.02 sw_up=21 amp_velcurve_1=0.5 end=9\n"
        "<region> key=39 sample=missing.wav ampeg_vel2attack=1\n");
    juce::String error;
    const auto kit = testsupport::loadKitFile (sfz, error);
    ASSERT_NE (kit, nullptr) << error;
    // Families are in alphabetical order and counted per region, with inherited opcodes included:
    // ampeg_attack_oncc64 is written once under global but counts 3 for its three regions, the one
    // with the missing sample among them. locc200 is listed since its controller is beyond 127.
    const std::vector<std::pair<juce::String, int>> expected = {
        { "ampeg_attack", 2 }, { "ampeg_attack_onccN", 3 }, { "ampeg_vel2attack", 1 },
        { "eqN_freq", 1 },     { "hint_ram_based", 1 },     { "loccN", 1 },
        { "sw_up", 1 },
    };
    EXPECT_EQ (kit->ignoredOpcodes, expected);
}

// Names of a hundred thousand letters: the counting is linear in their length, spends the
// load's budget and ends when the budget is spent or the load cancelled.
TEST (ControllerOpcodes, CountingVeryLongNamesSpendsTheLoadBudget)
{
    drums::SfzTables tables;
    tables.regions.resize (2);
    // Eight letters, a to h, in two regions: each name is 100000 letters and a digit, and each
    // family occurs twice.
    for (char letter = 'a'; letter < 'i'; ++letter)
        for (auto& region : tables.regions)
            region[juce::String (std::string (100000, letter) + "1")] = "1";

    const struct
    {
        const char* name;
        bool cancel;
        // The last case has 100000 units, fewer than the characters of a single name.
        int64_t units;
        size_t families;
    } cases[] = {
        { "ample budget", false, drums::LoadBudget::defaultUnits, 8 },
        { "cancelled", true, drums::LoadBudget::defaultUnits, 0 },
        { "budget spent", false, 100000, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // tables and c are captured by value, so the timed work has its own copies and does not
        // depend on this loop's variables.
        const auto counted =
            finishedWithin (std::chrono::seconds (30),
                            [tables, c]
                            {
                                drums::LoadBudget budget ([c] { return c.cancel; }, c.units);
                                const auto ignored = drums::ignoredOpcodes (tables, budget);
                                // The budget is asked after the count has ended, and its state is
                                // returned along with the result because it lives only inside this
                                // lambda.
                                return std::make_tuple (ignored, budget.exhausted(), budget.cancelled());
                            });
        ASSERT_TRUE (counted.has_value()) << "no end in sight";
        const auto& [ignored, exhausted, cancelled] = *counted;
        // A count that was cut short returns nothing at all, not the families found so far.
        EXPECT_EQ (ignored.size(), c.families);
        // Cancelling also makes the budget exhausted, so cancelled() is what separates the two
        // ways of stopping.
        EXPECT_EQ (exhausted, c.families == 0);
        EXPECT_EQ (cancelled, c.cancel);
        if (! ignored.empty())
        {
            // The final digit became N, and the two regions' equal names were added up to 2.
            EXPECT_EQ (ignored[0], std::make_pair (juce::String (std::string (100000, 'a')) + "N", 2));
        }
    }
}

TEST (ControllerOpcodes, FamiliesWriteNumbersAsN)
{
    // A whole run of digits becomes one N, as in eg01 to egN. Not every digit is such a number:
    // the 2 in ampeg_vel2attack belongs to the name and stays.
    const std::pair<const char*, const char*> cases[] = {
        { "ampeg_attack_oncc64", "ampeg_attack_onccN" },
        { "eg01_time1", "egN_timeN" },
        { "amp_velcurve_100", "amp_velcurve_N" },
        { "ampeg_vel2attack", "ampeg_vel2attack" },
        { "loop_mode", "loop_mode" },
        { "7", "N" },
    };
    for (const auto& [opcode, family] : cases)
        EXPECT_EQ (drums::opcodeFamily (opcode), family) << opcode;
}

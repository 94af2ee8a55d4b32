#include "PluginCheckMulti.h"

#include "PluginCheckAudio.h"
#include "PluginCheckBuses.h"
#include "PluginCheckList.h"
#include "PluginCheckLv2Ports.h"
#include "PluginCheckParameters.h"
#include "PluginCheckVst3Process.h"

#include <stdexcept>

namespace plugincheck
{
namespace
{
constexpr double roomTimeoutSeconds = 10.0;
constexpr juce::int64 tailStart = samples (0.05);
// Below the soft clipper's bend the buses add up to the mix; the margin is float rounding
// (the sums run in other orders, the room's FFTs on other block boundaries).
constexpr float clipperBend = 0.89f;
constexpr float sumTolerance = 2.0e-6f;
constexpr int largerBlockSize = 2048;
constexpr int failuresShown = 3;

struct MultiCheck
{
    const char* name;
    const char* onlyFor; // the one format's name, or nullptr for all
    void (*run) (MultiSession&, Problems&);
};

juce::AudioProcessorValueTreeState& names (MultiSession& session)
{
    return session.multi.reference (firstKit).parameters;
}

void turnTheRoomUp (juce::AudioProcessor& instance, MultiSession& session)
{
    setRealValue (instance, names (session), "room", 1.0f);
    settle (instance);
}

/** A kick and a snare on the first frame, sounding on for a second. */
Performance kickAndSnareRinging (juce::int64 length)
{
    auto performance = noteAt (kickNote, 0, length);
    performance.events.push_back ({ 0, juce::MidiMessage::noteOn (10, snareNote, juce::uint8 (100)) });
    return performance;
}

/** The same with every voice silenced on the last frame. */
Performance kickAndSnare (juce::int64 length)
{
    auto performance = kickAndSnareRinging (length);
    performance.events.push_back ({ length - 1, juce::MidiMessage::allSoundOff (10) });
    return performance;
}

/** A kick of 5 ms, then the room's tail alone. */
Performance shortKick()
{
    auto performance = noteAt (kickNote, 0, samples (0.4));
    performance.events.push_back ({ samples (0.005), juce::MidiMessage::allSoundOff (10) });
    return performance;
}

float peakFrom (const juce::AudioBuffer<float>& audio, juce::int64 from)
{
    const auto start = static_cast<int> (std::min<juce::int64> (from, audio.getNumSamples()));
    return audio.getMagnitude (start, audio.getNumSamples() - start);
}

/** Plays short kicks until the room's tail follows them on the bus (until the room's
    impulse, made on a background thread, takes over, the room passes its input on as it
    is); the last output. */
juce::AudioBuffer<float> playUntilTheRoomAnswers (juce::AudioPluginInstance& instance,
                                                  const juce::String& bus)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + roomTimeoutSeconds * 1000.0;
    for (;;)
    {
        auto output = render (instance, shortKick(), checkBlockSize);
        if (peakFrom (busAudio (instance, output, bus), tailStart) > soundingGain)
            return output;
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            throw std::runtime_error ("kein Nachhall auf " + bus.toStdString());
        pumpMessages (10);
    }
}

/** No bus but `bus` carries anything from the frame on. */
void expectOnlyOn (Problems& problems,
                   const juce::String& what,
                   const juce::AudioProcessor& instance,
                   const juce::AudioBuffer<float>& output,
                   const juce::String& bus,
                   juce::int64 from)
{
    for (const auto& other : multiBuses)
    {
        const auto level = peakFrom (busAudio (instance, output, other.name), from);
        expect (problems,
                bus == other.name || level <= silentGain,
                what + " klingt auf " + other.name + " (" + dbText (level) + ")");
    }
}

void describesTheInstrument (MultiSession& session, Problems& problems)
{
    expectDescription (session.multi, "Trumbel Multi", problems);
    const auto& multi = session.multi.loader.descriptions;
    const auto& stereo = session.stereo.loader.descriptions;
    if (! multi.isEmpty() && ! stereo.isEmpty())
        expect (problems, multi[0]->uniqueId != stereo[0]->uniqueId, "dieselbe Kennung wie Trumbel");
}

void hasTenStereoBuses (MultiSession& session, Problems& problems)
{
    const auto instance = instanceFor (session.multi, firstKit);
    expectEqual (problems, "Eingangsbusse", juce::String (instance->getBusCount (true)), "0");
    expectEqual (problems,
                 juce::String::fromUTF8 ("Ausgänge"),
                 juce::String (instance->getTotalNumOutputChannels()),
                 juce::String (2 * static_cast<int> (std::size (multiBuses))));
    expect (problems, instance->acceptsMidi(), "nimmt kein MIDI an");
    juce::StringArray shown, expected;
    for (int b = 0; b < instance->getBusCount (false); ++b)
    {
        const auto* bus = instance->getBus (false, b);
        shown.add (bus->getName());
        expect (problems,
                bus->getCurrentLayout() == juce::AudioChannelSet::stereo(),
                "Bus " + bus->getName() + ": " + bus->getCurrentLayout().getDescription());
    }
    for (const auto& bus : multiBuses)
        expected.add (bus.name);
    expectEqual (problems, "Busse", shown.joinIntoString (", "), expected.joinIntoString (", "));
}

void namesItsPortsForLv2Hosts (MultiSession& session, Problems& problems)
{
    const auto& loader = session.multi.loader;
    if (loader.descriptions.isEmpty())
        throw std::runtime_error ("kein Plug-in im Bundle");
    juce::StringArray symbols, portNames, groups, expectedSymbols, expectedNames, expectedGroups;
    for (const auto& port : readLv2AudioOutputs (loader.bundle, loader.descriptions[0]->fileOrIdentifier))
    {
        symbols.add (port.symbol);
        portNames.add (port.name);
        groups.add (port.groupLabel);
    }
    for (const auto& bus : multiBuses)
        for (const juce::String side : { "L", "R" })
        {
            expectedSymbols.add (juce::String (bus.portSymbol) + "_" + side.toLowerCase());
            expectedNames.add (juce::String (bus.name) + " " + side);
            expectedGroups.add (bus.name);
        }
    expectEqual (problems,
                 "Port-Symbole",
                 symbols.joinIntoString (" "),
                 expectedSymbols.joinIntoString (" "));
    expectEqual (problems,
                 "Port-Namen",
                 portNames.joinIntoString (", "),
                 expectedNames.joinIntoString (", "));
    expectEqual (problems,
                 "Gruppen der Ports",
                 groups.joinIntoString (", "),
                 expectedGroups.joinIntoString (", "));
}

void describesItsUnitsAndPresetsForLv2Hosts (MultiSession& session, Problems& problems)
{
    describesUnitsAndPresetsForLv2Hosts (session.multi, problems);
}

void showsItsParameters (MultiSession& session, Problems& problems)
{
    showsTheParameters (session.multi, problems);
}

void playsEachDrumOnItsBusAlone (MultiSession& session, Problems& problems)
{
    const auto instance = instanceFor (session.multi, firstKit);
    auto& reference = session.multi.reference (firstKit);
    for (const auto& [note, bus] : { std::pair{ kickNote, "Kick" }, std::pair{ snareNote, "Snare" } })
    {
        const auto output = render (*instance, hitOf (note), checkBlockSize);
        const auto what = juce::String (bus) + "-Note";
        compareWithReference (problems,
                              what + " auf " + bus,
                              busAudio (*instance, output, bus),
                              render (reference, hitOf (note), checkBlockSize));
        expectOnlyOn (problems, what, *instance, output, bus, 0);
    }
}

void playsTheRoomOnItsBusAlone (MultiSession& session, Problems& problems)
{
    const auto instance = instanceFor (session.multi, firstKit);
    turnTheRoomUp (*instance, session);
    expectOnlyOn (problems,
                  "Der Nachhall",
                  *instance,
                  playUntilTheRoomAnswers (*instance, "Raum"),
                  "Raum",
                  tailStart);
}

/** The room up, some channels set apart, and its tail faded out after it answered. */
void prepareForTheSum (juce::AudioPluginInstance& instance,
                       MultiSession& session,
                       const juce::String& roomBus)
{
    auto& parameters = names (session);
    setRealValue (instance, parameters, "room", 0.8f);
    setRealValue (instance, parameters, "volume", -6.0f);
    setRealValue (instance, parameters, "kick_level", -3.0f);
    setRealValue (instance, parameters, "snare_pan", -0.5f);
    settle (instance);
    playUntilTheRoomAnswers (instance, roomBus);
    Performance silence;
    silence.length = samples (1.0);
    render (instance, silence, checkBlockSize);
}

/** Kick and snare apart, then together. */
Performance playedForTheSum()
{
    Performance performance;
    performance.length = samples (0.8);
    for (const auto& [at, note] : { std::pair{ 1000, kickNote },
                                    std::pair{ 9000, snareNote },
                                    std::pair{ 24000, kickNote },
                                    std::pair{ 24000, snareNote } })
        performance.events.push_back ({ at, juce::MidiMessage::noteOn (10, note, juce::uint8 (100)) });
    return performance;
}

void addsUpToTrumbel (MultiSession& session, Problems& problems)
{
    const auto stereo = instanceFor (session.stereo, firstKit);
    const auto multi = instanceFor (session.multi, firstKit);
    prepareForTheSum (*stereo, session, "Output");
    prepareForTheSum (*multi, session, "Raum");
    const auto mix = render (*stereo, playedForTheSum(), checkBlockSize);
    const auto buses = render (*multi, playedForTheSum(), checkBlockSize);

    juce::AudioBuffer<float> sum (2, mix.getNumSamples());
    sum.clear();
    for (const auto& bus : multiBuses)
    {
        const auto audio = busAudio (*multi, buses, bus.name);
        for (int side = 0; side < juce::jmin (2, audio.getNumChannels()); ++side)
            sum.addFrom (side, 0, audio, side, 0, audio.getNumSamples());
    }
    float deviation = 0.0f;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            deviation = juce::jmax (deviation, std::abs (sum.getSample (side, i) - mix.getSample (side, i)));

    expect (problems,
            peak (mix) > 0.1f && peak (mix) < clipperBend,
            "Spitze des Mix " + dbText (peak (mix))
                + " nicht zwischen -20 dBFS und dem Knick des Begrenzers");
    expect (problems, peak (busAudio (*multi, buses, "Raum")) > soundingGain, "kein Raum in der Summe");
    expect (problems,
            allFinite (buses) && deviation <= sumTolerance,
            juce::String::fromUTF8 ("die Summe der Busse weicht bis ") + juce::String (deviation)
                + " vom Mix ab");
}

juce::String namesOfBuses (const juce::AudioProcessor& instance, int mask)
{
    juce::StringArray on;
    for (int b = 0; b < instance.getBusCount (false); ++b)
        if ((mask >> b) & 1)
            on.add (instance.getBus (false, b)->getName());
    return on.isEmpty() ? juce::String ("keiner") : on.joinIntoString ("+");
}

/** All buses on, then the last switched off one by one down to none, as Ardour does; then
    every other choice. */
std::vector<int> busChoices (int numBuses)
{
    std::vector<int> masks;
    for (int n = numBuses; n >= 0; --n)
        masks.push_back ((1 << n) - 1);
    for (int mask = (1 << numBuses) - 1; mask > 0; --mask)
        if (((mask + 1) & mask) != 0)
            masks.push_back (mask);
    return masks;
}

/** The host switches buses through the plug-in's own interface, so the processor learns
    which are on. */
void switchesBuses (juce::AudioPluginInstance& instance, Problems& problems)
{
    Problems failures;
    int failed = 0;
    const auto choices = busChoices (instance.getBusCount (false));
    for (const auto mask : choices)
    {
        const auto what = "Busse " + namesOfBuses (instance, mask);
        Problems found;
        instance.releaseResources();
        if (instance.setBusesLayout (layoutOf (instance, mask)))
        {
            prepare (instance, checkBlockSize);
            expectStruckBuses (found,
                               what,
                               instance,
                               render (instance, kickAndSnare (checkBlockSize), checkBlockSize),
                               [&] (int bus) { return instance.getBus (false, bus)->isEnabled(); });
        }
        else
        {
            found.add (what + " abgelehnt");
        }
        failed += found.isEmpty() ? 0 : 1;
        failures.addArray (found, 0, failuresShown - failures.size());
    }
    expect (problems,
            failed == 0,
            juce::String (failed) + " von " + juce::String (choices.size()) + " Belegungen falsch, zuerst "
                + failures.joinIntoString ("; "));
}

/** An LV2 host connects every port that is not optional, or, faulty, leaves some
    unconnected: JUCE's host leaves those of the channels that its buffer lacks, so the
    buses go from the last, as Ardour switches them off. */
void connectsTheFirstBuses (juce::AudioPluginInstance& instance, Problems& problems)
{
    for (int n = instance.getBusCount (false); n >= 0; --n)
    {
        int numChannels = 0;
        for (int b = 0; b < n; ++b)
            numChannels += instance.getChannelCountOfBus (false, b);
        expectStruckBuses (
            problems,
            "die ersten " + juce::String (n) + " Busse verbunden",
            instance,
            renderChannels (instance, kickAndSnare (checkBlockSize), checkBlockSize, numChannels),
            [n] (int bus) { return bus < n; });
    }
}

void playsOnEveryChoiceOfBuses (MultiSession& session, Problems& problems)
{
    const auto instance = instanceFor (session.multi, firstKit);
    turnTheRoomUp (*instance, session);
    if (session.multi.loader.kind.hostDisablesBuses)
        switchesBuses (*instance, problems);
    else
        connectsTheFirstBuses (*instance, problems);
}

/** A careless VST3 host hands over buses other than those it arranged; JUCE's host never
    does, so these go to the plug-in's process() directly. JUCE's wrapper passes on what
    fits in fewer channels and silences the rest: the plug-in must come through all of it. */
void processesVst3BusesThatDisagree (juce::AudioPluginInstance& instance, Problems& problems)
{
    struct Case
    {
        const char* what;
        std::vector<RawOutputBus> buses;
        bool drumsHeard;
    };
    const auto numBuses = static_cast<size_t> (instance.getBusCount (false));
    const Case cases[] = {
        { "ein Kanal je Bus", std::vector<RawOutputBus> (numBuses, { 1, true }), true },
        { "drei Kanäle je Bus", std::vector<RawOutputBus> (numBuses, { 3, true }), false },
        { "nur vier Busse", std::vector<RawOutputBus> (4, { 2, true }), false },
        { "Busse ohne Puffer", std::vector<RawOutputBus> (numBuses, { 2, false }), false },
        { "keine Busse", {}, false },
    };
    // The voices sound on through every case.
    render (instance, kickAndSnareRinging (checkBlockSize), checkBlockSize);
    for (const auto& c : cases)
    {
        const auto what = juce::String::fromUTF8 (c.what);
        const auto output = processVst3Directly (instance, c.buses, checkBlockSize);
        if (! output.has_value())
        {
            expect (problems, ! c.drumsHeard, what + ": process() lehnt ab");
            continue;
        }
        expect (problems,
                allFinite (*output) && peak (*output) <= 1.0f,
                what + ": Spitze " + dbText (peak (*output)));
        for (size_t b = 0, first = 0; b < c.buses.size();
             first += static_cast<size_t> (c.buses[b++].numChannels))
        {
            const auto name = instance.getBus (false, static_cast<int> (b))->getName();
            for (int j = 0; j < c.buses[b].numChannels; ++j)
            {
                const auto level = channelPeak (*output, static_cast<int> (first) + j);
                expect (problems,
                        j < 2 || level <= silentGain,
                        what + ": " + name + " Kanal " + juce::String (j) + " klingt");
                expect (problems,
                        ! c.drumsHeard || ! carriesAStruckDrum (name) || level >= soundingGain,
                        what + ": " + name + " stumm");
            }
        }
    }
}

/** With LV2, JUCE's host leaves unconnected the ports of the channels that its buffer lacks. */
void playsIntoAnOddBuffer (juce::AudioPluginInstance& instance, Problems& problems)
{
    const auto output = renderChannels (instance, kickAndSnare (checkBlockSize), checkBlockSize, 3);
    expect (problems,
            allFinite (output) && peak (output) <= 1.0f,
            juce::String::fromUTF8 ("3 Kanäle: Spitze ") + dbText (peak (output)));
    expect (problems,
            peak (busAudio (instance, output, "Kick")) >= soundingGain,
            juce::String::fromUTF8 ("3 Kanäle: Kick stumm"));
}

void servesBuffersThatDisagreeWithItsBuses (MultiSession& session, Problems& problems)
{
    const auto instance = instanceFor (session.multi, firstKit);
    turnTheRoomUp (*instance, session);
    const auto allOn = [] (int) { return true; };
    expectStruckBuses (problems,
                       juce::String::fromUTF8 ("4 Kanäle mehr"),
                       *instance,
                       renderChannels (*instance,
                                       kickAndSnare (checkBlockSize),
                                       checkBlockSize,
                                       instance->getTotalNumOutputChannels() + 4),
                       allOn);
    if (session.multi.loader.kind.takesLargerBlocks)
    {
        const auto what = juce::String::fromUTF8 ("Blöcke zu ") + juce::String (largerBlockSize)
            + juce::String::fromUTF8 (" (angekündigt ") + juce::String (checkBlockSize) + ")";
        expectStruckBuses (problems,
                           what,
                           *instance,
                           render (*instance, kickAndSnare (2 * largerBlockSize), largerBlockSize),
                           allOn);
        compareWithReference (
            problems,
            what + ", Kick",
            busAudio (*instance, render (*instance, hitOf (kickNote), largerBlockSize), "Kick"),
            render (session.multi.reference (firstKit), hitOf (kickNote), checkBlockSize));
    }
    if (instance->getVST3Client() != nullptr)
        processesVst3BusesThatDisagree (*instance, problems);
    else
        playsIntoAnOddBuffer (*instance, problems);
}

const MultiCheck checks[] = {
    { "Beschreibung", nullptr, describesTheInstrument },
    { "Busse", nullptr, hasTenStereoBuses },
    { "Ports für LV2-Hosts", "lv2", namesItsPortsForLv2Hosts },
    { "Beschreibung für LV2-Hosts", "lv2", describesItsUnitsAndPresetsForLv2Hosts },
    { "Parameter", nullptr, showsItsParameters },
    { "Kick und Snare auf ihren Bussen", nullptr, playsEachDrumOnItsBusAlone },
    { "Nachhall nur auf Raum", nullptr, playsTheRoomOnItsBusAlone },
    { "Summe wie Trumbel", nullptr, addsUpToTrumbel },
    { "Busse an und aus", nullptr, playsOnEveryChoiceOfBuses },
    { "Puffer wider die Busse", nullptr, servesBuffersThatDisagreeWithItsBuses },
};
} // namespace

int runMultiChecks (MultiSession& session)
{
    int failures = 0;
    for (const auto& check : checks)
    {
        if (check.onlyFor != nullptr && juce::String (check.onlyFor) != session.multi.loader.kind.name)
            continue;
        if (! reportCheck (session.multi,
                           check.name,
                           [&] (Problems& problems) { check.run (session, problems); }))
            ++failures;
    }
    return failures;
}
} // namespace plugincheck

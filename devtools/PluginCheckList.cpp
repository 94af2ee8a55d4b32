#include "PluginCheckList.h"

#include "PluginCheckAudio.h"
#include "PluginCheckComparison.h"
#include "PluginCheckEditor.h"
#include "PluginCheckLv2Ports.h"
#include "PluginCheckParameters.h"

#include <lv2/units/units.h>

#include <iostream>
#include <stdexcept>

namespace plugincheck
{
namespace
{
struct Check
{
    const char* name;
    const char* onlyFor; // the one format's name, or nullptr for all
    void (*run) (CheckSession&, Problems&);
};

juce::String namesOf (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    juce::StringArray names;
    for (const auto* parameter : parameters)
        names.add (parameter->getName (1024));
    return names.joinIntoString (", ");
}

Performance snareHit() { return hitOf (snareNote); }

/** The LV2 unit of the values whose text the interface shows with that unit; a percentage
    shows a coefficient from 0 to 1. */
juce::String unitShownBy (const juce::AudioProcessorParameter& parameter)
{
    const auto text = parameter.getText (parameter.getDefaultValue(), 1024);
    if (text.endsWith (" dB"))
        return LV2_UNITS__db;
    if (text.endsWith (" HT"))
        return LV2_UNITS__semitone12TET;
    if (text.endsWith (" %"))
        return LV2_UNITS__coef;
    return {};
}

juce::AudioBuffer<float> referenceHit (CheckSession& session, const CheckKit& kit)
{
    return render (session.reference (kit), snareHit(), checkBlockSize);
}

void describesTheInstrument (CheckSession& session, Problems& problems)
{
    expectDescription (session, "Trumbel", problems);
}

void hasTheInstrumentsBuses (CheckSession& session, Problems& problems)
{
    const auto instance = instanceFor (session, firstKit);
    expectEqual (problems,
                 juce::String::fromUTF8 ("Eingänge"),
                 juce::String (instance->getTotalNumInputChannels()),
                 "0");
    expectEqual (problems,
                 juce::String::fromUTF8 ("Ausgänge"),
                 juce::String (instance->getTotalNumOutputChannels()),
                 "2");
    const auto* output = instance->getBus (false, 0);
    expectEqual (problems, "Ausgangsbus", output == nullptr ? juce::String() : output->getName(), "Output");
    expect (problems, instance->acceptsMidi(), "nimmt kein MIDI an");
}

void staysSilentWithoutNotes (CheckSession& session, Problems& problems)
{
    const auto instance = instanceFor (session, firstKit);
    Performance silence;
    silence.length = samples (1.0);
    const auto output = render (*instance, silence, checkBlockSize);
    expect (problems, allFinite (output), "nicht endliche Werte");
    expect (problems, peak (output) < 1.0e-6f, "Spitze " + dbText (peak (output)) + " ohne Noten");
}

void playsANoteLikeTheProcessor (CheckSession& session, Problems& problems)
{
    const auto instance = instanceFor (session, firstKit);
    const auto output = render (*instance, snareHit(), checkBlockSize);
    expect (problems,
            levelDb (output, 0, output.getNumSamples()) > -40.0f,
            juce::String::fromUTF8 ("Note kaum hörbar"));
    compareWithReference (problems, "Note", output, referenceHit (session, firstKit));
}

void playsEveryBlockSize (CheckSession& session, Problems& problems)
{
    struct Blocks
    {
        int prepared;
        int played;
    };
    // The last plays blocks larger than announced, as some hosts do.
    const Blocks cases[] = { { 1, 1 }, { 97, 97 }, { 512, 512 }, { 4096, 4096 }, { 512, 2048 } };
    const auto instance = instanceFor (session, firstKit);
    const auto expected = referenceHit (session, firstKit);
    for (const auto& blocks : cases)
    {
        const auto what = juce::String::fromUTF8 ("Blöcke zu ") + juce::String (blocks.played)
            + juce::String::fromUTF8 (" (angekündigt ") + juce::String (blocks.prepared) + ")";
        if (blocks.played > blocks.prepared && ! session.loader.kind.takesLargerBlocks)
            continue;
        prepare (*instance, blocks.prepared);
        if (waitForKit (*instance, firstKit))
            compareWithReference (problems, what, render (*instance, snareHit(), blocks.played), expected);
        else
            problems.add (what + ": das Kit kommt nicht wieder");
    }
}

void followsARateChangeWhileItsKitLoads (CheckSession& session, Problems& problems)
{
    juce::String error;
    const auto instance = session.loader.createInstance (error);
    if (instance == nullptr)
        throw std::runtime_error (error.toStdString());
    // The new instance is still loading its kit when the host starts at one rate and
    // changes at once to the check's.
    instance->prepareToPlay (44100.0, 256);
    prepare (*instance, checkBlockSize);
    applyCheckSettings (*instance, session.reference (firstKit).parameters);
    if (! waitForKit (*instance, firstKit))
        throw std::runtime_error ("das Kit kommt nicht");
    compareWithReference (problems,
                          "Note nach dem Wechsel von 44,1 auf 48 kHz",
                          render (*instance, snareHit(), checkBlockSize),
                          referenceHit (session, firstKit));
}

void followsParametersWhilePlaying (CheckSession& session, Problems& problems)
{
    const auto instance = instanceFor (session, firstKit);
    auto& names = session.reference (firstKit).parameters;
    auto performance = noteAt (snareNote, 0, samples (0.6));
    performance.cues.push_back (
        { samples (0.25), [&] { setRealValue (*instance, names, "volume", -15.0f); } });
    const auto output = render (*instance, performance, checkBlockSize);
    const auto drop =
        levelDb (output, samples (0.4), samples (0.5)) - levelDb (output, samples (0.1), samples (0.2));
    expect (problems, allFinite (output), "nicht endliche Werte");
    expect (problems,
            std::abs (drop + 12.0f) <= levelTolerance,
            juce::String::fromUTF8 ("Lautstärke 12 dB leiser: der Pegel ändert sich um ")
                + juce::String (drop, 2) + " dB");
}

void restoresItsStateInAFreshInstance (CheckSession& session, Problems& problems)
{
    juce::MemoryBlock state;
    {
        const auto original = instanceFor (session, secondKit);
        setRealValue (*original, session.reference (firstKit).parameters, "snare_level", -12.0f);
        settle (*original);
        original->getStateInformation (state);
    }
    const auto restored = instanceFor (session, firstKit);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    expect (problems, waitForKit (*restored, secondKit), "das gespeicherte Kit kommt nicht");
    const auto output = render (*restored, snareHit(), checkBlockSize);
    compareWithReference (problems,
                          "Snare 12 dB leiser, zweites Kit",
                          output,
                          referenceHit (session, secondKit),
                          -12.0f);
}

void runsTwoInstancesWithTheirOwnKits (CheckSession& session, Problems& problems)
{
    const auto first = instanceFor (session, firstKit);
    const auto second = instanceFor (session, secondKit);
    const auto firstExpected = referenceHit (session, firstKit);
    compareWithReference (problems,
                          "erste Instanz",
                          render (*first, snareHit(), checkBlockSize),
                          firstExpected);
    compareWithReference (problems,
                          "zweite Instanz",
                          render (*second, snareHit(), checkBlockSize),
                          referenceHit (session, secondKit));
    compareWithReference (problems,
                          "erste Instanz danach",
                          render (*first, snareHit(), checkBlockSize),
                          firstExpected);
}

void opensAndClosesTheEditor (CheckSession& session, Problems& problems)
{
    const auto instance = instanceFor (session, firstKit);
    checkEditor (*instance, problems);
}

const Check checks[] = {
    { "Beschreibung", nullptr, describesTheInstrument },
    { "Beschreibung für LV2-Hosts", "lv2", describesUnitsAndPresetsForLv2Hosts },
    { "Busse", nullptr, hasTheInstrumentsBuses },
    { "Parameter", nullptr, showsTheParameters },
    { "Stille ohne Noten", nullptr, staysSilentWithoutNotes },
    { "Note wie im Prozessor", nullptr, playsANoteLikeTheProcessor },
    { "Blockgrößen", nullptr, playsEveryBlockSize },
    { "Abtastrate wechselt beim Laden", nullptr, followsARateChangeWhileItsKitLoads },
    { "Parameter beim Spielen", nullptr, followsParametersWhilePlaying },
    { "Zustand in neuer Instanz", nullptr, restoresItsStateInAFreshInstance },
    { "Zwei Instanzen, eigene Kits", nullptr, runsTwoInstancesWithTheirOwnKits },
    { "Editor", nullptr, opensAndClosesTheEditor },
};

Problems run (const std::function<void (Problems&)>& check)
{
    Problems problems;
    try
    {
        check (problems);
    }
    catch (const std::exception& error)
    {
        problems.add (error.what());
    }
    return problems;
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> instanceFor (CheckSession& session, const CheckKit& kit)
{
    juce::String error;
    auto instance = session.newInstance (kit, error);
    if (instance == nullptr)
        throw std::runtime_error (error.toStdString());
    return instance;
}

void expectDescription (CheckSession& session, const juce::String& name, Problems& problems)
{
    const auto& found = session.loader.descriptions;
    expect (problems, found.size() == 1, juce::String (found.size()) + " Plug-ins beschrieben statt einem");
    if (found.isEmpty())
        return;
    const auto& description = *found[0];
    expectEqual (problems, "Name", description.name, name);
    expectEqual (problems, "Hersteller", description.manufacturerName, "Orvo Zuze");
    expect (problems, description.isInstrument, "kein Instrument");
    expect (problems,
            description.category.contains (session.loader.kind.category),
            "Kategorie \"" + description.category + "\" ohne \"" + session.loader.kind.category + "\"");
}

void showsTheParameters (CheckSession& session, Problems& problems)
{
    const auto instance = instanceFor (session, firstKit);
    const auto hosted = ownParameters (*instance);
    const auto& own = session.reference (firstKit).getParameters();
    expectEqual (problems, "Zahl der Parameter", juce::String (hosted.size()), juce::String (own.size()));
    if (session.loader.kind.keepsParameterOrder)
        expectEqual (problems, "Reihenfolge", namesOf (hosted), namesOf (own));
    for (auto* parameter : own)
    {
        const auto* match = findParameter (*instance, parameter->getName (1024));
        if (match == nullptr)
            problems.add ("Parameter \"" + parameter->getName (1024) + "\" fehlt");
        else
            compareParameter (problems, *match, *parameter, session.loader.kind.showsOwnTexts);
    }
}

void describesUnitsAndPresetsForLv2Hosts (CheckSession& session, Problems& problems)
{
    const auto& loader = session.loader;
    if (loader.descriptions.isEmpty())
        throw std::runtime_error ("kein Plug-in im Bundle");
    const auto extras = readLv2Extras (loader.bundle, loader.descriptions[0]->fileOrIdentifier);
    for (const auto& label : extras.presetLabels)
        expect (problems, label.trim().isNotEmpty(), "eine Voreinstellung ohne Namen");
    for (auto* parameter : session.reference (firstKit).getParameters())
    {
        const auto name = parameter->getName (1024);
        const auto found = extras.parameterUnits.find (name);
        if (found == extras.parameterUnits.end())
            problems.add ("Parameter \"" + name + "\" nicht beschrieben");
        else
            expectEqual (problems, "Einheit von " + name, found->second, unitShownBy (*parameter));
    }
}

bool reportCheck (CheckSession& session, const char* name, const std::function<void (Problems&)>& check)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto problems = run (check);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    std::cout << (problems.isEmpty() ? "OK     " : "FEHLER ") << session.loader.kind.name << " " << name
              << " (" << juce::String (seconds, 1) << " s)";
    if (! problems.isEmpty())
        std::cout << ": " << problems.joinIntoString ("; ");
    std::cout << std::endl;
    return problems.isEmpty();
}

int runChecks (CheckSession& session)
{
    int failures = 0;
    for (const auto& check : checks)
    {
        if (check.onlyFor != nullptr && juce::String (check.onlyFor) != session.loader.kind.name)
            continue;
        if (! reportCheck (session, check.name, [&] (Problems& problems) { check.run (session, problems); }))
            ++failures;
    }
    return failures;
}
} // namespace plugincheck

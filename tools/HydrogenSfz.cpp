#include "HydrogenSfz.h"
#include "kits/DrumVocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace gm = drums::gm;

namespace hydrogensfz
{
namespace
{
constexpr int hiHatGroup = 1;
constexpr int muteGroupBase = 10;
constexpr double chokeReleaseSeconds = 0.05;

struct Choke
{
    int group = 0;
    int offBy = 0;
};

/** Cymbals and the notes that stop them; each pair has its own exclusive group. */
struct CymbalStop
{
    int cymbal;
    int stop;
    int group;
};
constexpr CymbalStop cymbalStops[] = { { gm::crash1, gm::crash1Choke, 2 },
                                       { gm::crash2, gm::crash2Choke, 3 },
                                       { gm::ride, gm::rideChoke, 4 },
                                       { gm::china, gm::chinaChoke, 5 } };

bool isOpenHiHat (int note) { return note == gm::hiHatOpen || note == gm::hiHatHalfOpen; }

bool isClosedHiHat (int note) { return note == gm::hiHatClosed || note == gm::hiHatPedal; }

Choke chokeFor (int note, const hydrogen::Instrument& instrument, const std::vector<std::vector<int>>& notes)
{
    if (isOpenHiHat (note))
        return { hiHatGroup, hiHatGroup };
    if (isClosedHiHat (note))
        return { hiHatGroup, 0 };
    const auto kitPlays = [&] (int n)
    {
        return std::any_of (notes.begin(),
                            notes.end(),
                            [n] (const auto& played)
                            { return std::find (played.begin(), played.end(), n) != played.end(); });
    };
    for (const auto& pair : cymbalStops)
    {
        if (note == pair.cymbal && kitPlays (pair.stop))
            return { 0, pair.group };
        if (note == pair.stop)
            return { pair.group, 0 };
    }
    if (instrument.muteGroup >= 0)
        return { muteGroupBase + instrument.muteGroup, muteGroupBase + instrument.muteGroup };
    return {};
}

juce::String decimal (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.4f", value);
    auto result = juce::String (text).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return result == "-0" ? "0" : result;
}

juce::String decibels (double gain) { return decimal (gain > 1.0e-5 ? 20.0 * std::log10 (gain) : -100.0); }

/** Labels run to the end of their line; comment marks and opcode syntax would cut them short. */
juce::String labelText (const juce::String& name)
{
    auto label = name.replace ("//", "/ /").replace ("/*", "/ *");
    for (const char c : { '=', '<', '>', '\r', '\n', '\t' })
        label = label.replaceCharacter (static_cast<juce::juce_wchar> (c), ' ');
    return label.trim();
}

juce::String pitchOpcodes (double semitones)
{
    const double whole = std::trunc (semitones);
    const double cents = std::round ((semitones - whole) * 100.0);
    juce::String text;
    if (whole != 0.0)
        text << " transpose=" << decimal (whole);
    if (cents != 0.0)
        text << " tune=" << decimal (cents);
    return text;
}

juce::String randomRange (size_t position, size_t count)
{
    if (count < 2)
        return {};
    const auto share = [count] (size_t i)
    { return decimal (static_cast<double> (i) / static_cast<double> (count)); };
    return " lorand=" + share (position) + " hirand=" + share (position + 1);
}

void writeComponent (juce::String& sfz,
                     const hydrogen::Component& component,
                     double instrumentGain,
                     const std::function<juce::String (const juce::File&)>& sampleName)
{
    for (const auto& slot : velocitySlots (component.layers))
        for (size_t i = 0; i < slot.layers.size(); ++i)
        {
            const auto& layer = component.layers[slot.layers[i]];
            sfz << "<region> sample=" << sampleName (layer.file) << " lovel=" << slot.loVel
                << " hivel=" << slot.hiVel << randomRange (i, slot.layers.size())
                << " volume=" << decibels (instrumentGain * component.gain * layer.gain)
                << pitchOpcodes (layer.pitch) << "\n";
        }
}

void writeInstrument (juce::String& sfz,
                      const hydrogen::Instrument& instrument,
                      int note,
                      const std::vector<std::vector<int>>& notes,
                      const std::function<juce::String (const juce::File&)>& sampleName)
{
    const auto choke = chokeFor (note, instrument, notes);
    sfz << "\n// " << labelText (instrument.name) << "\n<group> key=" << note;
    if (instrument.pan != 0.0)
        sfz << " pan=" << decimal (instrument.pan * 100.0);
    if (choke.group != 0)
        sfz << " group=" << choke.group;
    if (choke.offBy != 0)
        sfz << " off_by=" << choke.offBy << " ampeg_release=" << decimal (chokeReleaseSeconds);
    sfz << "\n";
    for (const auto& component : instrument.components)
        writeComponent (sfz, component, instrument.gain, sampleName);
}
} // namespace

std::vector<VelocitySlot> velocitySlots (const std::vector<hydrogen::Layer>& layers)
{
    std::vector<size_t> order (layers.size());
    std::iota (order.begin(), order.end(), size_t{ 0 });
    std::stable_sort (
        order.begin(),
        order.end(),
        [&] (size_t a, size_t b)
        { return std::tie (layers[a].min, layers[a].max) < std::tie (layers[b].min, layers[b].max); });

    std::vector<VelocitySlot> slots;
    for (const auto index : order)
    {
        const bool sameRange = ! slots.empty() && layers[slots.back().layers.front()].min == layers[index].min
            && layers[slots.back().layers.front()].max == layers[index].max;
        if (! sameRange && slots.size() < 127)
            slots.push_back ({});
        slots.back().layers.push_back (index);
    }

    const int count = static_cast<int> (slots.size());
    for (int k = 1; k < count; ++k)
    {
        const auto& below = layers[slots[static_cast<size_t> (k - 1)].layers.front()];
        const auto& above = layers[slots[static_cast<size_t> (k)].layers.front()];
        const int border = static_cast<int> (std::lround ((below.max + above.min) * 0.5 * 127.0));
        auto& slot = slots[static_cast<size_t> (k)];
        slot.loVel =
            juce::jlimit (slots[static_cast<size_t> (k - 1)].loVel + 1, 127 - (count - 1 - k), border);
    }
    for (int k = 0; k + 1 < count; ++k)
        slots[static_cast<size_t> (k)].hiVel = slots[static_cast<size_t> (k + 1)].loVel - 1;
    return slots;
}

juce::String kitText (const hydrogen::Kit& kit,
                      const std::vector<std::vector<int>>& notes,
                      const std::function<juce::String (const juce::File&)>& sampleName,
                      double levelDb)
{
    juce::String sfz;
    sfz << "// \"" << labelText (kit.name) << "\", imported from Hydrogen by trumbel-kit import-hydrogen\n"
        << "<control>\ndefault_path=samples/\n";
    std::vector<bool> labelled (128, false);
    for (size_t i = 0; i < kit.instruments.size(); ++i)
        for (const int note : notes[i])
            if (! labelled[static_cast<size_t> (note)])
            {
                sfz << "label_key" << note << "=" << labelText (kit.instruments[i].name) << "\n";
                labelled[static_cast<size_t> (note)] = true;
            }
    if (levelDb != 0.0)
        sfz << "<global> global_volume=" << decimal (levelDb) << "\n";
    for (size_t i = 0; i < kit.instruments.size(); ++i)
        for (const int note : notes[i])
            writeInstrument (sfz, kit.instruments[i], note, notes, sampleName);
    return sfz;
}
} // namespace hydrogensfz

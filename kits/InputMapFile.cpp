#include "kits/InputMapFile.h"

#include "kits/RegularFile.h"
#include "kits/ShallowJson.h"

#include <bitset>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace drums
{
namespace
{
/** A map lists a few dozen notes in a few kilobytes. */
constexpr size_t maxMapBytes = 64 * 1024;

/** Object, note list, entry and pedal: anything deeper is no map. JUCE's JSON reader
    recurses once per bracket, so a deep nesting would use up the stack. */
constexpr int maxMapNesting = 4;

constexpr int highestValue = 127;

/** A whole number from 0 to 127, or nothing. */
std::optional<int> midiValue (const juce::var& value)
{
    if (! value.isInt() && ! value.isInt64())
        return std::nullopt;
    const auto number = static_cast<juce::int64> (value);
    if (number < 0 || number > highestValue)
        return std::nullopt;
    return static_cast<int> (number);
}

juce::String notAMidiValue (const juce::String& what, const juce::var& value)
{
    return what + " muss eine ganze Zahl von 0 bis 127 sein, nicht " + juce::JSON::toString (value, true)
        + ".";
}

/** Fills the note table from the list of entries {"in": note, "out": note}; an error text or
    nothing. */
juce::String readNotes (const juce::var& notes, InputMapTable& table)
{
    if (notes.isVoid())
        return {};
    if (! notes.isArray())
        return "\"notes\" muss eine Liste von Eintraegen {\"in\": Note, \"out\": Note} sein.";
    std::bitset<InputMapTable::numNotes> listed;
    for (const auto& entry : *notes.getArray())
    {
        if (! entry.isObject())
            return "Jeder Eintrag in \"notes\" muss ein Objekt {\"in\": Note, \"out\": Note} sein.";
        const auto in = midiValue (entry["in"]);
        if (! in)
            return notAMidiValue ("\"in\"", entry["in"]);
        const auto out = midiValue (entry["out"]);
        if (! out)
            return notAMidiValue ("\"out\" der Note " + juce::String (*in), entry["out"]);
        if (listed[static_cast<size_t> (*in)])
            return "Die Note " + juce::String (*in) + " ist zweimal eingetragen.";
        listed.set (static_cast<size_t> (*in));
        table.notes[static_cast<size_t> (*in)] = static_cast<uint8_t> (*out);
    }
    return {};
}

/** {"closed": 0 or 127, "halfOpenFrom": travel, "closedFrom": travel}; an error text or nothing. */
juce::String readPedal (const juce::var& pedal, InputMapTable& table)
{
    if (pedal.isVoid())
        return {};
    if (! pedal.isObject())
        return "\"hiHatPedal\" muss ein Objekt sein.";
    const auto closed = midiValue (pedal["closed"]);
    if (! closed || (*closed != 0 && *closed != highestValue))
        return "\"closed\" des Pedals muss 0 oder 127 sein.";
    const auto halfOpen = midiValue (pedal["halfOpenFrom"]);
    if (! halfOpen)
        return notAMidiValue ("\"halfOpenFrom\"", pedal["halfOpenFrom"]);
    const auto closedFrom = midiValue (pedal["closedFrom"]);
    if (! closedFrom)
        return notAMidiValue ("\"closedFrom\"", pedal["closedFrom"]);
    if (*halfOpen > *closedFrom)
        return "\"halfOpenFrom\" darf nicht hinter \"closedFrom\" liegen.";
    table.pedal = true;
    table.pedalClosedAtZero = *closed == 0;
    table.halfOpenFrom = *halfOpen;
    table.closedFrom = *closedFrom;
    return {};
}

/** Aftertouch from 1 to 127 chokes, 0 never; without a value from 64 on. */
juce::String readChoke (const juce::var& chokeFrom, InputMapTable& table)
{
    constexpr int defaultChokeFrom = 64;
    if (chokeFrom.isVoid())
    {
        table.chokeFrom = defaultChokeFrom;
        return {};
    }
    const auto value = midiValue (chokeFrom);
    if (! value)
        return notAMidiValue ("\"chokeFrom\"", chokeFrom);
    table.chokeFrom = *value;
    return {};
}

juce::String fileProblemText (FileProblem problem, const juce::File& file)
{
    switch (problem)
    {
        case FileProblem::none:
            break;
        case FileProblem::missing:
            return "Die Map-Datei fehlt.";
        case FileProblem::notRegular:
            return "Die Map-Datei ist keine gewoehnliche Datei.";
        case FileProblem::tooLarge:
            return "Die Map-Datei ist groesser als 64 KiB.";
        case FileProblem::changedWhileRead:
            return "Die Map-Datei hat sich beim Lesen geaendert.";
        case FileProblem::unreadable:
            // A link that leads back to itself fails to open like this.
            if (::access (file.getFullPathName().toRawUTF8(), F_OK) != 0 && errno == ELOOP)
                return "Die Map-Datei verweist auf sich selbst.";
            return "Die Map-Datei ist nicht lesbar.";
    }
    return {};
}
} // namespace

InputMapTable::InputMapTable()
{
    for (size_t n = 0; n < notes.size(); ++n)
        notes[n] = static_cast<uint8_t> (n);
}

InputMap parseInputMap (const juce::String& json)
{
    InputMap map;
    if (! isShallowJson (json, maxMapNesting))
    {
        map.problem = "Die Map-Datei ist zu tief verschachtelt.";
        return map;
    }
    const auto root = juce::JSON::parse (json);
    if (! root.isObject() || root.isArray()) // JUCE's arrays count as objects too
    {
        map.problem = "Die Map-Datei enthaelt kein JSON-Objekt.";
        return map;
    }
    map.name = root["name"].isString() ? root["name"].toString().trim() : juce::String();
    map.source = root["source"].isString() ? root["source"].toString() : juce::String();
    for (const auto& problem : { readNotes (root["notes"], map.table),
                                 readPedal (root["hiHatPedal"], map.table),
                                 readChoke (root["chokeFrom"], map.table) })
    {
        if (problem.isNotEmpty())
        {
            map.problem = problem;
            break;
        }
    }
    return map;
}

InputMap readInputMapFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    const auto problem = readRegularFile (file, maxMapBytes, bytes);
    InputMap map;
    if (problem == FileProblem::none)
        map = parseInputMap (
            juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize())));
    else
        map.problem = fileProblemText (problem, file);
    map.file = file;
    if (map.name.isEmpty())
        map.name = file.getFileNameWithoutExtension();
    return map;
}
} // namespace drums

// trumbel-kit: shows a kit author what the loader makes of an SFZ kit.

#include "CommandLine.h"
#include "DemoKit.h"
#include "HydrogenImport.h"
#include "RegularFile.h"
#include "kits/KitLoader.h"
#include "kits/RegionFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace
{
const char* const usage =
    "Aufruf:\n"
    "  trumbel-kit info [--no-samples] KIT\n"
    "                                Kit laden und als JSON beschreiben\n"
    "                                (KIT: eine .sfz-Datei oder ein Ordner mit kit.sfz);\n"
    "                                --no-samples: ohne ein Sample zu lesen, nur Zuordnung\n"
    "                                und Opcodes, und welche Sample-Dateien da sind\n"
    "  trumbel-kit preprocess DATEI  Text nach Kommentaren, #include und #define\n"
    "  trumbel-kit demo ORDNER       das kleine synthetische Kit in ORDNER schreiben\n"
    "  trumbel-kit import-hydrogen QUELLE ZIEL [--id ID] [--name NAME] [--finish FINISH]\n"
    "                                [--map ZUORDNUNG.json]\n"
    "                                ein Hydrogen-Kit (Ordner mit drumkit.xml) als Kit-Ordner ZIEL\n"
    "  trumbel-kit --help | -h | --version\n"
    "  --name=WERT gilt wie --name WERT\n";

/** Shortest text that reads back to the same float; JSON has no infinity, 1e999 reads as one. */
std::string floatText (float value)
{
    if (std::isinf (value))
        return value > 0 ? "1e999" : "-1e999";
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", static_cast<double> (value));
    return text;
}

std::string doubleText (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

std::string quoted (const juce::String& text)
{
    return "\"" + juce::JSON::escapeString (text).toStdString() + "\"";
}

std::string jsonValue (float value) { return floatText (value); }
std::string jsonValue (bool value) { return value ? "true" : "false"; }
std::string jsonValue (int64_t value) { return std::to_string (value); }
std::string jsonValue (int32_t value) { return std::to_string (value); }

// In the order of the enumerations.
const char* const offModeNames[] = { "standard", "fast", "normal", "time" };
const char* const modulationTargetNames[] = { "pan", "volume", "amplitude", "pitch" };

std::string jsonValue (drums::OffMode mode)
{
    return "\"" + std::string (offModeNames[static_cast<size_t> (mode)]) + "\"";
}

std::string jsonValue (drums::ModulationTarget target)
{
    return "\"" + std::string (modulationTargetNames[static_cast<size_t> (target)]) + "\"";
}

/** The entries first to first + count of the kit's table, each written by the function. */
template <typename Entry, typename Write>
void writeEntries (std::ostream& out,
                   const std::vector<Entry>& table,
                   int32_t first,
                   int32_t count,
                   Write write)
{
    out << "[";
    for (int32_t i = 0; i < count; ++i)
    {
        out << (i == 0 ? "" : ", ");
        write (table[static_cast<size_t> (first + i)]);
    }
    out << "]";
}

void writeRegion (std::ostream& out, const drums::Kit& kit, const drums::Region& r)
{
    const char* separator = "{";
    for (const auto& field : drums::regionFields)
    {
        out << separator << "\"" << field.name << "\": ";
        std::visit ([&] (const auto& slot) { out << jsonValue (r.*slot.member); }, field.slot);
        separator = ", ";
    }
    out << ", \"sampleIndex\": " << r.sampleIndex << ", \"silence\": " << jsonValue (r.silence)
        << ", \"onRelease\": " << jsonValue (r.onRelease) << ", \"velocityCurve\": " << r.velocityCurve;
    out << ", \"conditions\": ";
    writeEntries (out,
                  kit.controllerRanges,
                  r.firstCondition,
                  r.numConditions,
                  [&] (const drums::ControllerRange& c)
                  {
                      out << "{\"controller\": " << c.controller << ", \"lo\": " << floatText (c.lo)
                          << ", \"hi\": " << floatText (c.hi) << "}";
                  });
    out << ", \"modulations\": ";
    writeEntries (out,
                  kit.controllerModulations,
                  r.firstModulation,
                  r.numModulations,
                  [&] (const drums::ControllerModulation& m)
                  {
                      out << "{\"controller\": " << m.controller << ", \"target\": " << jsonValue (m.target)
                          << ", \"depth\": " << floatText (m.depth) << "}";
                  });
    out << "}";
}

/** A JSON object from note number to the region indices of every note that has any. */
void writeNoteLists (std::ostream& out, const std::array<std::vector<int>, 128>& lists)
{
    out << "{";
    const char* separator = "\n    ";
    for (size_t note = 0; note < lists.size(); ++note)
    {
        if (lists[note].empty())
            continue;
        out << separator << "\"" << note << "\": [";
        for (size_t i = 0; i < lists[note].size(); ++i)
            out << (i == 0 ? "" : ", ") << lists[note][i];
        out << "]";
        separator = ",\n    ";
    }
    out << "\n  }";
}

void writeControls (std::ostream& out, const drums::Kit& kit)
{
    out << ",\n  \"velocityCurves\": [";
    for (size_t c = 0; c < kit.velocityCurves.size(); ++c)
    {
        out << (c == 0 ? "\n    [" : ",\n    [");
        for (size_t v = 0; v < kit.velocityCurves[c].size(); ++v)
            out << (v == 0 ? "" : ", ") << floatText (kit.velocityCurves[c][v]);
        out << "]";
    }
    out << "\n  ],\n  \"controllerDefaults\": {";
    const char* separator = "";
    for (size_t controller = 0; controller < kit.controllerDefaults.size(); ++controller)
        if (kit.controllerDefaults[controller] != 0.0f)
        {
            out << separator << "\"" << controller
                << "\": " << floatText (kit.controllerDefaults[controller]);
            separator = ", ";
        }
    out << "},\n  \"keyswitches\": [";
    separator = "";
    for (size_t key = 0; key < kit.keyswitches.size(); ++key)
        if (kit.keyswitches[key])
        {
            out << separator << key;
            separator = ", ";
        }
    out << "],\n  \"defaultKeyswitch\": " << kit.defaultKeyswitch << ",\n  \"ignoredOpcodes\": [";
    for (size_t i = 0; i < kit.ignoredOpcodes.size(); ++i)
        out << (i == 0 ? "\n    " : ",\n    ") << "{\"opcode\": " << quoted (kit.ignoredOpcodes[i].first)
            << ", \"count\": " << kit.ignoredOpcodes[i].second << "}";
    out << "\n  ]";
}

/** The decoded samples, each as an object. */
std::vector<std::string> decodedSamples (const drums::Kit& kit)
{
    std::vector<std::string> samples;
    for (const auto& sample : kit.samples)
        samples.push_back ("{\"frames\": "
                           + std::to_string (sample->buffer.getNumSamples() - drums::Sample::silentTailFrames)
                           + ", \"channels\": " + std::to_string (sample->buffer.getNumChannels())
                           + ", \"sampleRate\": " + doubleText (sample->sampleRate) + "}");
    return samples;
}

/** The samples that the kit names, unread: each path relative to the kit's folder and
    whether a file is there. Counts those that are not. */
std::vector<std::string>
    namedSamples (const juce::StringArray& paths, const juce::File& kitFolder, int& missing)
{
    std::vector<std::string> samples;
    for (const auto& path : paths)
    {
        const bool exists = drums::isRegularFile (kitFolder.getChildFile (path));
        missing += exists ? 0 : 1;
        samples.push_back ("{\"file\": " + quoted (path) + ", \"exists\": " + jsonValue (exists) + "}");
    }
    return samples;
}

/** The kit, with its samples as the objects given and the count of those missing. */
void writeKit (std::ostream& out,
               const drums::Kit& kit,
               const std::vector<std::string>& samples,
               int missingSamples)
{
    out << "{\n  \"regions\": [";
    for (size_t i = 0; i < kit.regions.size(); ++i)
    {
        out << (i == 0 ? "\n    " : ",\n    ");
        writeRegion (out, kit, kit.regions[i]);
    }
    out << "\n  ],\n  \"samples\": [";
    for (size_t i = 0; i < samples.size(); ++i)
        out << (i == 0 ? "\n    " : ",\n    ") << samples[i];
    out << "\n  ],\n  \"noteRegions\": ";
    writeNoteLists (out, kit.noteRegions);
    out << ",\n  \"releaseRegions\": ";
    writeNoteLists (out, kit.releaseRegions);
    out << ",\n  \"noteLabels\": {";
    const char* separator = "\n    ";
    for (size_t note = 0; note < kit.noteLabels.size(); ++note)
    {
        if (kit.noteLabels[note].isEmpty())
            continue;
        out << separator << "\"" << note << "\": " << quoted (kit.noteLabels[note]);
        separator = ",\n    ";
    }
    out << "\n  }";
    writeControls (out, kit);
    out << ",\n  \"missingSamples\": " << missingSamples << "\n}\n";
}

juce::File argumentFile (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

/** The kit's mapping and opcodes, with the samples' paths but not their audio. */
int infoWithoutSamples (const drums::KitInfo& kitInfo)
{
    juce::String error;
    juce::StringArray paths;
    const auto kit = drums::loadKitWithoutSamples (kitInfo, error, paths);
    if (kit == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }
    int missing = 0;
    const auto samples = namedSamples (paths, kitInfo.sfzFile.getParentDirectory(), missing);
    writeKit (std::cout, *kit, samples, missing);
    return 0;
}

int info (const juce::String& argument, bool withSamples)
{
    auto file = argumentFile (argument);
    if (file.isDirectory())
        file = file.getChildFile ("kit.sfz");

    // A FIFO or a device would hold the loader up for good.
    if (file.exists() && ! drums::isRegularFile (file))
    {
        std::cerr << "SFZ-Datei ist keine gewöhnliche Datei: " << file.getFullPathName() << "\n";
        return 1;
    }
    drums::KitInfo kitInfo;
    kitInfo.sfzFile = file;
    if (! withSamples)
        return infoWithoutSamples (kitInfo);
    juce::String error;
    const auto kit = drums::loadKit (kitInfo, error, {});
    if (kit == nullptr)
    {
        std::cerr << error << "\n";
        // When the text reads well, the samples failed: the kit's mapping can still be seen.
        juce::StringArray paths;
        if (drums::loadKitWithoutSamples (kitInfo, error, paths) != nullptr)
            std::cerr << "Das Kit ohne seine Samples zeigt: trumbel-kit info --no-samples " << argument
                      << "\n";
        return 1;
    }
    writeKit (std::cout, *kit, decodedSamples (*kit), kit->missingSamples);
    return 0;
}

int preprocess (const juce::String& argument)
{
    const auto file = argumentFile (argument);
    if (! drums::isRegularFile (file))
    {
        std::cerr << "Datei nicht gefunden oder keine gewöhnliche Datei: " << file.getFullPathName() << "\n";
        return 1;
    }
    drums::LoadBudget budget;
    std::cout << drums::preprocessSfz (file, budget);
    if (budget.exhausted())
    {
        std::cerr << "Der Text ist hier abgeschnitten: die SFZ-Datei ist zu gross oder zu verschachtelt, um "
                     "sie zu laden.\n";
        return 1;
    }
    return 0;
}

int demo (const juce::String& argument)
{
    juce::String error;
    if (! writeDemoKit (argumentFile (argument), error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}

/** Reads the options from the first on; false after complaining about a wrong one. */
bool readImportOptions (const juce::StringArray& args, int first, HydrogenImportOptions& options)
{
    for (int i = first; i < args.size(); ++i)
    {
        auto [name, value] = commandline::split (args[i]);
        if (! value && ++i < args.size())
            value = args[i];
        if (! value)
        {
            std::cerr << "Zu " << name << " fehlt der Wert.\n" << usage;
            return false;
        }
        if (name == "--id")
            options.id = *value;
        else if (name == "--name")
            options.name = *value;
        else if (name == "--finish")
            options.finish = *value;
        else if (name == "--map")
            options.mapFile = argumentFile (*value);
        else
        {
            std::cerr << "Unbekannte Angabe: " << name << "\n" << usage;
            return false;
        }
    }
    return true;
}

int importHydrogen (const juce::StringArray& args)
{
    HydrogenImportOptions options;
    options.source = argumentFile (args[0]);
    options.destination = argumentFile (args[1]);
    if (! readImportOptions (args, 2, options))
        return 2;

    juce::String error;
    juce::StringArray notes;
    const bool imported = importHydrogenKit (options, error, notes);
    for (const auto& note : notes)
        std::cerr << note << "\n";
    if (! imported)
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (std::any_of (args.begin(), args.end(), commandline::asksForHelp))
    {
        std::cout << usage;
        return 0;
    }
    if (std::any_of (args.begin(), args.end(), commandline::asksForVersion))
    {
        std::cout << commandline::versionLine ("trumbel-kit") << "\n";
        return 0;
    }
    const auto command = args[0];
    args.remove (0);
    if (command == "import-hydrogen" && args.size() >= 2)
        return importHydrogen (args);
    if (command == "info")
    {
        const bool withSamples = ! args.contains ("--no-samples");
        args.removeString ("--no-samples");
        if (args.size() == 1)
            return info (args[0], withSamples);
    }
    if (args.size() == 1 && command == "preprocess")
        return preprocess (args[0]);
    if (args.size() == 1 && command == "demo")
        return demo (args[0]);
    std::cerr << usage;
    return 2;
}

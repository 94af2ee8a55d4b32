#include "kits/KitLoader.h"

#include "kits/ControllerOpcodes.h"
#include "kits/IgnoredOpcodes.h"
#include "kits/RegionFields.h"
#include "kits/SampleDecoder.h"
#include "kits/StartPrefetch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwctype>
#include <map>
#include <string>
#include <string_view>

namespace drums
{
namespace
{
/** C's atoi without its undefined overflow: the value saturates at the int range. */
int leadingInteger (const juce::String& text)
{
    auto c = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+')
        ++c;
    int64_t value = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        value = std::min<int64_t> (value * 10 + (*c - '0'), int64_t{ INT_MAX } + 1);
    return static_cast<int> (std::clamp<int64_t> (negative ? -value : value, INT_MIN, INT_MAX));
}

//==============================================================================
struct Mark
{
    size_t nameStart;
    size_t valueStart;
    juce::String name;
};

bool isOpcodeNameCharacter (char32_t c) { return std::iswalnum (static_cast<wint_t> (c)) != 0 || c == U'_'; }

bool isSpace (char32_t c) { return std::iswspace (static_cast<wint_t> (c)) != 0; }

juce::String fromCodePoints (const std::u32string& text, size_t start, size_t end)
{
    static_assert (sizeof (juce::juce_wchar) == sizeof (char32_t));
    const auto* data = reinterpret_cast<const juce::juce_wchar*> (text.data());
    return juce::String (juce::CharPointer_UTF32 (data + start), juce::CharPointer_UTF32 (data + end));
}

std::u32string toCodePoints (const juce::String& text)
{
    std::u32string codePoints;
    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
        codePoints += static_cast<char32_t> (*c);
    return codePoints;
}

/** Reads the name=value pairs of one header body into the table. */
void parseOpcodes (const juce::String& bodyText, OpcodeTable& table)
{
    const auto body = toCodePoints (bodyText);
    const size_t n = body.size();
    std::vector<Mark> marks;
    for (size_t i = 0; i < n; ++i)
    {
        if (i > 0 && ! isSpace (body[i - 1]))
            continue;
        size_t j = i;
        while (j < n && isOpcodeNameCharacter (body[j]))
            ++j;
        if (j < n && j > i && body[j] == U'=')
        {
            marks.push_back ({ i, j + 1, fromCodePoints (body, i, j).toLowerCase() });
            i = j; // the loop's step moves on to j + 1
        }
    }
    for (size_t m = 0; m < marks.size(); ++m)
    {
        const size_t end = m + 1 < marks.size() ? marks[m + 1].nameStart : n;
        table[marks[m].name] = fromCodePoints (body, marks[m].valueStart, end).trim();
    }
}

juce::String text (const OpcodeTable& table, const char* name)
{
    const auto found = table.find (name);
    return found == table.end() ? juce::String() : found->second;
}

//==============================================================================
/** Merges the levels in force into one table per region, later levels winning. */
class HeaderScan
{
public:
    explicit HeaderScan (LoadBudget& workBudget) : budget (workBudget) {}

    SfzTables run (const juce::String& preprocessed)
    {
        const auto utf8 = preprocessed.toStdString(); // '<' and '>' are ASCII, so byte positions do
        size_t p = 0;
        while (p < utf8.size() && ! budget.exhausted())
        {
            const auto open = utf8.find ('<', p);
            const auto close = open == std::string::npos ? open : utf8.find ('>', open);
            const bool headerFollows = close != std::string::npos;
            const auto bodyEnd = headerFollows ? open : utf8.size();
            if (level != none)
                parseOpcodes (juce::String::fromUTF8 (utf8.data() + p, static_cast<int> (bodyEnd - p)),
                              tables[level]);
            if (! headerFollows)
                break;
            flush();
            enter (juce::String::fromUTF8 (utf8.data() + open + 1, static_cast<int> (close - open - 1))
                       .trim()
                       .toLowerCase());
            p = close + 1;
        }
        flush();
        result.control = tables[control];
        return std::move (result);
    }

private:
    enum Level
    {
        none,
        control,
        global,
        master,
        group,
        region
    };

    // A merged opcode costs a table node besides its text; the weight keeps a few hundred
    // opcodes copied into a few hundred thousand regions from taking gigabytes.
    static constexpr int64_t unitsPerMergedOpcode = 128;

    LoadBudget& budget;
    OpcodeTable tables[region + 1];
    Level level = none;
    SfzTables result;

    void flush()
    {
        if (level == region)
        {
            const auto opcodes =
                tables[global].size() + tables[master].size() + tables[group].size() + tables[region].size();
            if (! budget.spend (static_cast<int64_t> (opcodes) * unitsPerMergedOpcode))
                return;
            auto merged = tables[global];
            for (const auto inherited : { master, group, region })
                for (const auto& [name, value] : tables[inherited])
                    merged[name] = value;
            result.regions.push_back (std::move (merged));
            result.defaultPaths.push_back (
                text (tables[control], "default_path").replaceCharacter ('\\', '/'));
        }
        tables[region].clear();
    }

    void enter (const juce::String& header)
    {
        const std::pair<const char*, Level> headers[] = {
            { "control", control }, { "global", global }, { "master", master },
            { "group", group },     { "region", region },
        };
        level = none;
        for (const auto& [name, headerLevel] : headers)
            if (header == name)
                level = headerLevel;
        // A header clears the levels below it, down to but not including the regions.
        if (level == global || level == master || level == group)
            for (int cleared = level; cleared <= group; ++cleared)
                tables[static_cast<size_t> (cleared)].clear();
    }
};

/** The volumes of the headers above a region add to its own, and the sum is clamped as the
    region's volume alone is. */
void addHeaderVolumes (const OpcodeTable& opcodes, Region& region)
{
    float added = 0.0f;
    bool given = false;
    for (const auto* name : { "global_volume", "master_volume", "group_volume" })
        if (const auto value = text (opcodes, name); value.isNotEmpty())
        {
            added += parseSfzNumber (value);
            given = true;
        }
    if (! given)
        return;
    const auto own = text (opcodes, "volume");
    const auto sum = (own.isEmpty() ? 0.0f : parseSfzNumber (own)) + added;
    region.volumeDb = std::isnan (sum) ? 0.0f : sum; // infinitely loud and quiet cancel out
    for (const auto& field : regionFields)
        if (std::string_view (field.opcode) == "volume")
            readRegionField (field, {}, region);
}

bool isReleaseTrigger (const juce::String& trigger)
{
    return trigger.equalsIgnoreCase ("release") || trigger.equalsIgnoreCase ("release_key");
}

bool isSilence (const juce::String& sample) { return sample.equalsIgnoreCase ("*silence"); }

Region regionFrom (const OpcodeTable& opcodes)
{
    Region region;
    // key= stands for a one-note range played at its own pitch; lokey, hikey, pitch_keycenter
    // and pitch_keytrack still win over it. Without it the pitch centre is the lowest key as
    // written, before the range is clamped.
    const int key = parseSfzNote (text (opcodes, "key"), -1);
    if (key >= 0)
    {
        region.loKey = region.hiKey = region.keyCenter = key;
        region.keyTrack = 0.0f;
    }
    else
        region.keyCenter = parseSfzNote (text (opcodes, "lokey"), region.loKey);

    for (const auto& field : regionFields)
        readRegionField (field, text (opcodes, field.opcode), region);
    region.hiKey = std::max (region.hiKey, region.loKey);
    region.onRelease = isReleaseTrigger (text (opcodes, "trigger"));
    addHeaderVolumes (opcodes, region);
    return region;
}

/** With as many decimals as it takes to tell the two sizes apart: a kit a few bytes over
    must not read as needing no more than it is allowed. A single byte shows at the tenth
    decimal of gigabytes. */
juce::String overBudgetError (int64_t needed, int64_t allowed)
{
    int decimals = 1;
    while (decimals < 10 && memorySizeText (needed, decimals) == memorySizeText (allowed, decimals))
        ++decimals;
    return "Die Samples des Kits braeuchten " + memorySizeText (needed, decimals)
        + " Arbeitsspeicher, erlaubt sind " + memorySizeText (allowed, decimals) + ".";
}

void readLabels (const OpcodeTable& controls, Kit& kit)
{
    for (const auto& [name, value] : controls)
    {
        if (! name.startsWith ("label_key"))
            continue;
        const int labelled = leadingInteger (name.substring (9));
        if (labelled >= 0 && labelled <= 127)
            kit.noteLabels[static_cast<size_t> (labelled)] = value;
    }
}
} // namespace

//==============================================================================
SfzTables parseSfz (const juce::String& text, LoadBudget& budget) { return HeaderScan (budget).run (text); }

juce::String sampleText (const OpcodeTable& region)
{
    return text (region, "sample").replaceCharacter ('\\', '/');
}

bool namesSampleFile (const juce::String& sample)
{
    return sample.isNotEmpty() && ! sample.startsWithChar ('*');
}

juce::String samplePath (const SfzTables& tables, size_t region)
{
    return tables.defaultPaths[region] + sampleText (tables.regions[region]);
}

SfzTables parseSfz (const juce::String& text)
{
    LoadBudget budget;
    return parseSfz (text, budget);
}

int parseSfzNote (const juce::String& text, int fallback)
{
    const auto name = text.trim().toLowerCase();
    if (name.isEmpty())
        return fallback;
    if (name.containsOnly ("-0123456789"))
        return leadingInteger (name);

    const int pitchClasses[] = { 9, 11, 0, 2, 4, 5, 7 }; // a to g
    const auto letter = name[0];
    if (letter < 'a' || letter > 'g')
        return fallback;
    int64_t pitch = pitchClasses[static_cast<size_t> (letter - 'a')];
    int octaveStart = 1;
    if (name[1] == '#' || name[1] == 'b')
    {
        pitch += name[1] == '#' ? 1 : -1;
        octaveStart = 2;
    }
    const int64_t octave = leadingInteger (name.substring (octaveStart));
    return static_cast<int> (std::clamp<int64_t> (12 * octave + 12 + pitch, INT_MIN, INT_MAX));
}

namespace
{
/** The index in the kit of the sample at a path relative to the kit's folder, or -1 when
    it cannot be had; asked once for each path. */
using SampleLookup = std::function<int (const juce::String& path)>;

/** What a kit's text says before any sample is looked at. */
struct KitText
{
    SfzTables tables;
    std::vector<Region> regions; // one for each of the tables' regions
};

/** Reads the kit's text into the kit (labels, ignored opcodes) and the regions' settings;
    false, with the error, when the text cannot be read. */
bool readKitText (Kit& kit, KitText& text, LoadBudget& budget, juce::String& error)
{
    if (! kit.info.sfzFile.existsAsFile())
    {
        error = "SFZ-Datei nicht gefunden: " + kit.info.sfzFile.getFullPathName();
        return false;
    }
    text.tables = parseSfz (preprocessSfz (kit.info.sfzFile, budget), budget);
    // Before the regions are read, which costs about what counting their names does: a kit
    // whose names would take too long is refused here.
    kit.ignoredOpcodes = ignoredOpcodes (text.tables, budget);
    if (budget.exhausted())
    {
        error = budget.cancelled() ? "abgebrochen"
                                   : "Die SFZ-Datei ist zu gross oder zu verschachtelt, um sie zu laden.";
        return false;
    }
    readLabels (text.tables.control, kit);
    text.regions.reserve (text.tables.regions.size());
    for (const auto& table : text.tables.regions)
        text.regions.push_back (regionFrom (table));
    return true;
}

/** Puts every region whose sample the lookup finds, and every silence region, into the kit
    with its controls; false when cancelled. */
bool placeRegions (Kit& kit,
                   const KitText& text,
                   const SampleLookup& lookup,
                   const std::function<bool()>& cancelled)
{
    // By the path with its default path: one name may stand for files in several folders.
    std::map<juce::String, int> sampleCache;
    ControllerOpcodes controls (kit);
    controls.readHeaders (text.tables.control);
    for (size_t r = 0; r < text.tables.regions.size(); ++r)
    {
        if (cancelled && cancelled())
            return false;

        const auto& table = text.tables.regions[r];
        controls.readHeaders (table);
        const auto named = sampleText (table);
        const bool silence = isSilence (named);
        if (! silence && ! namesSampleFile (named))
            continue;

        int sampleIndex = -1;
        if (! silence)
        {
            const auto path = samplePath (text.tables, r);
            auto cached = sampleCache.find (path);
            if (cached == sampleCache.end())
                cached = sampleCache.emplace (path, lookup (path)).first;
            if (cached->second < 0)
                continue;
            sampleIndex = cached->second;
        }

        auto region = text.regions[r];
        region.sampleIndex = sampleIndex;
        region.silence = silence;
        controls.readRegion (table, region);
        kit.regions.push_back (region);
    }
    return true;
}

/** Builds the note tables; false, with the error, when the kit plays nothing. */
bool finishKit (Kit& kit, juce::String& error)
{
    buildNoteTables (kit);
    // Silence regions only stop other sounds; a kit of nothing else plays nothing.
    if (std::all_of (kit.regions.begin(), kit.regions.end(), [] (const Region& r) { return r.silence; }))
    {
        error = kit.missingSamples > 0 ? "Keines der Samples konnte gelesen werden."
                                       : "Die SFZ-Datei enthaelt keine Samples.";
        return false;
    }
    return true;
}

/** For a streaming load, which decodes only the starts of the samples: reads them ahead on
    threads of their own, from the first file the regions name on. */
std::unique_ptr<StartPrefetch>
    prefetchStarts (const KitText& text, const juce::File& sampleFolder, int preloadFrames)
{
    if (preloadFrames <= 0)
        return {};
    // A header, then the frames up to the preload beyond the region's start, at the widest.
    constexpr int64_t headerBytes = 4096;
    constexpr int64_t widestFrameBytes = 2 * sizeof (float);
    StartPrefetch::Starts files;
    std::map<std::string, size_t> known;
    for (size_t r = 0; r < text.tables.regions.size(); ++r)
    {
        if (! namesSampleFile (sampleText (text.tables.regions[r])))
            continue;
        const auto path =
            sampleFolder.getChildFile (samplePath (text.tables, r)).getFullPathName().toStdString();
        const auto start = std::clamp<int64_t> (text.regions[r].offset, 0, int64_t{ 1 } << 26);
        const int64_t bytes = headerBytes + (start + preloadFrames) * widestFrameBytes;
        const auto [entry, added] = known.emplace (path, files.size());
        if (added)
            files.emplace_back (path, bytes);
        else
            files[entry->second].second = std::max (files[entry->second].second, bytes);
    }
    return std::make_unique<StartPrefetch> (std::move (files));
}
} // namespace

std::unique_ptr<Kit> loadKit (const KitInfo& info,
                              juce::String& error,
                              const std::function<bool()>& cancelled,
                              int64_t sampleMemoryBudget,
                              int preloadFrames)
{
    auto kit = std::make_unique<Kit>();
    kit->info = info;
    LoadBudget budget (cancelled);
    KitText text;
    if (! readKitText (*kit, text, budget, error))
        return {};

    // The decoder must know all starts in a file before it decodes the file.
    const auto sampleFolder = info.sfzFile.getParentDirectory();
    const auto prefetch = prefetchStarts (text, sampleFolder, preloadFrames);
    SampleDecoder decoder (*kit, sampleMemoryBudget, preloadFrames);
    for (size_t r = 0; r < text.tables.regions.size(); ++r)
        if (namesSampleFile (sampleText (text.tables.regions[r])))
            decoder.requestStart (sampleFolder.getChildFile (samplePath (text.tables, r)),
                                  text.regions[r].offset);

    const auto decode = [&] (const juce::String& path)
    {
        const int index = decoder.decode (sampleFolder.getChildFile (path));
        if (index < 0)
            ++kit->missingSamples;
        return index;
    };
    if (! placeRegions (*kit, text, decode, cancelled))
    {
        error = "abgebrochen";
        return {};
    }
    if (decoder.overBudget())
    {
        error = overBudgetError (decoder.bytesClaimed(), decoder.bytesAllowed());
        return {};
    }
    if (! finishKit (*kit, error))
        return {};
    return kit;
}

std::unique_ptr<Kit>
    loadKitWithoutSamples (const KitInfo& info, juce::String& error, juce::StringArray& samplePaths)
{
    auto kit = std::make_unique<Kit>();
    kit->info = info;
    LoadBudget budget;
    KitText text;
    if (! readKitText (*kit, text, budget, error))
        return {};
    const auto list = [&samplePaths] (const juce::String& path)
    {
        samplePaths.add (path);
        return samplePaths.size() - 1;
    };
    placeRegions (*kit, text, list, {});
    if (! finishKit (*kit, error))
        return {};
    return kit;
}
} // namespace drums

#include "kits/KitLoader.h"

#include "kits/NumberText.h"
#include "kits/SampleDecoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwctype>
#include <limits>
#include <string>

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

/** Truncates toward zero, clamping first: a cast of an out-of-range value is undefined. */
template <typename Integer>
Integer truncateClamped (float value)
{
    constexpr auto lowest = static_cast<double> (std::numeric_limits<Integer>::lowest());
    // The largest double below the type's maximum plus one; exact for both int32 and int64.
    constexpr auto highest = static_cast<double> (std::numeric_limits<Integer>::max() / 2 + 1) * 2.0;
    const auto v = static_cast<double> (value);
    if (std::isnan (v))
        return 0;
    if (v <= lowest)
        return std::numeric_limits<Integer>::lowest();
    if (v >= highest)
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer> (v);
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

float number (const OpcodeTable& table, const char* name, float fallback)
{
    const auto value = text (table, name);
    if (value.isEmpty())
        return fallback;
    const auto bounded = drums::withBoundedExponents (value.toStdString());
    juce::CharPointer_UTF8 characters (bounded.c_str());
    const double parsed = juce::CharacterFunctions::readDoubleValue (characters);
    // "nan" reads as a number but means none; beyond the float range is infinite.
    if (std::isnan (parsed))
        return 0.0f;
    if (std::abs (parsed) > static_cast<double> (std::numeric_limits<float>::max()))
        return parsed > 0.0 ? std::numeric_limits<float>::infinity()
                            : -std::numeric_limits<float>::infinity();
    return static_cast<float> (parsed);
}

int32_t integer (const OpcodeTable& table, const char* name, int32_t fallback)
{
    return truncateClamped<int32_t> (number (table, name, static_cast<float> (fallback)));
}

int note (const OpcodeTable& table, const char* name, int fallback)
{
    return parseSfzNote (text (table, name), fallback);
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

Region regionFrom (const OpcodeTable& table)
{
    const int key = parseSfzNote (text (table, "key"), -1);
    const bool keyGiven = key >= 0;

    Region r;
    r.loKey = note (table, "lokey", keyGiven ? key : 0);
    r.hiKey = note (table, "hikey", keyGiven ? key : 127);
    r.keyCenter = note (table, "pitch_keycenter", keyGiven ? key : r.loKey);
    r.keyTrack = number (table, "pitch_keytrack", keyGiven ? 0.0f : 100.0f);
    r.loVel = integer (table, "lovel", 1);
    r.hiVel = integer (table, "hivel", 127);
    r.loRand = number (table, "lorand", 0.0f);
    r.hiRand = number (table, "hirand", 1.0f);
    r.seqLength = std::max (1, integer (table, "seq_length", 1));
    r.seqPosition = std::max (1, integer (table, "seq_position", 1));
    r.group = integer (table, "group", 0);
    r.offBy = integer (table, "off_by", 0);
    // Beyond this a level turns into infinity and then NaN in the voice's gain glide.
    r.volumeDb = std::clamp (number (table, "volume", 0.0f), -144.0f, 48.0f);
    r.pan = std::clamp (number (table, "pan", 0.0f), -100.0f, 100.0f);
    r.tuneCents = number (table, "tune", 0.0f);
    r.transpose = number (table, "transpose", 0.0f);
    r.velTrack = std::clamp (number (table, "amp_veltrack", 100.0f) / 100.0f, 0.0f, 1.0f);
    r.releaseSeconds = number (table, "ampeg_release", 0.0f);
    r.offset = truncateClamped<int64_t> (number (table, "offset", 0.0f));
    const auto trigger = text (table, "trigger");
    r.onAttack = trigger.isEmpty() || trigger.equalsIgnoreCase ("attack");

    r.loKey = std::clamp (r.loKey, 0, 127);
    r.hiKey = std::min (std::max (r.hiKey, r.loKey), 127);
    return r;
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

std::unique_ptr<Kit> loadKit (const KitInfo& info,
                              juce::String& error,
                              const std::function<bool()>& cancelled,
                              int64_t sampleMemoryBudget)
{
    if (! info.sfzFile.existsAsFile())
    {
        error = "SFZ-Datei nicht gefunden: " + info.sfzFile.getFullPathName();
        return {};
    }

    auto kit = std::make_unique<Kit>();
    kit->info = info;

    LoadBudget budget (cancelled);
    const auto tables = parseSfz (preprocessSfz (info.sfzFile, budget), budget);
    if (budget.exhausted())
    {
        error = budget.cancelled() ? "abgebrochen"
                                   : "Die SFZ-Datei ist zu gross oder zu verschachtelt, um sie zu laden.";
        return {};
    }
    readLabels (tables.control, *kit);
    const auto sampleFolder = info.sfzFile.getParentDirectory();

    SampleDecoder decoder (*kit, sampleMemoryBudget);
    for (size_t r = 0; r < tables.regions.size(); ++r)
        if (sampleText (tables.regions[r]).isNotEmpty())
            decoder.requestStart (sampleFolder.getChildFile (samplePath (tables, r)),
                                  regionFrom (tables.regions[r]).offset);

    // By the path with its default path: one name may stand for files in several folders.
    std::map<juce::String, int> sampleCache;
    for (size_t r = 0; r < tables.regions.size(); ++r)
    {
        if (cancelled && cancelled())
        {
            error = "abgebrochen";
            return {};
        }

        const auto& table = tables.regions[r];
        const auto named = sampleText (table);
        if (named.isEmpty() || named.startsWithChar ('*'))
            continue;

        const auto path = samplePath (tables, r);
        auto cached = sampleCache.find (path);
        if (cached == sampleCache.end())
        {
            const int index = decoder.decode (sampleFolder.getChildFile (path));
            if (index < 0)
                ++kit->missingSamples;
            cached = sampleCache.emplace (path, index).first;
        }
        if (cached->second < 0)
            continue;

        auto region = regionFrom (table);
        region.sampleIndex = cached->second;
        kit->regions.push_back (region);
    }

    if (decoder.overBudget())
    {
        error = "Die Samples des Kits braeuchten " + memorySizeText (decoder.bytesClaimed())
            + " Arbeitsspeicher, erlaubt sind " + memorySizeText (decoder.bytesAllowed()) + ".";
        return {};
    }
    buildNoteTables (*kit);

    if (kit->regions.empty())
    {
        error = kit->missingSamples > 0 ? "Keines der Samples konnte gelesen werden."
                                        : "Die SFZ-Datei enthaelt keine Samples.";
        return {};
    }
    return kit;
}
} // namespace drums

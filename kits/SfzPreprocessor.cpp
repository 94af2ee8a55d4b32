#include "kits/SfzPreprocessor.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace drums
{
namespace
{
constexpr int rawIncludeDepth = 5;

// Includes may nest, repeat and include themselves down to the raw depth, which grows the
// text geometrically; past this size the text is cut and the budget ends the work.
constexpr size_t maxPreprocessedBytes = 64 * 1024 * 1024;
constexpr int maxIncludes = 20000;

// Passing over a define that cannot occur in a line still costs a step of the loop.
constexpr int64_t unitsPerDefineSkipped = 4;

// Opening a file costs more than its bytes; thousands of includes of an empty or
// comment-only file must spend the budget too.
constexpr int64_t unitsPerFileOpened = 4096;

/** Defines in order of first definition, looked up without regard to case as the table's
    names compare; a hash keeps a kit of a hundred thousand defines linear. */
class DefineTable
{
public:
    void set (const juce::String& name, const juce::String& value)
    {
        const auto key = name.toLowerCase().toStdString();
        const auto found = indexByName.find (key);
        if (found != indexByName.end())
        {
            entries[found->second].second = value.toStdString();
            return;
        }
        indexByName.emplace (key, entries.size());
        entries.emplace_back (name.toStdString(), value.toStdString());
    }

    const std::vector<std::pair<std::string, std::string>>& inOrder() const { return entries; }

private:
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_map<std::string, size_t> indexByName;
};

/** What one kit's preprocessing shares across its files. */
struct PreprocessState
{
    PreprocessState (const juce::File& kitFile, LoadBudget& workBudget)
        : kitFolder (kitFile.getParentDirectory()), budget (workBudget)
    {
    }

    const juce::File kitFolder;
    LoadBudget& budget;

    // Defines hold from their line on, through every file included later, as other SFZ
    // players treat them; real kits define names in one file and use them in another.
    DefineTable defines;

    size_t bytesLeft = maxPreprocessedBytes;
    int includesLeft = maxIncludes;

    /** Takes the output bytes from both limits; false when they no longer fit. */
    bool spend (size_t bytes)
    {
        if (bytes > bytesLeft)
        {
            bytesLeft = 0;
            budget.exhaust();
            return false;
        }
        bytesLeft -= bytes;
        return budget.spend (static_cast<int64_t> (bytes));
    }
};

std::string withoutComments (const juce::String& text)
{
    // The markers are ASCII, so working on UTF-8 bytes never splits a character.
    const std::string in = text.toStdString();
    std::string out;
    out.reserve (in.size());
    for (size_t i = 0; i < in.size();)
    {
        const char next = i + 1 < in.size() ? in[i + 1] : '\0';
        if (in[i] == '/' && next == '/')
        {
            i = in.find ('\n', i + 2); // the line feed itself stays
            if (i == std::string::npos)
                break;
        }
        else if (in[i] == '/' && next == '*')
        {
            i = in.find ("*/", i + 2);
            if (i == std::string::npos)
                break;
            i += 2;
        }
        else
        {
            out += in[i++];
        }
    }
    return out;
}

bool isUtf16 (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    return data.getSize() >= 2
        && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

void replaceNulBytes (juce::MemoryBlock& data)
{
    auto* const begin = static_cast<char*> (data.getData());
    auto* const end = begin + data.getSize();
    for (auto* nul = static_cast<char*> (std::memchr (begin, 0, data.getSize())); nul != nullptr;
         nul = static_cast<char*> (std::memchr (nul, 0, static_cast<size_t> (end - nul))))
        *nul = ' ';
}

/** The file's text as juce::File::loadFileAsString reads it, but no more than the size the
    file system gives (a kit may name a device such as /dev/zero, whose text never ends), and
    with NUL bytes read as spaces: they would silently end the text there. */
juce::String readText (const juce::File& file, LoadBudget& budget)
{
    const auto size = std::min<juce::int64> (file.getSize(), INT_MAX);
    if (! budget.spend (unitsPerFileOpened + size) || size <= 0)
        return {};
    juce::FileInputStream in (file);
    juce::MemoryBlock data;
    if (! in.openedOk())
        return {};
    in.readIntoMemoryBlock (data, static_cast<ssize_t> (size));
    if (! isUtf16 (data))
        replaceNulBytes (data);
    return juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));
}

juce::String includedPath (const juce::String& trimmedLine)
{
    const int first = trimmedLine.indexOfChar ('"');
    const int last = trimmedLine.lastIndexOfChar ('"');
    if (first < 0)
        return {};
    const auto path =
        first == last ? trimmedLine.substring (first + 1) : trimmedLine.substring (first + 1, last);
    return path.replaceCharacter ('\\', '/');
}

juce::String preprocess (const juce::File& file, int depth, PreprocessState& state);

/** Appends the text of an #include line's file: found next to the including file or,
    failing that, next to the kit's own file, as other SFZ players resolve nested includes. */
void appendInclude (const juce::String& trimmedLine,
                    const juce::File& file,
                    int depth,
                    PreprocessState& state,
                    std::string& out)
{
    const auto path = includedPath (trimmedLine);
    auto included = file.getParentDirectory().getChildFile (path);
    if (! included.existsAsFile())
        included = state.kitFolder.getChildFile (path);
    if (! included.existsAsFile())
        return;
    if (--state.includesLeft < 0)
        state.budget.exhaust();
    if (! state.spend (1))
        return;
    out += preprocess (included, depth + 1, state).toStdString();
    out += '\n';
}

/** Reads the line's defines: kits put several on one line ("#define $A 1 #define $B 2").
    Anything else after a define's value is ignored, as a value holds no white space. */
void define (const juce::String& trimmedLine, PreprocessState& state)
{
    juce::StringArray tokens;
    tokens.addTokens (trimmedLine, " \t", "");
    tokens.removeEmptyStrings();
    for (int i = 0; i + 2 < tokens.size() && tokens[i] == "#define"; i += 3)
        state.defines.set (tokens[i + 1], tokens[i + 2]);
}

/** Every occurrence of name, left to right and not overlapping, replaced by value; in
    one pass, as a line may grow large. */
std::string replaceAll (const std::string& text, const std::string& name, const std::string& value)
{
    std::string result;
    size_t copied = 0;
    for (auto found = text.find (name); found != std::string::npos; found = text.find (name, copied))
    {
        result.append (text, copied, found - copied);
        result += value;
        copied = found + name.size();
    }
    result.append (text, copied, std::string::npos);
    return result;
}

/** The bytes that occur in the text, so that a define whose first byte is not among them
    costs one look instead of a search of the line. */
std::bitset<256> bytesIn (const std::string& text)
{
    std::bitset<256> present;
    for (const char c : text)
        present.set (static_cast<unsigned char> (c));
    return present;
}

/** The line with every define applied in table order; empty when it outgrows the budget. */
std::string expand (const juce::String& line, PreprocessState& state)
{
    auto expanded = line.toStdString();
    auto present = bytesIn (expanded);
    for (const auto& [name, value] : state.defines.inOrder())
    {
        // A kit of many defines costs lines times defines; a search costs the whole line.
        const bool mayOccur = present.test (static_cast<unsigned char> (name.front()));
        if (! state.budget.spend (mayOccur ? static_cast<int64_t> (expanded.size()) : unitsPerDefineSkipped))
            return {};
        if (! mayOccur || expanded.find (name) == std::string::npos)
            continue;
        expanded = replaceAll (expanded, name, value);
        present = bytesIn (expanded);
        // Defines that contain each other's names can double the line with every step.
        if (expanded.size() > state.bytesLeft)
        {
            state.budget.exhaust();
            return {};
        }
    }
    return expanded;
}

juce::String preprocess (const juce::File& file, int depth, PreprocessState& state)
{
    const auto raw = readText (file, state.budget);
    if (depth >= rawIncludeDepth)
        return state.spend (raw.getNumBytesAsUTF8()) ? raw : juce::String();

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (withoutComments (raw).c_str()));

    std::string out;
    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWith ("#include"))
        {
            appendInclude (trimmed, file, depth, state, out);
        }
        else if (trimmed.startsWith ("#define"))
        {
            define (trimmed, state);
        }
        else
        {
            const auto expanded = expand (line, state);
            if (! state.spend (expanded.size() + 1))
                break;
            out += expanded;
            out += '\n';
        }
        if (state.budget.exhausted())
            break;
    }
    return juce::String::fromUTF8 (out.data(), static_cast<int> (std::min<size_t> (out.size(), INT_MAX)));
}
} // namespace

juce::String preprocessSfz (const juce::File& sfzFile, LoadBudget& budget)
{
    PreprocessState state (sfzFile, budget);
    return preprocess (sfzFile, 0, state);
}

juce::String preprocessSfz (const juce::File& sfzFile)
{
    LoadBudget budget;
    return preprocessSfz (sfzFile, budget);
}
} // namespace drums

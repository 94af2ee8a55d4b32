#pragma once

#include "kits/Kit.h"
#include "kits/SampleDecoder.h"
#include "kits/SfzPreprocessor.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace drums
{
/** Lowercased opcode name to trimmed value text. */
using OpcodeTable = std::map<juce::String, juce::String>;

/** What the header scan makes of a preprocessed SFZ text: the merged opcodes of every
    <region>, in file order, and the <control> opcodes. */
struct SfzTables
{
    OpcodeTable control;
    std::vector<OpcodeTable> regions;
    /** For each region, the default_path of the <control> header in force at its position:
        kits give one <control> header per instrument, each with its own folder. */
    std::vector<juce::String> defaultPaths;
};

/** The sample text of a region with backslashes as slashes: empty when it names none, and
    beginning with "*" for a generated sound. */
juce::String sampleText (const OpcodeTable& region);

/** Whether a sample text names a file, not nothing or a generated sound such as "*silence". */
bool namesSampleFile (const juce::String& sample);

/** Where the sample of the region at the index lies, relative to the kit file's folder: the
    default path in force there followed by the sample text. */
juce::String samplePath (const SfzTables& tables, size_t region);

/** Splits a preprocessed text into headers and opcodes and applies header inheritance.
    Every region's merged opcodes spend the budget; once it is spent the scan stops. */
SfzTables parseSfz (const juce::String& text, LoadBudget& budget);
SfzTables parseSfz (const juce::String& text);

/** A MIDI note from an SFZ note name ("c4" is 60, "c#4" and "db4" 61) or number; the
    fallback when the text is neither. Not clamped. */
int parseSfzNote (const juce::String& text, int fallback);

/** Loads the kit and decodes its samples: each whole, or with a preload only the start of
    each long one, whose rest is streamed as it plays (SampleDecoder). On failure returns
    nothing and puts a German message into error. The cancel check, when set, is asked
    before each region; answering true abandons the load. A kit whose decoded samples would
    take more bytes than the budget is refused before the memory runs out. */
std::unique_ptr<Kit> loadKit (const KitInfo& info,
                              juce::String& error,
                              const std::function<bool()>& cancelled,
                              int64_t sampleMemoryBudget = defaultSampleMemoryBudget(),
                              int preloadFrames = 0);
/** Reads the kit's text as loadKit does, without opening any sample: for looking into a
    kit whose samples are not at hand. Each sample path that the regions name, relative to
    the kit's folder, is added to samplePaths once, and a region's sampleIndex is the index
    of its path there: the kit holds no samples and cannot be played. */
std::unique_ptr<Kit>
    loadKitWithoutSamples (const KitInfo& info, juce::String& error, juce::StringArray& samplePaths);
} // namespace drums

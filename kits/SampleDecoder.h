#pragma once

#include "kits/Kit.h"
#include "kits/SampleFrames.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace juce
{
class AudioFormatReader;
}

namespace drums
{
/** The share of the machine's memory that one kit's decoded samples may take: half of the
    physical memory, or TRUMBEL_SAMPLE_MEMORY_MB megabytes when that is set. */
int64_t defaultSampleMemoryBudget();

/** The bytes that the environment variable sets in whole megabytes; the fallback for
    anything else, zero included. */
int64_t megabytesSetting (const char* variable, int64_t fallback);

/** Decodes the sample files of one kit load into the kit. Each file is decoded once, however
    its path is written, and a file that another kit of the process has decoded alike is
    shared with it; only regular files are opened (a FIFO would block the loading thread for
    ever); and the decoded size of what stays in memory (the whole sample, or a streamed
    sample's start), read from each file's header before its audio, must stay within the
    budget. Once it does not, files are only measured, so that the kit's whole size can be
    reported. */
class SampleDecoder
{
public:
    /** With a preload, a sample longer than twice that many frames beyond its latest start
        is streamed: only its start is decoded now, the rest as it plays. */
    SampleDecoder (Kit& kit, int64_t memoryBudget, int preloadFrames = 0);

    /** Notes that a region starts playing the file at the frame. The 30 seconds kept of a
        file count from the latest such start within the file, so that a region deep inside
        a long file plays. Called for every region before any file is decoded. */
    void requestStart (const juce::File& file, int64_t frame);

    /** The index of the file's sample in the kit, or -1 when it cannot be decoded under
        this name (its extension chooses the decoder) or the budget is spent. */
    int decode (const juce::File& file);

    bool overBudget() const { return claimedBytes > budget; }
    int64_t bytesClaimed() const { return claimedBytes; }
    int64_t bytesAllowed() const { return budget; }

private:
    Kit& kit;
    const int64_t budget;
    int64_t claimedBytes = 0;
    std::map<std::string, int> decodedFiles; // by canonical path
    std::map<std::string, int> decodedNames; // by canonical path and the extension as named
    std::map<std::string, std::set<int64_t>> starts; // by canonical path
    const int preloadFrames;
    const std::shared_ptr<SampleMemory> wholeMemory;
    const std::shared_ptr<SampleMemory> streamMemory;
    DecodeScratch scratch;

    int decodeWith (juce::AudioFormatReader& reader, const juce::File& file, const std::string& identity);
    std::shared_ptr<Sample>
        newSample (juce::AudioFormatReader& reader, const SampleSource& source, int frames, int framesNow);
};

/** "1,5 GB" or "300,0 MB": a memory size for the loader's messages, to one decimal unless
    more are asked for. */
juce::String memorySizeText (int64_t bytes, int decimals = 1);
} // namespace drums

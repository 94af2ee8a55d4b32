#include "kits/SampleStream.h"

#include "kits/Kit.h"
#include "kits/SampleFrames.h"
#include "kits/SampleStreamer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace drums
{
namespace
{
// A stretch is published as soon as it is decoded, so that a voice close behind the reader
// plays on; larger stretches would make it wait, smaller ones cost more calls.
constexpr int framesPerStretch = 32768;

std::atomic<uint64_t> useClock{ 0 };

/** Waits for as long as the streamer's read delay says, and less once it is lowered. */
void holdBack (const SampleStreamer& streamer)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start
           < std::chrono::milliseconds (streamer.readDelayMilliseconds()))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/** The frame pointers of the sample's channels. */
struct Channels
{
    float* pointers[2] = {};
    int count = 0;

    explicit Channels (Sample& sample)
    {
        count = std::min (sample.buffer.getNumChannels(), 2);
        for (int c = 0; c < count; ++c)
            pointers[c] = sample.buffer.getWritePointer (c);
    }
};
} // namespace

std::optional<SampleSource> SampleSource::of (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error))
        return std::nullopt;
    const auto bytes = std::filesystem::file_size (path, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time (path, error);
    if (error)
        return std::nullopt;
    return SampleSource{
        file,
        static_cast<int64_t> (bytes),
        static_cast<int64_t> (
            std::chrono::duration_cast<std::chrono::nanoseconds> (modified.time_since_epoch()).count())
    };
}

bool SampleSource::operator== (const SampleSource& other) const
{
    return file == other.file && bytes == other.bytes && modified == other.modified;
}

SampleStream::SampleStream (SampleSource sourceFile, int head, int total, int channels)
    : source (std::move (sourceFile))
    , headFrames (head)
    , totalFrames (total)
    , numChannels (channels)
    , ready (head)
{
}

SampleStream::~SampleStream() { SampleStreamer::streamEnded (id, heldBytes()); }

void SampleStream::request() noexcept
{
    if (state.load (std::memory_order_acquire) != State::resting)
        return;
    auto expected = State::resting;
    if (state.compare_exchange_strong (expected, State::queued) && ! SampleStreamer::instance().post (id))
        state.store (State::resting);
}

void SampleStream::voiceStarts() noexcept
{
    voices.fetch_add (1, std::memory_order_seq_cst);
    lastUsed.store (useClock.fetch_add (1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool SampleStream::claim (Reader reader)
{
    for (;;)
    {
        auto current = state.load();
        const bool claimable =
            current == State::queued || (reader == Reader::offline && current == State::resting);
        if (claimable && state.compare_exchange_weak (current, State::reading))
            return true;
        if (claimable)
            continue;
        // Another thread reads or gives back the rest: the streamer leaves it to that
        // thread, the offline renderer waits for the outcome.
        if (reader == Reader::streamer || current == State::complete || current == State::failed)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

void SampleStream::readRest (Sample& sample, Reader reader)
{
    if (! claim (reader))
        return;
    auto& streamer = SampleStreamer::instance();
    // A voice stolen or ended before its turn came needs nothing read any more.
    if (reader == Reader::streamer && voices.load() == 0)
    {
        state.store (State::resting);
        return;
    }
    const int before = ready.load();
    // The streamer reads one stretch per turn, so that every playing sample gets its next
    // stretch before any gets the one after.
    const bool read =
        readFromFile (sample, reader == Reader::offline ? totalFrames : before + framesPerStretch);
    if (! read)
    {
        // What the file did not deliver stays silent; the voices play it as such.
        ready.store (totalFrames, std::memory_order_seq_cst);
        streamer.countProblem();
    }
    const int after = ready.load();
    const auto next = ! read ? State::failed : after >= totalFrames ? State::complete : State::queued;
    state.store (next);
    if (next == State::queued && ! streamer.post (id))
        state.store (State::resting);
    streamer.restArrived (bytesOf (after - before));
}

bool SampleStream::readFromFile (Sample& sample, int upTo)
{
    const auto now = SampleSource::of (source.file);
    if (! now.has_value() || ! (*now == source))
        return false;
    const std::unique_ptr<juce::AudioFormatReader> fileReader (sampleFormats().createReaderFor (source.file));
    const Channels channels (sample);
    if (fileReader == nullptr || fileReader->sampleRate != sample.sampleRate
        || fileReader->lengthInSamples < totalFrames
        || static_cast<int> (fileReader->numChannels) < channels.count)
        return false;
    thread_local DecodeScratch scratch;
    auto& streamer = SampleStreamer::instance();
    const int end = std::min (upTo, totalFrames);
    for (int first = ready.load(); first < end; first += framesPerStretch)
    {
        holdBack (streamer);
        const int count = std::min (framesPerStretch, end - first);
        decodeFrames (source.file, *fileReader, channels.pointers, channels.count, first, count, scratch);
        ready.store (first + count, std::memory_order_seq_cst);
    }
    return true;
}

bool SampleStream::canGiveBack() const noexcept
{
    const auto current = state.load();
    return (current == State::complete || current == State::resting) && ready.load() > headFrames
        && voices.load() == 0;
}

int64_t SampleStream::bytesOf (int frames) const noexcept
{
    return int64_t{ frames } * numChannels * static_cast<int64_t> (sizeof (float));
}

int64_t SampleStream::heldBytes() const noexcept
{
    return state.load() == State::givingBack ? 0 : bytesOf (ready.load() - headFrames);
}

int64_t SampleStream::giveBack (Sample& sample)
{
    auto current = state.load();
    if ((current != State::complete && current != State::resting)
        || ! state.compare_exchange_strong (current, State::givingBack))
        return 0;
    // A voice that starts now either is seen here and keeps the memory, or sees the
    // shortened length and asks for the rest again once it has been given back.
    const int held = ready.load();
    ready.store (headFrames, std::memory_order_seq_cst);
    if (voices.load (std::memory_order_seq_cst) != 0 || held <= headFrames)
    {
        ready.store (held, std::memory_order_seq_cst);
        state.store (current);
        return 0;
    }
    const Channels channels (sample);
    const auto floats = static_cast<size_t> (held - headFrames + Sample::silentTailFrames);
    for (int c = 0; c < channels.count; ++c)
        SampleMemory::release (channels.pointers[c] + headFrames, floats);
    state.store (State::resting);
    return bytesOf (held - headFrames);
}
} // namespace drums

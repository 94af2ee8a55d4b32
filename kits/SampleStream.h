#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace drums
{
struct Sample;

/** The frames of a streamed sample decoded as its kit loads, beyond the latest start any
    region asks for: at 48 kHz, 170 ms to read the rest in, while the voice plays them. */
constexpr int streamingPreloadFrames = 8192;

/** The file a streamed sample was decoded from, as it stood then: the rest is read only
    from that very file, not from one that changed or took its place since. */
struct SampleSource
{
    juce::File file;
    int64_t bytes = 0;
    int64_t modified = 0; // nanoseconds of the file's clock

    /** The regular file's present size and time; nothing for a file that is gone. */
    static std::optional<SampleSource> of (const juce::File& file);
    bool operator== (const SampleSource& other) const;
};

/** The part of a sample beyond its start, read from disk while the sample plays. The frames
    from 0 to framesReady() hold the decoded audio, the frames after it are being read or
    not yet asked for, and no voice reads them. Every stream is known to the streamer
    (kits/SampleStreamer.h) by its id.

    Its state moves resting → queued → reading and, stretch by stretch, back to queued
    until it is complete; to resting when the streamer gives the memory of a stream nobody
    plays back, or when nobody plays it any more before its turn; and from reading to failed
    for good when the file is gone, shrank or changed: the missing frames stay silent. */
class SampleStream
{
public:
    SampleStream (SampleSource source, int headFrames, int totalFrames, int numChannels);
    ~SampleStream();
    SampleStream (const SampleStream&) = delete;
    SampleStream& operator= (const SampleStream&) = delete;

    // For the audio thread: none of these waits, allocates or touches a file.
    int framesReady() const noexcept { return ready.load (std::memory_order_seq_cst); }
    bool isComplete() const noexcept { return framesReady() >= totalFrames; }
    /** Asks the streamer for the rest, once until it has been read. */
    void request() noexcept;
    /** A voice starts or stops playing the sample; while one plays, its memory stays. */
    void voiceStarts() noexcept;
    void voiceEnds() noexcept { voices.fetch_sub (1, std::memory_order_seq_cst); }

    enum class Reader
    {
        streamer, // reads what was queued
        offline // reads at once, or waits while another thread reads: for rendering offline
    };

    /** Reads the rest of the sample into its buffer, publishing the frames as they arrive:
        offline all of it, the streamer one stretch, queueing the sample again for the next. */
    void readRest (Sample& sample, Reader reader);

    /** Gives the memory of what was read beyond the start back to the system, unless a
        voice plays the sample, it is being read or could not be read; the bytes given back. */
    int64_t giveBack (Sample& sample);

    /** Whether giveBack would give anything back now. */
    bool canGiveBack() const noexcept;
    /** The bytes of what was read beyond the start, for the streamer's memory budget. */
    int64_t heldBytes() const noexcept;
    /** Whether the rest could not be read; it stays silent until the kit loads anew. */
    bool hasFailed() const noexcept { return state.load() == State::failed; }
    /** When a voice last started the sample, on a clock shared by every stream. */
    uint64_t lastUse() const noexcept { return lastUsed.load (std::memory_order_relaxed); }
    /** The bytes of decoded audio beyond the start. */
    int64_t restBytes() const noexcept { return bytesOf (totalFrames - headFrames); }

    const SampleSource source;
    const int headFrames;
    const int totalFrames;
    const int numChannels;
    uint32_t id = 0; // given by the streamer

private:
    enum class State : int
    {
        resting,
        queued,
        reading,
        complete,
        failed,
        givingBack
    };

    bool claim (Reader reader);
    /** Reads on up to the frame; false when the file is gone, shrank or changed. */
    bool readFromFile (Sample& sample, int upTo);
    int64_t bytesOf (int frames) const noexcept;

    std::atomic<int> ready;
    std::atomic<int> voices{ 0 };
    std::atomic<State> state{ State::resting };
    std::atomic<uint64_t> lastUsed{ 0 };
};
} // namespace drums

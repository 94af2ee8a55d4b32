#include "ProcessorFixture.h"
#include "processor/FftLibrary.h"
#include "processor/RoomImpulse.h"

#include <cmath>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace
{
constexpr int snare = 38;

/** The impulse's noise alone, from the generator and filter as documented, for each channel. */
std::vector<std::vector<float>> noiseOnly (double sampleRate)
{
    const auto length = static_cast<size_t> (0.9 * sampleRate);
    std::vector<std::vector<float>> channels (2, std::vector<float> (length));
    uint64_t x = 4711;
    for (auto& channel : channels)
    {
        float y = 0.0f;
        for (size_t j = 0; j < length; ++j)
        {
            x = x * 25214903917ull + 11ull;
            const float u = static_cast<float> (static_cast<uint32_t> (x >> 16)) * (1.0f / 4294967296.0f);
            y += (2.0f * std::min (u, 0.9999999f) - 1.0f - y) * 0.35f;
            const float t = static_cast<float> (j) / static_cast<float> (sampleRate);
            channel[j] = std::exp (-t / 0.18f) * y * (t < 0.008f ? t / 0.008f : 1.0f);
        }
    }
    return channels;
}
} // namespace

/** Processors with the room at full amount, stopped right after the block in which the
    room's impulse took over from the convolution's placeholder. */
class RoomInUse : public ProcessorTest
{
protected:
    /** Prepared once, so that no second impulse is on its way. */
    static std::unique_ptr<TrumbelProcessor> roomJustInUse (const drums::KitInfo& kit, int blockSize)
    {
        const int roomLength = roomImpulseLength (48000.0);
        auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{ kit });
        waitForLoad (*processor);
        setParameter (*processor, "human", 0.0f);
        setParameter (*processor, "volume", 0.0f);
        setParameter (*processor, "room", 1.0f);
        processor->prepareToPlay (48000.0, blockSize);
        for (int i = 0; i < 10000 && processor->convolution.getCurrentIRSize() != roomLength; ++i)
        {
            juce::Thread::sleep (1);
            render (*processor, blockSize);
        }
        EXPECT_EQ (processor->convolution.getCurrentIRSize(), roomLength);
        return processor;
    }
};

TEST (RoomImpulse, LengthNoiseAndReflectionsAtBothRates)
{
    const struct
    {
        double rate;
        int length;
        std::map<int, float> left, right;
    } cases[] = {
        { 44100.0,
          39690,
          { { 485, 0.5f }, { 749, 0.35f }, { 1014, 0.3f }, { 1367, 0.22f } },
          { { 573, 0.5f }, { 837, 0.35f }, { 1102, 0.3f }, { 1455, 0.22f } } },
        { 48000.0,
          43200,
          { { 528, 0.5f }, { 816, 0.35f }, { 1104, 0.3f }, { 1488, 0.22f } },
          { { 624, 0.5f }, { 912, 0.35f }, { 1200, 0.3f }, { 1584, 0.22f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto impulse = makeRoomImpulse (c.rate);
        ASSERT_EQ (impulse.getNumChannels(), 2);
        ASSERT_EQ (impulse.getNumSamples(), c.length);
        const auto noise = noiseOnly (c.rate);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& reflections = channel == 0 ? c.left : c.right;
            EXPECT_EQ (impulse.getSample (channel, 0), 0.0f) << "the fade-in starts from silence";
            for (int j = 0; j < c.length; ++j)
            {
                const auto reflection = reflections.find (j);
                const float expected = noise[static_cast<size_t> (channel)][static_cast<size_t> (j)]
                    + (reflection == reflections.end() ? 0.0f : reflection->second);
                ASSERT_NEAR (impulse.getSample (channel, j), expected, 1e-6f)
                    << "channel " << channel << " frame " << j;
            }
        }
        const auto again = makeRoomImpulse (c.rate);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (std::memcmp (again.getReadPointer (channel),
                                    impulse.getReadPointer (channel),
                                    sizeof (float) * static_cast<size_t> (c.length)),
                       0);
    }
}

/** The convolution's placeholder would pass the first hits on dry until the impulse came
    from a background thread, and Trumbel Multi's room output would carry a copy of the drums. */
TEST (Room, TheImpulseIsInPlaceWhenPreparationEnds)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.convolution.getCurrentIRSize(), roomImpulseLength (rate)) << rate;
    }
}

TEST_F (ProcessorTest, RoomAddsItsWetSignalInProportionAndNothingAtZero)
{
    const auto kit = writeKit ("kit", { { snare, 0.5f } }, 480);
    // The wet part of the output for a room amount: the output minus the same hit played dry.
    const auto wetFor = [&] (float room, int channels)
    {
        auto processor = playing (kit, 1024);
        setParameter (*processor, "room", room);
        processor->prepareToPlay (48000.0, 1024); // the room amount without a ramp
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0);
        auto output = render (*processor, 1024, midi, channels);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 480; ++i)
                output.addSample (c, i, -0.5f);
        return output;
    };

    const auto none = wetFor (0.0f, 2);
    EXPECT_EQ (none.getMagnitude (0, 1024), 0.0f) << "room 0 leaves the dry signal";
    const auto half = wetFor (0.5f, 2);
    const auto full = wetFor (1.0f, 2);
    EXPECT_GT (full.getMagnitude (0, 600, 400), 0.001f) << "the room rings on after the hit";
    for (int c = 0; c < 2; ++c)
        for (const int i : { 600, 700, 900 })
            EXPECT_NEAR (full.getSample (c, i), 2.0f * half.getSample (c, i), 1e-5f) << c << " " << i;
    EXPECT_GT (std::abs (full.getSample (0, 700) - full.getSample (1, 700)), 1e-6f)
        << "two different room channels";

    const auto mono = wetFor (1.0f, 1);
    EXPECT_NEAR (mono.getSample (0, 700), full.getSample (0, 700), 1e-5f)
        << "a mono output gets room channel 0";
}

// A host may send more frames than it announced. JUCE's convolution holds buffers of the
// announced size only and writes past them during its crossfade to a new impulse.
TEST_F (RoomInUse, ABlockLargerThanPreparedSoundsAsInPreparedBlocks)
{
    const auto kit = writeKit ("kit", { { snare, 0.5f } }, 480);
    // Both processors stop at the same point of the crossfade to the room's impulse.
    const auto crossfading = [&] { return roomJustInUse (kit, 64); };
    juce::MidiBuffer hit;
    hit.addEvent (juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0);

    const auto whole = render (*crossfading(), 4096, hit);
    auto pieces = crossfading();
    for (int start = 0; start < 4096; start += 64)
    {
        const auto piece = render (*pieces, 64, start == 0 ? hit : juce::MidiBuffer());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_NEAR (whole.getSample (c, start + i), piece.getSample (c, i), 1e-6f)
                    << "channel " << c << " sample " << start + i;
    }
    EXPECT_GT (whole.getMagnitude (0, 1000, 3000), 0.001f) << "the room rings";
}

// However the host cuts the audio into blocks, and however the convolution is partitioned
// for them, the room sounds the same to float rounding.
TEST_F (RoomInUse, TheRoomSoundsTheSameAtEveryBlockSize)
{
    const auto kit = writeKit ("kit", { { snare, 0.5f } }, 480);
    constexpr int length = 8192;
    const auto playedIn = [&] (int blockSize)
    {
        auto processor = roomJustInUse (kit, blockSize);
        for (int done = 0; done < 12000; done += blockSize) // past the crossfade
            render (*processor, blockSize);
        processor->convolution.reset();
        juce::MidiBuffer hit;
        hit.addEvent (juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0);
        juce::AudioBuffer<float> output (2, length);
        for (int start = 0; start < length; start += blockSize)
        {
            const int count = std::min (blockSize, length - start);
            const auto piece = render (*processor, count, start == 0 ? hit : juce::MidiBuffer());
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, start, piece, c, 0, count);
        }
        return output;
    };

    const auto reference = playedIn (512);
    EXPECT_GT (reference.getMagnitude (0, 2000, 6000), 0.001f) << "the room rings";
    for (const int blockSize : { 16, 64, 100, 128, 1024 })
    {
        SCOPED_TRACE (blockSize);
        const auto output = playedIn (blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (output.getSample (c, i), reference.getSample (c, i), 1e-5f)
                    << "channel " << c << " sample " << i;
    }
}

// The room's convolution spends much of its time in FFTs, and FFTW's are several times
// faster than JUCE's own. JUCE looks for the library at run time, so a build that forgot
// to ask for it would still sound right and only be slow.
TEST (RoomFft, FftwRunsWhereInstalled)
{
    void* const library = dlopen ("libfftw3f.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        GTEST_SKIP() << "FFTW is not installed here: JUCE's own FFT runs";
    dlclose (library);

    const juce::dsp::FFT fft (8);
    // Still loaded after our own handle is gone: the FFT holds it.
    void* const stillLoaded = dlopen ("libfftw3f.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE (stillLoaded, nullptr) << "the FFT does not use FFTW";
    if (stillLoaded != nullptr)
        dlclose (stillLoaded);
    keepFftLibraryLoaded(); // as the processor does, so that the FFT's end loses no memory
}

// In a host, other plug-ins and the host itself plan FFTs with the same FFTW, and JUCE's
// lock serialises only the planning of its own copy. FFTW's planner is not thread-safe.
TEST (RoomFft, PlanningIsSafeBesideAnotherFftwUserInTheProcess)
{
    void* const library = dlopen ("libfftw3f.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        GTEST_SKIP() << "FFTW is not installed here: JUCE's own FFT runs";
    keepFftLibraryLoaded();

    using Plan = void* (*) (int, float*, void*, unsigned);
    using DestroyPlan = void (*) (void*);
    const auto plan = reinterpret_cast<Plan> (dlsym (library, "fftwf_plan_dft_r2c_1d"));
    const auto destroyPlan = reinterpret_cast<DestroyPlan> (dlsym (library, "fftwf_destroy_plan"));
    ASSERT_TRUE (plan != nullptr && destroyPlan != nullptr);

    constexpr int rounds = 300;
    std::thread otherUser (
        [plan, destroyPlan]
        {
            std::vector<float> input (1 << 15), output ((1 << 15) + 2);
            constexpr unsigned estimate = 1u << 6;
            for (int i = 0; i < rounds; ++i)
                destroyPlan (plan (1 << (6 + (i * 7 + 3) % 10), input.data(), output.data(), estimate));
        });
    for (int i = 0; i < rounds; ++i)
        const juce::dsp::FFT fft (6 + i % 10);
    otherUser.join();
    dlclose (library);
}

// JUCE closes FFTW with its last FFT; FFTW's planner memory would be lost at each close.
TEST_F (ProcessorTest, FftwStaysLoadedWhenTheLastRoomIsGone)
{
    void* const library = dlopen ("libfftw3f.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        GTEST_SKIP() << "FFTW is not installed here: JUCE's own FFT runs";
    dlclose (library);

    playing (writeKit ("kit", { { 38, 0.25f } }, 480)).reset();
    void* const stillLoaded = dlopen ("libfftw3f.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE (stillLoaded, nullptr);
    if (stillLoaded != nullptr)
        dlclose (stillLoaded);
}

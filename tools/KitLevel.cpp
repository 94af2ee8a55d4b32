#include "KitLevel.h"

#include "engine/Engine.h"

#include <algorithm>

namespace kitlevel
{
namespace
{
constexpr double measuringRate = 48000.0;
constexpr int blockFrames = 4096;
// Longer than any drum hit rings; a looped or endless sample stops here.
constexpr double longestHitSeconds = 60.0;

int regionsAtFullVelocity (const drums::Kit& kit, int note)
{
    const auto& regions = kit.noteRegions[static_cast<size_t> (note)];
    return static_cast<int> (std::count_if (regions.begin(),
                                            regions.end(),
                                            [&] (int r)
                                            { return kit.regions[static_cast<size_t> (r)].hiVel >= 127; }));
}

bool anyVoiceActive (const drums::Engine& engine)
{
    return std::any_of (engine.voices.begin(),
                        engine.voices.end(),
                        [] (const auto& voice) { return voice.active; });
}

float hitPeak (drums::Engine& engine, int note, juce::AudioBuffer<float>& block)
{
    engine.killAllVoices();
    engine.noteOn (note, 127);
    float peak = 0.0f;
    for (double frames = 0; anyVoiceActive (engine) && frames < longestHitSeconds * measuringRate;
         frames += blockFrames)
    {
        block.clear();
        engine.render (block, 0, blockFrames);
        peak = std::max (peak, block.getMagnitude (0, blockFrames));
    }
    return peak;
}
} // namespace

std::array<float, 128> loudestHitPeaks (const drums::Kit& kit)
{
    const auto engine = std::make_unique<drums::Engine>();
    engine->humanize = 0.0f;
    engine->useKit (&kit);
    engine->prepare (measuringRate);
    juce::AudioBuffer<float> block (2, blockFrames);
    std::array<float, 128> peaks{};
    for (int note = 0; note < drums::Engine::numNotes; ++note)
        for (int hits = regionsAtFullVelocity (kit, note); hits > 0; --hits)
            peaks[static_cast<size_t> (note)] =
                std::max (peaks[static_cast<size_t> (note)], hitPeak (*engine, note, block));
    return peaks;
}
} // namespace kitlevel

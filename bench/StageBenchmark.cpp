#include "kits/DrumVocabulary.h"
#include "processor/TrumbelProcessor.h"
#include "stage/DrumStage.h"

#include <benchmark/benchmark.h>

namespace gm = drums::gm;

namespace
{
/** The stage inside a surface scaled like the editor's design, as in the program. */
struct ScaledStage
{
    juce::ScopedJuceInitialiser_GUI gui;
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{} };
    juce::Component surface;
    DrumStage stage{ processor };

    explicit ScaledStage (float scale)
    {
        surface.setBounds (0, 0, 1100, 800);
        surface.setTransform (juce::AffineTransform::scale (scale));
        surface.addAndMakeVisible (stage);
        stage.setBounds (16, 112, 1068, 400);
        stage.setKit (nullptr, "red", "Benchmark");
    }
};

void renderAllLayers (benchmark::State& state)
{
    ScaledStage scene (1.0f);
    scene.stage.renderScale = static_cast<float> (state.range (0));
    for (auto _ : state)
        scene.stage.renderLayers();
}
BENCHMARK (renderAllLayers)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// One frame of the window at 1100 × 800 (scale 1) or 2200 × 1600 (scale 2) from cached layers.
void paintCachedStage (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0));
    ScaledStage scene (scale);
    juce::Image frame (juce::Image::RGB,
                       juce::roundToInt (1068 * scale),
                       juce::roundToInt (400 * scale),
                       true);
    const auto paint = [&]
    {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        scene.stage.paint (g);
    };
    paint(); // renders the layers once
    for (auto _ : state)
        paint();
}
BENCHMARK (paintCachedStage)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
/** One 60 Hz step of the stage's timer with the paint of the areas it asks to repaint,
    as the window paints them, in a window at 1100 × 800 (scale 1) or 2200 × 1600 (scale 2):
    at rest, and during sixteenth notes at 120 BPM on eight pieces (a hit every 7.5
    frames). The time per step over 16.7 ms is the message thread's load. */
void stageFrame (benchmark::State& state)
{
    const bool groove = state.range (0) == 1;
    const auto scale = static_cast<float> (state.range (1));
    ScaledStage scene (scale);
    scene.stage.stopTimer();
    juce::Image frame (juce::Image::RGB,
                       juce::roundToInt (1068 * scale),
                       juce::roundToInt (400 * scale),
                       true);
    const auto paintWithin = [&] (const juce::RectangleList<int>& region)
    {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (region);
        scene.stage.paint (g);
    };
    paintWithin (scene.stage.getLocalBounds());
    auto& engine = scene.processor.engine;
    int step = 0;
    for (auto _ : state)
    {
        if (groove && (step * 2) % 15 < 2)
            for (const int note : { gm::kick,
                                    gm::snare,
                                    gm::hiHatClosed,
                                    gm::tom2,
                                    gm::tom1,
                                    gm::floorTom,
                                    gm::crash1,
                                    gm::ride })
            {
                engine.hitVelocity[static_cast<size_t> (note)] = 100;
                ++engine.hitCount[static_cast<size_t> (note)];
            }
        ++step;
        scene.stage.timerCallback();
        juce::RectangleList<int> region;
        for (const auto& area : scene.stage.repaintedAreas)
            region.add (area);
        if (! region.isEmpty())
            paintWithin (region);
    }
}
BENCHMARK (stageFrame)->Args ({ 0, 1 })->Args ({ 1, 1 })->Args ({ 1, 2 })->Unit (benchmark::kMillisecond);
} // namespace

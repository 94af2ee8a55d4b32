#include "Snapshots.h"
#include "kits/DrumVocabulary.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace gm = drums::gm;

namespace
{
// Components need JUCE's GUI support, as in the program.
void withGui (benchmark::State& state, const std::function<juce::Image()>& paint)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    for (auto _ : state)
        benchmark::DoNotOptimize (paint());
}

void keyboardAt2x (benchmark::State& state)
{
    const auto kit = snapshots::sampleKit();
    withGui (state, [&] { return snapshots::keyboard (kit, { gm::snare }, -1, 2.0f); });
}
BENCHMARK (keyboardAt2x)->Unit (benchmark::kMillisecond);

void knobPanelAt2x (benchmark::State& state)
{
    withGui (state, [] { return snapshots::controls (2.0f, false); });
}
BENCHMARK (knobPanelAt2x)->Unit (benchmark::kMillisecond);
} // namespace

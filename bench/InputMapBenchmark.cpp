#include "kits/InputMaps.h"
#include "processor/InputMapping.h"

#include <benchmark/benchmark.h>

namespace
{
/** A dense block from an e-drum module: 256 events of hits, pedal movements and grabs. */
juce::MidiBuffer moduleBlock()
{
    constexpr int notes[] = { 36, 38, 40, 22, 26, 42, 46, 48, 45, 43, 58, 49, 55, 57, 52, 51, 59, 53 };
    juce::MidiBuffer midi;
    for (int event = 0; event < 256; ++event)
    {
        const int note = notes[event % std::size (notes)];
        const int position = event * 2;
        if (event % 8 == 3)
            midi.addEvent (juce::MidiMessage::controllerEvent (10, 4, (event * 37) % 128), position);
        else if (event % 16 == 7)
            midi.addEvent (juce::MidiMessage::aftertouchChange (10, 49, 100), position);
        else
            midi.addEvent (juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (event % 127 + 1)),
                           position);
    }
    return midi;
}

/** One block's MIDI through the map, as processBlock does before the engine: arg 0 plays
    "General MIDI", arg 1 the Roland map with its pedal and grabs. */
void mapModuleBlock (benchmark::State& state)
{
    InputMapping mapping;
    const auto maps = drums::builtInInputMaps();
    mapping.offer (
        drums::inputMapNamed (maps, state.range (0) == 0 ? "General MIDI" : "Roland V-Drums").table);
    mapping.takeOver();
    const auto block = moduleBlock();
    auto midi = block;
    for (auto _ : state)
    {
        // The map rewrites in place, so each round starts from the module's bytes (a copy
        // of about 3 KB, included in the time).
        midi.data.clearQuick();
        midi.data.addArray (block.data);
        mapping.apply (midi, nullptr);
        benchmark::DoNotOptimize (midi.data.getRawDataPointer());
    }
}
} // namespace

BENCHMARK (mapModuleBlock)->Arg (0)->Arg (1);

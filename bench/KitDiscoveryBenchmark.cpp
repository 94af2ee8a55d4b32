#include "kits/KitDiscovery.h"
#include "testsupport/TempFolder.h"

#include <benchmark/benchmark.h>

namespace
{
/** A kit folder holding many kits, each with its kit file and the metadata file of an
    imported kit, written once per run. */
struct ManyKits
{
    testsupport::TempFolder folder;

    explicit ManyKits (int count)
    {
        for (int n = 0; n < count; ++n)
        {
            const auto kit = "kit-" + juce::String (n) + "/";
            folder.write (kit + "kit.sfz", "<region> key=36 sample=samples/kick.wav\n");
            folder.write (kit + "info.json",
                          R"({"id": "kit-)" + juce::String (n) + R"(", "name": "Kit )" + juce::String (n)
                              + R"(", "author": "Orvo Zuze", "license": "CC-BY-4.0",
                                       "licenseUrl": "https://creativecommons.org/licenses/by/4.0/",
                                       "url": "https://www.orvo-zuze.example/", "finish": "birch"})");
        }
    }
};

/** Discovery at the start of the program, on a folder of 3000 kits: every folder is
    listed, its kit file looked at and its metadata read, checked and parsed. */
void discoverKits (benchmark::State& state)
{
    const ManyKits kits (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (drums::findKitsIn ({ kits.folder.root() }));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (discoverKits)->Arg (3000)->Unit (benchmark::kMillisecond);
} // namespace

#include "kits/KitDiscovery.h"

#include <benchmark/benchmark.h>

namespace
{
/** A kit folder holding many kits, each with its kit file and the metadata file of an
    imported kit, written once per run. */
struct ManyKits
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("trumbel-bench-kits", "");

    explicit ManyKits (int count)
    {
        for (int n = 0; n < count; ++n)
        {
            const auto kit = folder.getChildFile ("kit-" + juce::String (n));
            kit.createDirectory();
            kit.getChildFile ("kit.sfz").replaceWithText ("<region> key=36 sample=samples/kick.wav\n");
            kit.getChildFile ("info.json")
                .replaceWithText (R"({"id": "kit-)" + juce::String (n) + R"(", "name": "Kit )"
                                  + juce::String (n) + R"(", "author": "Orvo Zuze", "license": "CC-BY-4.0",
                                       "licenseUrl": "https://creativecommons.org/licenses/by/4.0/",
                                       "url": "https://www.orvo-zuze.example/", "finish": "birch"})");
        }
    }

    ~ManyKits() { folder.deleteRecursively(); }
};

/** Discovery at the start of the program, on a folder of 3000 kits: every folder is
    listed, its kit file looked at and its metadata read, checked and parsed. */
void discoverKits (benchmark::State& state)
{
    const ManyKits kits (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (drums::findKitsIn ({ kits.folder }));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (discoverKits)->Arg (3000)->Unit (benchmark::kMillisecond);
} // namespace

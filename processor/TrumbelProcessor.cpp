#include "processor/TrumbelProcessor.h"

#include "editor/TrumbelEditor.h"
#include "kits/KitLoader.h"

/** Loads one kit on the pool's thread; deleted by the pool when it ends. */
class KitLoadJob : public juce::ThreadPoolJob
{
public:
    KitLoadJob (TrumbelProcessor& owner, const drums::KitInfo& kitInfo, int loadGeneration)
        : juce::ThreadPoolJob ("Kit laden"), processor (owner), info (kitInfo), generation (loadGeneration)
    {
    }

    JobStatus runJob() override
    {
        processor.loadKit (info, generation);
        return jobHasFinished;
    }

private:
    TrumbelProcessor& processor;
    const drums::KitInfo info;
    const int generation;
};

namespace
{
/** A checker that hosts the plug-in cannot reach its engine, so the count goes to the
    file that TRUMBEL_UNDERRUN_REPORT names, if it is an absolute path. */
void reportUnderruns (uint32_t underruns)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TRUMBEL_UNDERRUN_REPORT", {});
    if (juce::File::isAbsolutePath (path))
        juce::File (path).appendText (juce::String (underruns) + "\n");
}
} // namespace

juce::AudioProcessor::BusesProperties TrumbelProcessor::busesOf (OutputLayout layout)
{
    BusesProperties buses;
    for (const auto& bus : instrumentBuses (layout))
        buses = buses.withOutput (bus.name, juce::AudioChannelSet::stereo(), true);
    return buses;
}

TrumbelProcessor::TrumbelProcessor (juce::Array<drums::KitInfo> installedKits,
                                    OutputLayout layout,
                                    juce::Array<drums::InputMap> maps)
    : AudioProcessor (busesOf (layout))
    , outputLayout (layout)
    , parameters (*this, nullptr, "TRUMBEL", createLayout())
    , kits (std::move (installedKits))
    , pool (juce::ThreadPoolOptions{}.withThreadName ("Trumbel Kits").withNumberOfThreads (1))
    , inputMaps (std::move (maps))
{
    lookUpParameters();
    if (! kits.isEmpty())
        selectKit (kits.getReference (0));
}

TrumbelProcessor::~TrumbelProcessor()
{
    // A newer generation makes a running load give up at its next region, so closing the
    // program while a large kit loads ends promptly. The job uses this object's members,
    // so it must be gone before they are, however long its last sample takes.
    ++loadGeneration;
    if (! pool.removeAllJobs (true, 10000))
        pool.removeAllJobs (true, -1);
    // Lets go of the streamed samples while the kit is still here: another instance that
    // plays them may need their memory given back later.
    engine.killAllVoices();
    reportUnderruns (engine.underruns.load());
}

void TrumbelProcessor::selectKit (const drums::KitInfo& info)
{
    if (! info.sfzFile.existsAsFile())
        return;
    {
        const juce::ScopedLock lock (stateLock);
        selectedKit = info;
    }
    parameters.state.setProperty ("kitId", info.id, nullptr);
    parameters.state.setProperty ("kitPath",
                                  info.builtIn ? juce::String() : info.sfzFile.getFullPathName(),
                                  nullptr);
    startLoading (info);
}

drums::KitInfo TrumbelProcessor::getSelectedKit() const
{
    const juce::ScopedLock lock (stateLock);
    return selectedKit;
}

void TrumbelProcessor::selectInputMap (const drums::InputMap& map)
{
    if (! map.usable())
        return;
    inputMapping.offer (map.table);
    parameters.state.setProperty ("inputMap", map.name, nullptr);
}

juce::String TrumbelProcessor::getSelectedInputMap() const
{
    return parameters.state.getProperty ("inputMap", drums::generalMidiMapName).toString();
}

void TrumbelProcessor::startLoading (const drums::KitInfo& info)
{
    int generation = 0;
    {
        // Under the lock the finishing job takes to clear the flag, so that an older job
        // cannot clear it after this request has set it.
        const juce::ScopedLock lock (stateLock);
        generation = ++loadGeneration;
        loading = true;
    }
    pool.addJob (new KitLoadJob (*this, info, generation), true);
}

void TrumbelProcessor::loadKit (const drums::KitInfo& info, int generation)
{
    juce::String error;
    const auto superseded = [this, generation] { return loadGeneration.load() != generation; };
    std::shared_ptr<const drums::Kit> kit = drums::loadKit (info,
                                                            error,
                                                            superseded,
                                                            drums::defaultSampleMemoryBudget(),
                                                            drums::streamingPreloadFrames);
    if (superseded())
        return; // the newer job publishes; this kit is freed here, on the loading thread

    std::shared_ptr<const drums::Kit> retired;
    {
        const juce::SpinLock::ScopedLockType lock (swapLock);
        retired = std::move (retiredKit);
        if (kit != nullptr)
            pendingKit = kit;
    }
    retired.reset(); // the kit the audio thread let go of is freed outside the lock

    {
        const juce::ScopedLock lock (stateLock);
        if (kit != nullptr)
        {
            loadedKit = kit;
            loadError.clear();
        }
        else
        {
            loadError = error;
        }
        // A newer request may have come in since the check above; its job clears the flag.
        if (! superseded())
            loading = false;
    }
    kitChanged.sendChangeMessage();
}

/** Trumbel plays in mono or stereo. Trumbel Multi takes any choice of its buses, each stereo
    or off: some hosts switch them off one at a time, and a refused step would leave the
    instrument silent on those they keep. */
bool TrumbelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (outputLayout == OutputLayout::stereo)
    {
        const auto output = layouts.getMainOutputChannelSet();
        return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    }
    return std::all_of (layouts.outputBuses.begin(),
                        layouts.outputBuses.end(),
                        [] (const auto& bus)
                        { return bus.isDisabled() || bus == juce::AudioChannelSet::stereo(); });
}

juce::AudioProcessorEditor* TrumbelProcessor::createEditor() { return new TrumbelEditor (*this); }

// trumbel-render: plays a MIDI file through the processor and writes the sound to WAV files:
// the stereo mix, the stems of Trumbel Multi's buses, or both.

#include "CommandLine.h"
#include "KitFiles.h"
#include "OutputTarget.h"
#include "ParameterHelp.h"
#include "ProgressLine.h"
#include "RegularFile.h"
#include "RenderMap.h"
#include "RenderOptions.h"
#include "ReplacingFileGroup.h"
#include "StereoWavWriter.h"
#include "UnplayedNotes.h"
#include "processor/RoomImpulse.h"

#include <iostream>

#include <unistd.h>

namespace
{
/** A run that cannot be done as asked: German text, exit status 1. */
struct RunError
{
    juce::String message;
};

std::vector<offline::TimedNote> readEvents (const RenderOptions& options)
{
    std::vector<offline::TimedNote> events;
    juce::String problem;
    if (! offline::readMidiFile (options.midi, options.settings.sampleRate, events, problem))
        throw UsageError{ juce::String::fromUTF8 ("Die MIDI-Datei lässt sich nicht spielen: ")
                          + options.midi.getFullPathName() + " (" + problem + ")" };
    return events;
}

juce::String minutesText (double frames, double sampleRate)
{
    return juce::String (frames / sampleRate / 60.0, 1).replaceCharacter ('.', ',');
}

/** A single late event in a file would otherwise ask for hours of audio, and as many
    gigabytes on the disk, so the length is bounded before anything is rendered. */
void checkLength (const std::vector<offline::TimedNote>& events, const RenderOptions& options)
{
    const auto& settings = options.settings;
    const auto length = static_cast<double> (offline::longestRenderLength (events, settings));
    const double allowed = options.maxMinutes * 60.0 * settings.sampleRate;
    if (length > allowed)
        throw UsageError{ juce::String::fromUTF8 ("Die Aufnahme wäre bis zu ")
                          + minutesText (length, settings.sampleRate)
                          + juce::String::fromUTF8 (" Minuten lang; erlaubt sind höchstens ")
                          + minutesText (allowed, settings.sampleRate)
                          + " (mehr mit --max-minutes). Das letzte Ereignis der MIDI-Datei liegt so spät." };
}

void requireKitFile (const juce::File& sfz)
{
    if (! sfz.exists() || sfz.isDirectory())
        throw RunError{ "SFZ-Datei nicht gefunden: " + sfz.getFullPathName() };
    if (! drums::isRegularFile (sfz))
        throw RunError{ juce::String::fromUTF8 ("SFZ-Datei ist keine gewöhnliche Datei: ")
                        + sfz.getFullPathName() };
}

juce::Array<juce::File> inputFiles (const RenderOptions& options)
{
    auto inputs = kitFiles (options.kit);
    inputs.add (options.midi);
    return inputs;
}

/** The file to replace; never one that the render reads. */
juce::File outputTarget (const RenderOptions& options)
{
    juce::String problem;
    const auto target = outputtarget::resolve (options.out, inputFiles (options), problem);
    if (target == juce::File())
        throw UsageError{ juce::String::fromUTF8 ("Ungültige Ausgabe: ") + options.out.getFullPathName() + " "
                          + problem + "." };
    return target;
}

/** A file that the run writes: one stereo bus of one of its processors. */
struct Output
{
    TrumbelProcessor& processor;
    int firstChannel; // of the bus in the processor's blocks
    juce::File target;
};

/** One file per bus of Trumbel Multi, named by the bus, in the stems' folder. */
std::vector<Output> stemOutputs (TrumbelProcessor& multi, const RenderOptions& options, const juce::File& out)
{
    juce::String problem;
    if (! outputtarget::isFolderForFiles (options.stems, problem))
        throw UsageError{ juce::String::fromUTF8 ("Ungültiger Ordner für --stems: ")
                          + options.stems.getFullPathName() + " " + problem + "." };
    const auto inputs = inputFiles (options);
    std::vector<Output> outputs;
    const auto& buses = instrumentBuses (OutputLayout::multi);
    for (size_t bus = 0; bus < buses.size(); ++bus)
    {
        const auto requested = options.stems.getChildFile (juce::String (buses[bus].name) + ".wav");
        const auto target = outputtarget::resolveInFolder (requested, inputs, problem);
        if (target == juce::File())
            throw UsageError{ juce::String::fromUTF8 ("Ungültiger Stem: ") + requested.getFullPathName() + " "
                              + problem + "." };
        if (out != juce::File() && outputtarget::samePlace (target, out))
            throw UsageError{ juce::String::fromUTF8 ("--out nennt dieselbe Datei wie ein Stem: ")
                              + requested.getFullPathName() + "." };
        outputs.push_back (
            { multi, multi.getChannelIndexInProcessBlockBuffer (false, static_cast<int> (bus), 0), target });
    }
    return outputs;
}

using Processors = std::vector<std::unique_ptr<TrumbelProcessor>>;

/** Trumbel plays the stereo mix, Trumbel Multi the stems. */
Processors processorsFor (const RenderOptions& options)
{
    Processors processors;
    if (options.out != juce::File())
        processors.push_back (std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{}));
    if (options.stems != juce::File())
        processors.push_back (
            std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{}, OutputLayout::multi));
    return processors;
}

/** The files of the run, from the processors as processorsFor() made them. */
std::vector<Output> outputsOf (const Processors& processors, const RenderOptions& options)
{
    std::vector<Output> outputs;
    if (options.out != juce::File())
        outputs.push_back ({ *processors.front(), 0, outputTarget (options) });
    if (options.stems != juce::File())
        for (const auto& stem :
             stemOutputs (*processors.back(), options, outputs.empty() ? juce::File() : outputs[0].target))
            outputs.push_back (stem);
    return outputs;
}

/** Checks every --set against the processor's parameters; the values are set after loading. */
std::vector<std::pair<juce::String, float>> parameterValues (TrumbelProcessor& processor,
                                                             const juce::StringPairArray& requested)
{
    std::vector<std::pair<juce::String, float>> values;
    for (const auto& id : requested.getAllKeys())
    {
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
            throw UsageError{ unknownParameterText (id, processor) };
        const auto& range = parameter->getNormalisableRange();
        values.emplace_back (id,
                             static_cast<float> (strictNumber (id, requested[id], range.start, range.end)));
    }
    return values;
}

/** Named up to this many; a kit without its folder of samples would fill the screen. */
constexpr int namedMissingSamples = 5;

juce::String missingSamplesText (const drums::Kit& kit)
{
    auto text = "Dem Kit fehlen " + juce::String (kit.missingSamples) + " von "
        + juce::String (kit.missingSamples + static_cast<int> (kit.samples.size()))
        + juce::String::fromUTF8 (" Samples (nicht gefunden oder nicht lesbar)");
    auto named = unreadableSamples (kit.info.sfzFile);
    named.removeRange (namedMissingSamples, named.size());
    if (named.isEmpty())
        return text;
    text << ": " << named.joinIntoString (", ");
    if (kit.missingSamples > named.size())
        text << " und " << juce::String (kit.missingSamples - named.size()) << " weitere";
    return text;
}

/** Waits for the selected kit; a kit with missing samples would render a different sound
    than asked for, so it is refused unless the caller allows it. */
std::shared_ptr<const drums::Kit> awaitKit (TrumbelProcessor& processor, const RenderOptions& options)
{
    while (processor.loading)
        juce::Thread::sleep (5);
    const juce::ScopedLock lock (processor.stateLock);
    if (processor.loadedKit == nullptr)
        throw RunError{ processor.loadError };
    if (processor.loadedKit->missingSamples > 0 && ! options.allowMissing)
        throw RunError{ missingSamplesText (*processor.loadedKit)
                        + juce::String::fromUTF8 ("; es wird nichts geschrieben. Mit --allow-missing "
                                                  "wird ohne sie gerechnet.") };
    return processor.loadedKit;
}

/** The room loads its impulse in the background; silence goes through until it is in use
    and its crossfade is over, then the room starts afresh, so that every render sounds the
    same to the bit, however long the loading took. */
void waitForRoom (TrumbelProcessor& processor, const offline::Settings& settings)
{
    juce::AudioBuffer<float> silence (processor.getTotalNumOutputChannels(), settings.blockSize);
    juce::MidiBuffer none;
    // Until then the convolution holds a placeholder impulse of its own.
    const int roomLength = roomImpulseLength (settings.sampleRate);
    for (int i = 0; i < 10000 && processor.convolution.getCurrentIRSize() != roomLength; ++i)
    {
        processor.processBlock (silence, none);
        juce::Thread::sleep (1);
    }
    for (int done = 0; done < settings.sampleRate * 0.25; done += settings.blockSize)
        processor.processBlock (silence, none);
    processor.convolution.reset();
}

juce::String decimal (double value) { return juce::String (value, 1).replaceCharacter ('.', ','); }

/** Loads the kit into the first processor and hands it to the others, which would need as
    much memory again for a load of their own, and lets the rooms settle. */
std::shared_ptr<const drums::Kit> prepare (const Processors& processors, const RenderOptions& options)
{
    // The kit loads on the processor's loading thread, the room's impulse on the
    // convolution's: preparing meanwhile lets both run at once.
    processors.front()->selectKit (drums::infoForSfz (options.kit));
    for (const auto& processor : processors)
        processor->prepareToPlay (options.settings.sampleRate, options.settings.blockSize);
    const auto kit = awaitKit (*processors.front(), options);
    for (const auto& processor : processors)
    {
        if (processor != processors.front())
        {
            const juce::SpinLock::ScopedLockType lock (processor->swapLock);
            processor->pendingKit = kit;
        }
        waitForRoom (*processor, options.settings);
    }
    return kit;
}

using Writers = std::vector<std::unique_ptr<StereoWavWriter>>;

/** Creates the outputs' temporary files, and the stems' folder where it is missing, and
    starts a WAV in each. */
Writers
    startFiles (ReplacingFileGroup& files, const std::vector<Output>& outputs, const RenderOptions& options)
{
    if (options.stems != juce::File() && ! options.stems.isDirectory() && ! files.makeFolder (options.stems))
        throw RunError{ juce::String::fromUTF8 ("Der Ordner für die Stems konnte nicht angelegt werden: ")
                        + options.stems.getFullPathName() };
    Writers writers;
    for (const auto& output : outputs)
    {
        if (! files.add (output.target))
            throw RunError{ "Die Ausgabedatei konnte nicht angelegt werden: "
                            + output.target.getFullPathName() };
        writers.push_back (
            std::make_unique<StereoWavWriter> (files.file (writers.size()), options.settings.sampleRate));
    }
    return writers;
}

/** Plays the events through every processor at once into the outputs' writers; the output
    whose file could not be written, if any. Sets the number of frames rendered. */
const Output* renderInto (const Processors& processors,
                          const std::vector<Output>& outputs,
                          const Writers& writers,
                          const std::vector<offline::TimedNote>& events,
                          const RenderOptions& options,
                          int64_t& frames)
{
    const Output* failed = nullptr;
    std::vector<offline::Player> players;
    for (const auto& processor : processors)
        players.push_back (
            { *processor,
              [&, &processor = *processor] (const juce::AudioBuffer<float>& block, int numFrames)
              {
                  for (size_t i = 0; i < outputs.size(); ++i)
                      if (&outputs[i].processor == &processor
                          && ! writers[i]->write (block, outputs[i].firstChannel, numFrames))
                      {
                          failed = &outputs[i];
                          return false;
                      }
                  return true;
              } });

    // A render of a second or less is over before a bar would say anything.
    const bool longRender =
        ! events.empty() && static_cast<double> (events.back().sample) > options.settings.sampleRate;
    ProgressLine progress (std::cerr, longRender && isatty (STDERR_FILENO) != 0);
    frames = offline::render (players,
                              events,
                              options.settings,
                              [&progress] (double done) { progress.show (done); })
                 .value_or (0);
    progress.finish();
    for (size_t i = 0; i < outputs.size(); ++i)
        if (! writers[i]->finish() && failed == nullptr)
            failed = &outputs[i];
    return failed;
}

/** Renders every output into its file and puts them all in place, or none; the number of
    frames in each. */
int64_t renderOutputs (const Processors& processors,
                       const std::vector<Output>& outputs,
                       const std::vector<offline::TimedNote>& events,
                       const RenderOptions& options)
{
    ReplacingFileGroup files;
    // Declared after the files: closed before those go.
    const auto writers = startFiles (files, outputs, options);
    int64_t frames = 0;
    const auto* failed = renderInto (processors, outputs, writers, events, options, frames);
    juce::File notPlaced;
    if (failed != nullptr || ! files.commit (notPlaced))
        throw RunError{ "Die Ausgabedatei konnte nicht geschrieben werden: "
                        + (failed != nullptr ? failed->target : notPlaced).getFullPathName()
                        + juce::String::fromUTF8 ("; frühere Ausgaben sind unverändert.") };
    return frames;
}

int run (const juce::StringArray& args)
{
    const auto options = parseRenderOptions (args);
    switch (options.task)
    {
        case RenderOptions::Task::showHelp:
            std::cout << renderUsage;
            return 0;
        case RenderOptions::Task::showVersion:
            std::cout << commandline::versionLine ("trumbel-render") << "\n";
            return 0;
        case RenderOptions::Task::listParameters:
            std::cout << parameterList (TrumbelProcessor (juce::Array<drums::KitInfo>{}));
            return 0;
        case RenderOptions::Task::render:
            break;
    }
    const auto events = readEvents (options);
    checkLength (events, options);

    const auto processors = processorsFor (options);
    const auto values = parameterValues (*processors.front(), options.parameters);
    const auto inputMap = renderInputMap (options.inputMap);
    requireKitFile (options.kit);
    const auto outputs = outputsOf (processors, options);
    for (const auto& processor : processors)
    {
        for (const auto& [id, value] : values)
        {
            auto* parameter = processor->parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        processor->selectInputMap (inputMap);
    }

    const auto kit = prepare (processors, options);
    if (const auto unplayed = offline::unplayedNotesText (*kit, events, inputMap.table);
        unplayed.isNotEmpty())
        std::cerr << unplayed << "\n";
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto frames = renderOutputs (processors, outputs, events, options);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    const double audioSeconds = static_cast<double> (frames) / options.settings.sampleRate;
    std::cerr << "Fertig: " << decimal (audioSeconds) << " s Audio in " << decimal (seconds)
              << " s gerechnet (" << decimal (audioSeconds / std::max (seconds, 1e-6))
              << "-fache Echtzeit).\n";
    if (kit->missingSamples > 0)
        std::cerr << "Achtung: " << missingSamplesText (*kit) << ".\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));
        return run (args);
    }
    catch (const UsageError& error)
    {
        std::cerr << error.message << "\n" << renderUsage;
        return 2;
    }
    catch (const RunError& error)
    {
        std::cerr << error.message << "\n";
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "Nicht genug Arbeitsspeicher für diese Aufnahme.\n";
        return 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "Unerwarteter Fehler: " << error.what() << "\n";
        return 1;
    }
    catch (...)
    {
        std::cerr << "Unerwarteter Fehler.\n";
        return 1;
    }
}

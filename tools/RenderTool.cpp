// trumbel-render: plays a MIDI file through the processor and writes the sound to a WAV file.

#include "KitFiles.h"
#include "OutputTarget.h"
#include "ProgressLine.h"
#include "RegularFile.h"
#include "RenderOptions.h"
#include "ReplacingFile.h"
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
    const auto length = static_cast<double> (offline::renderLength (events, settings));
    const double allowed = options.maxMinutes * 60.0 * settings.sampleRate;
    if (length > allowed)
        throw UsageError{ juce::String::fromUTF8 ("Die Aufnahme wäre ")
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

/** The file to replace; never one that the render reads. */
juce::File outputTarget (const RenderOptions& options)
{
    auto inputs = kitFiles (options.kit);
    inputs.add (options.midi);
    juce::String problem;
    const auto target = outputtarget::resolve (options.out, inputs, problem);
    if (target == juce::File())
        throw UsageError{ juce::String::fromUTF8 ("Ungültige Ausgabe: ") + options.out.getFullPathName() + " "
                          + problem + "." };
    return target;
}

/** Checks every --set against the processor's parameters; the values are set after loading. */
std::vector<std::pair<juce::RangedAudioParameter*, float>>
    parameterValues (TrumbelProcessor& processor, const juce::StringPairArray& requested)
{
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    for (const auto& id : requested.getAllKeys())
    {
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
            throw UsageError{ "Unbekannter Parameter: " + id };
        const auto& range = parameter->getNormalisableRange();
        values.emplace_back (parameter,
                             static_cast<float> (strictNumber (id, requested[id], range.start, range.end)));
    }
    return values;
}

juce::String missingSamplesText (const drums::Kit& kit)
{
    return "Dem Kit fehlen " + juce::String (kit.missingSamples) + " von "
        + juce::String (kit.missingSamples + static_cast<int> (kit.samples.size()))
        + juce::String::fromUTF8 (" Samples (nicht gefunden oder nicht lesbar)");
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
    juce::AudioBuffer<float> silence (2, settings.blockSize);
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

int run (const juce::StringArray& args)
{
    const auto options = parseRenderOptions (args);
    const auto events = readEvents (options);
    checkLength (events, options);

    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    const auto values = parameterValues (processor, options.parameters);
    requireKitFile (options.kit);
    const auto target = outputTarget (options);
    for (const auto& [parameter, value] : values)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    // The kit loads on the processor's loading thread, the room's impulse on the
    // convolution's: preparing meanwhile lets both run at once.
    processor.selectKit (drums::infoForSfz (options.kit));
    processor.prepareToPlay (options.settings.sampleRate, options.settings.blockSize);
    const auto kit = awaitKit (processor, options);
    waitForRoom (processor, options.settings);

    ReplacingFile output (target);
    if (! output.isReady())
        throw RunError{ "Die Ausgabedatei konnte nicht angelegt werden: " + target.getFullPathName() };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // A render of a second or less is over before a bar would say anything.
    const bool longRender =
        ! events.empty() && static_cast<double> (events.back().sample) > options.settings.sampleRate;
    ProgressLine progress (std::cerr, longRender && isatty (STDERR_FILENO) != 0);
    const bool written = offline::renderToWav (processor,
                                               events,
                                               options.settings,
                                               output.file(),
                                               [&progress] (double done) { progress.show (done); });
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    progress.finish();

    if (! written || ! output.commit())
        throw RunError{ "Die Ausgabedatei konnte nicht geschrieben werden: " + target.getFullPathName() };
    const double audioSeconds =
        static_cast<double> (offline::renderLength (events, options.settings)) / options.settings.sampleRate;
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

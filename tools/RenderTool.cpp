// trumbel-render: plays a MIDI file through the processor and writes the sound to a WAV file.

#include "OfflineRender.h"
#include "processor/RoomImpulse.h"

#include <iostream>

namespace
{
const char* const usage =
    "Aufruf: trumbel-render --kit KIT --midi DATEI.mid --out DATEI.wav [--rate 48000] [--block 512]\n"
    "                      [--set PARAMETER=WERT]... [--tail SEKUNDEN]\n"
    "  KIT: eine .sfz-Datei oder ein Ordner mit kit.sfz\n";

struct Options
{
    juce::File kit, midi, out;
    offline::Settings settings;
    juce::StringPairArray parameters{ false };
};

/** A usage error: German text, exit status 2. */
struct UsageError
{
    juce::String message;
};

juce::File fileArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

double numberArgument (const juce::String& name, const juce::String& text, double lowest, double highest)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-.0123456789eE") || trimmed.getDoubleValue() < lowest
        || trimmed.getDoubleValue() > highest)
        throw UsageError{ juce::String::fromUTF8 ("Ungültiger Wert für ") + name + ": " + text };
    return trimmed.getDoubleValue();
}

Options parse (const juce::StringArray& args)
{
    Options options;
    for (int i = 0; i < args.size(); i += 2)
    {
        const auto& name = args[i];
        if (i + 1 >= args.size())
            throw UsageError{ "Zu " + name + " fehlt der Wert." };
        const auto& value = args[i + 1];
        if (name == "--kit")
            options.kit = fileArgument (value);
        else if (name == "--midi")
            options.midi = fileArgument (value);
        else if (name == "--out")
            options.out = fileArgument (value);
        else if (name == "--rate")
            options.settings.sampleRate = numberArgument (name, value, 8000.0, 384000.0);
        else if (name == "--block")
            options.settings.blockSize = static_cast<int> (numberArgument (name, value, 1.0, 65536.0));
        else if (name == "--tail")
            options.settings.tailSeconds = numberArgument (name, value, 0.0, 600.0);
        else if (name == "--set" && value.containsChar ('='))
            options.parameters.set (value.upToFirstOccurrenceOf ("=", false, false),
                                    value.fromFirstOccurrenceOf ("=", false, false));
        else
            throw UsageError{ "Unbekannte Angabe: " + name + " " + value };
    }
    if (options.kit == juce::File() || options.midi == juce::File() || options.out == juce::File())
        throw UsageError{ juce::String::fromUTF8 ("--kit, --midi und --out sind nötig.") };
    if (options.kit.isDirectory())
        options.kit = options.kit.getChildFile ("kit.sfz");
    return options;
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
                             static_cast<float> (numberArgument (id, requested[id], range.start, range.end)));
    }
    return values;
}

/** The room loads its impulse in the background; silence goes through until it is in use
    and its crossfade is over, then the room starts afresh, so that every render sounds the
    same to the bit, however long the loading took. */
void waitForRoom (TrumbelProcessor& processor, const offline::Settings& settings)
{
    juce::AudioBuffer<float> silence (2, settings.blockSize);
    juce::MidiBuffer none;
    // Until then the convolution holds a placeholder impulse of its own.
    const int roomLength = makeRoomImpulse (settings.sampleRate).getNumSamples();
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
    const auto options = parse (args);
    std::vector<offline::TimedNote> events;
    if (! offline::readMidiFile (options.midi, options.settings.sampleRate, events))
        throw UsageError{ juce::String::fromUTF8 ("Die MIDI-Datei fehlt oder ist beschädigt: ")
                          + options.midi.getFullPathName() };

    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    const auto values = parameterValues (processor, options.parameters);
    if (! options.kit.existsAsFile())
    {
        std::cerr << "SFZ-Datei nicht gefunden: " << options.kit.getFullPathName() << "\n";
        return 1;
    }
    processor.selectKit (drums::infoForSfz (options.kit));
    while (processor.loading)
        juce::Thread::sleep (5);
    {
        const juce::ScopedLock lock (processor.stateLock);
        if (processor.loadedKit == nullptr)
        {
            std::cerr << processor.loadError << "\n";
            return 1;
        }
    }
    for (const auto& [parameter, value] : values)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    processor.prepareToPlay (options.settings.sampleRate, options.settings.blockSize);
    waitForRoom (processor, options.settings);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const bool showProgress =
        ! events.empty() && static_cast<double> (events.back().sample) > options.settings.sampleRate;
    const auto audio =
        offline::render (processor,
                         events,
                         options.settings,
                         [showProgress] (double done)
                         {
                             if (showProgress)
                                 std::cerr << "\r[" << std::string (static_cast<size_t> (done * 40), '#')
                                           << std::string (40 - static_cast<size_t> (done * 40), '.') << "] "
                                           << static_cast<int> (done * 100) << " %" << std::flush;
                         });
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    if (showProgress)
        std::cerr << "\n";

    if (! offline::writeWav (audio, options.settings.sampleRate, options.out))
    {
        std::cerr << "Die Ausgabedatei konnte nicht geschrieben werden: " << options.out.getFullPathName()
                  << "\n";
        return 1;
    }
    const double audioSeconds = audio.getNumSamples() / options.settings.sampleRate;
    std::cerr << "Fertig: " << decimal (audioSeconds) << " s Audio in " << decimal (seconds)
              << " s gerechnet (" << decimal (audioSeconds / std::max (seconds, 1e-6))
              << "-fache Echtzeit).\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    try
    {
        return run (args);
    }
    catch (const UsageError& error)
    {
        std::cerr << error.message << "\n" << usage;
        return 2;
    }
}

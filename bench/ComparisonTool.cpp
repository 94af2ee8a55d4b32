// trumbel-compare-inputs: prepares what the player comparison (compare-players.sh) feeds
// to every player, and measures what they wrote.

#include "BenchmarkMidi.h"
#include "DrumGizmoKit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
const char* const usage =
    "Aufruf:\n"
    "  trumbel-compare-inputs midi ORDNER            groove.mid, stress.mid, single.mid schreiben\n"
    "  trumbel-compare-inputs drumgizmo HYDROGEN-KIT ORDNER\n"
    "                                                das Hydrogen-Kit als DrumGizmo-Kit\n"
    "  trumbel-compare-inputs seconds DATEI.wav      Dauer der Datei in Sekunden\n";

// Relative paths start from the working directory, while an absolute path is taken as it stands.
juce::File argumentFile (const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argument));
}

bool writeMidi (const juce::MidiFile& midi, const juce::File& file)
{
    juce::FileOutputStream stream (file);
    // JUCE opens an existing file with the position at its end. Without going back to 0 and
    // truncating, a second run would append its MIDI data to the old file.
    return stream.openedOk() && stream.setPosition (0) && stream.truncate().wasOk() && midi.writeTo (stream);
}

int midi (const juce::File& folder)
{
    // An existing folder counts as success. The chain stops at the first failure, and files
    // written before it stay in place.
    if (! folder.createDirectory()
        || ! writeMidi (benchmarkmidi::groove(), folder.getChildFile ("groove.mid"))
        || ! writeMidi (benchmarkmidi::stress(), folder.getChildFile ("stress.mid"))
        || ! writeMidi (benchmarkmidi::single(), folder.getChildFile ("single.mid")))
    {
        std::cerr << "Die MIDI-Dateien konnten nicht geschrieben werden: " << folder.getFullPathName()
                  << "\n";
        return 1;
    }
    return 0;
}

int drumgizmo (const juce::File& hydrogenKit, const juce::File& folder)
{
    juce::String error;
    if (! writeDrumGizmoKit (hydrogenKit, folder, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}

int seconds (const juce::File& file)
{
    juce::AudioFormatManager formats;
    // Without registered formats the manager has nothing to open a file with, and every file would
    // count as unreadable.
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The rate is checked as well because the duration is divided by it.
    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        std::cerr << "Keine lesbare Audiodatei: " << file.getFullPathName() << "\n";
        return 1;
    }
    // Standard output carries the bare number, such as 2 for 96000 frames at 48 kHz, so a script
    // can read it; messages go to the error stream.
    std::cout << static_cast<double> (reader->lengthInSamples) / reader->sampleRate << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Each command needs at least one argument after it, so a shorter call matches none and ends
    // at the usage text.
    const juce::String command = argc >= 3 ? argv[1] : "";
    if (command == "midi" && argc == 3)
        return midi (argumentFile (argv[2]));
    if (command == "drumgizmo" && argc == 4)
        return drumgizmo (argumentFile (argv[2]), argumentFile (argv[3]));
    if (command == "seconds" && argc == 3)
        return seconds (argumentFile (argv[2]));
    std::cerr << usage;
    // Tells a wrong call (2) apart from a command that was run and failed (1).
    return 2;
}

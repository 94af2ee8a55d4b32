#include "testsupport/MidiFiles.h"

namespace testsupport
{
juce::File writeMidiFile (const juce::File& file,
                          std::initializer_list<juce::MidiMessageSequence> tracks,
                          int ticksPerQuarterNote)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    for (const auto& track : tracks)
        midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace testsupport

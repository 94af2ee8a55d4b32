#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The MIDI files of the player comparison, all notes on the General MIDI drum channel 10. */
namespace benchmarkmidi
{
/** Two minutes of rock groove at 120 BPM: eighth-note hi-hat, kick, snare, crashes on every
    eighth bar, a ride section with bell, open hi-hats closed by the pedal, tom fills. */
juce::MidiFile groove();

/** One minute of sixteen drum notes on every sixteenth note at 120 BPM: far more voices
    than a 128-voice pool holds, so every player must steal. */
juce::MidiFile stress();

/** One snare hit: rendering it takes little more than starting the player and loading its
    sounds. */
juce::MidiFile single();
} // namespace benchmarkmidi

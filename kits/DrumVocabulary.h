#pragma once

/** The nine mixer channels and the General MIDI drum vocabulary. Pure table look-ups,
    safe on the audio thread. */
namespace drums
{
constexpr int numChannels = 9;

/** Display name of channel 0..8. */
const char* channelName (int channel);

/** The mixer channel of a hit, decided by its MIDI note alone; every note outside
    35..98 belongs to channel 8 (percussion). */
int channelForNote (int note);

/** German General MIDI drum name of notes 27..98; the empty text for every other note. */
const char* drumNoteName (int note);
} // namespace drums

/** Parameter ID stems of the channels, in channel order. */
extern const char* const channelIds[drums::numChannels];

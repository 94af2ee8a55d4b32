#pragma once

/** The nine mixer channels and the General MIDI drum vocabulary. Pure table look-ups,
    safe on the audio thread. */
namespace drums
{
constexpr int numChannels = 9;

/** The General MIDI drum notes, named as the kit names them, and the notes above 87 that
    kits commonly add for the half-open hi-hat, cymbal chokes and rim shots. */
namespace gm
{
constexpr int sticks = 31;
constexpr int kick2 = 35;
constexpr int kick = 36;
constexpr int sidestick = 37;
constexpr int snare = 38;
constexpr int handclap = 39;
constexpr int snareRim = 40;
constexpr int floorTomLow = 41;
constexpr int hiHatClosed = 42;
constexpr int floorTom = 43;
constexpr int hiHatPedal = 44;
constexpr int tom2Low = 45;
constexpr int hiHatOpen = 46;
constexpr int tom2 = 47;
constexpr int tom1 = 48;
constexpr int crash1 = 49;
constexpr int tom1High = 50;
constexpr int ride = 51;
constexpr int china = 52;
constexpr int rideBell = 53;
constexpr int tambourine = 54;
constexpr int splash = 55;
constexpr int cowbell = 56;
constexpr int crash2 = 57;
constexpr int ride2 = 59;
constexpr int bongoHigh = 60;
constexpr int bongoLow = 61;
constexpr int congaHighMuted = 62;
constexpr int congaHighOpen = 63;
constexpr int congaLow = 64;
constexpr int timbaleHigh = 65;
constexpr int timbaleLow = 66;
constexpr int agogoHigh = 67;
constexpr int agogoLow = 68;
constexpr int cabasa = 69;
constexpr int maracas = 70;
constexpr int guiroShort = 73;
constexpr int guiroLong = 74;
constexpr int claves = 75;
constexpr int woodblockHigh = 76;
constexpr int woodblockLow = 77;
constexpr int triangleMuted = 80;
constexpr int triangleOpen = 81;
constexpr int shaker = 82;
constexpr int hiHatHalfOpen = 88;
constexpr int crash1Choke = 89;
constexpr int crash2Choke = 90;
constexpr int rideChoke = 91;
constexpr int tomRim = 92;
constexpr int floorTomRim = 93;
constexpr int crash3 = 94;
constexpr int china2 = 95;
constexpr int chinaChoke = 96;
constexpr int snareOff = 97;
constexpr int rideCrash = 98;
} // namespace gm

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

#pragma once

#include "kits/KitLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Files that tests write for themselves: kit texts and small audio files. */
namespace testfiles
{
/** A fresh folder below the system's temporary folder, deleted with everything in it. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& root() const { return folder; }
    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    /** Writes the text (creating folders on the way) and returns the file. */
    juce::File write (const juce::String& relativePath, const juce::String& text) const;

private:
    juce::File folder;
};

/** Writes an audio file in the format that its extension names (wav, flac, ogg, …), with
    every frame of channel c holding channelValue (c). */
void writeAudio (const juce::File& file, int channels, int frames, double sampleRate = 44100.0);

/** The value that writeAudio puts into a channel: distinct per channel, exact in 16 bits. */
float channelValue (int channel);

/** Loads the kit that the file names. */
std::unique_ptr<drums::Kit>
    load (const juce::File& sfzFile, juce::String& error, const std::function<bool()>& cancelled = {});
} // namespace testfiles

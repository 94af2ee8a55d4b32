// Feeds arbitrary bytes to the kit loader as a kit file, through the preprocessor (the
// input may include itself as "kit.sfz" and the helper files beside it), the header scan,
// opcode parsing and region building, and on its own through the header scan.

#include "kits/KitLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>

namespace
{
juce::File workFolder;

void writeSample (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    auto writer =
        wav.createWriterFor (stream,
                             juce::AudioFormatWriterOptions{}.withSampleRate (44100.0).withNumChannels (1));
    juce::AudioBuffer<float> audio (1, 16);
    audio.clear();
    writer->writeFromAudioSampleBuffer (audio, 0, 16);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    workFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("trumbel-fuzz", "");
    workFolder.getChildFile ("sub").createDirectory();
    workFolder.getChildFile ("sub/inc.sfz")
        .replaceWithText ("<group> key=38 #include \"../kit.sfz\"\n#define $K 40\n");
    writeSample (workFolder.getChildFile ("a.wav"));
    writeSample (workFolder.getChildFile ("sub/b.wav"));
    std::atexit ([] { workFolder.deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto kitFile = workFolder.getChildFile ("kit.sfz");
    kitFile.replaceWithData (data, size);

    drums::KitInfo info;
    info.sfzFile = kitFile;
    juce::String error;
    const auto kit = drums::loadKit (info, error, {});
    if (kit == nullptr && error.isEmpty())
        __builtin_trap(); // a failure must always say why

    drums::parseSfz (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size)));
    return 0;
}

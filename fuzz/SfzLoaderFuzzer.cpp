// Feeds arbitrary bytes to the kit loader as a kit file, through the preprocessor (the
// input may include itself as "kit.sfz" and the helper files beside it), the header scan,
// opcode parsing and region building, and on its own through the header scan.

#include "testsupport/AudioFiles.h"
#include "testsupport/DiskKits.h"

#include <cstddef>
#include <cstdint>

namespace
{
const testsupport::TempFolder& workFolder()
{
    static const testsupport::TempFolder folder;
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto& folder = workFolder();
    folder.write ("sub/inc.sfz", "<group> key=38 #include \"../kit.sfz\"\n#define $K 40\n");
    const auto silence = testsupport::constantAudio (1, 16, 0.0f);
    testsupport::writeAudio (folder.file ("a.wav"), silence);
    testsupport::writeAudio (folder.file ("sub/b.wav"), silence);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto kitFile = workFolder().file ("kit.sfz");
    kitFile.replaceWithData (data, size);

    juce::String error;
    const auto kit = testsupport::loadKitFile (kitFile, error);
    if (kit == nullptr && error.isEmpty())
        __builtin_trap(); // a failure must always say why

    drums::parseSfz (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size)));
    return 0;
}

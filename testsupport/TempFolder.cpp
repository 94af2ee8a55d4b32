#include "TempFolder.h"

#include <stdexcept>

namespace testsupport
{
// A random name: tests that run in parallel processes would otherwise pick the same
// "next free" folder, and one would delete it under the other.
TempFolder::TempFolder()
    : folder (
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile (
                "trumbel-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                ""))
{
    folder.createDirectory();
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

juce::File TempFolder::write (const juce::String& relativePath, const juce::String& text) const
{
    const auto target = file (relativePath);
    target.getParentDirectory().createDirectory();
    if (! target.replaceWithText (text, false, false, nullptr))
        throw std::runtime_error ("cannot write " + target.getFullPathName().toStdString());
    return target;
}
} // namespace testsupport

#include "RegularFile.h"

namespace regularfile
{
bool read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content, juce::String& problem)
{
    switch (drums::readRegularFile (file, maxBytes, content))
    {
        case drums::FileProblem::none:
            return true;
        case drums::FileProblem::missing:
            problem = "fehlt";
            break;
        case drums::FileProblem::unreadable:
            problem = "nicht lesbar";
            break;
        case drums::FileProblem::notRegular:
            problem = juce::String::fromUTF8 ("keine gewöhnliche Datei, sondern ein Ordner, Gerät oder FIFO");
            break;
        case drums::FileProblem::tooLarge:
            problem =
                juce::String::fromUTF8 ("größer als ") + juce::String (maxBytes / (1024 * 1024)) + " MB";
            break;
        case drums::FileProblem::changedWhileRead:
            problem = juce::String::fromUTF8 ("beim Lesen verändert");
            break;
    }
    return false;
}
} // namespace regularfile

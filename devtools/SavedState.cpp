#include "SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Where the literal after the state property begins and ends (its quotes excluded).
juce::Range<int> lv2StateLiteral (const juce::String& turtle)
{
    const int property = turtle.indexOf ("StateString>");
    const int open = property < 0 ? -1 : turtle.indexOfChar (property, '"');
    const int close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
}
} // namespace

std::unique_ptr<juce::XmlElement> stateFromBase64 (const juce::String& text)
{
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::String stateToBase64 (const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block.toBase64Encoding();
}

bool readLv2State (const juce::File& file, juce::String& state)
{
    const auto turtle = file.loadFileAsString();
    const auto literal = lv2StateLiteral (turtle);
    if (literal.isEmpty())
        return false;
    state = turtle.substring (literal.getStart(), literal.getEnd());
    return true;
}

bool replaceLv2State (const juce::File& file, const juce::String& state)
{
    const auto turtle = file.loadFileAsString();
    const auto literal = lv2StateLiteral (turtle);
    // Without a line-ending argument JUCE would turn every line ending into CR LF.
    return ! literal.isEmpty()
        && file.replaceWithText (turtle.replaceSection (literal.getStart(), literal.getLength(), state),
                                 false,
                                 false,
                                 nullptr);
}

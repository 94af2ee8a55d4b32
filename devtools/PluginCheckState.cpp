#include "PluginCheckState.h"

#include <cstring>
#include <optional>

namespace plugincheck
{
namespace
{
using Edit = std::function<void (juce::XmlElement&)>;

constexpr size_t savedFormHeader = 8; // the magic number and the text's byte count

bool isProcessorTree (const juce::XmlElement& xml) { return xml.getTagName().equalsIgnoreCase ("TRUMBEL"); }

bool isBase64Character (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
}

/** The edited token when it encodes the processor's saved form; anything a host appends
    after the form (JUCE's VST3 wrapper adds data of its own) is kept. */
std::optional<juce::String> editedToken (const juce::String& token, const Edit& edit)
{
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (token) || block.getSize() <= savedFormHeader
        || std::memcmp (block.getData(), "VC2!", 4) != 0)
        return std::nullopt;
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    if (xml == nullptr || ! isProcessorTree (*xml))
        return std::nullopt;
    const auto formSize = savedFormHeader + static_cast<size_t> (block.getBitRange (32, 32)) + 1;
    edit (*xml);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    if (formSize < block.getSize())
        edited.append (static_cast<const char*> (block.getData()) + formSize, block.getSize() - formSize);
    return edited.toBase64Encoding();
}

int editTokens (juce::String& text, const Edit& edit)
{
    juce::String result;
    int edits = 0;
    for (int start = 0; start < text.length();)
    {
        auto end = start;
        while (end < text.length() && isBase64Character (text[end]))
            ++end;
        if (end == start)
        {
            result << text.substring (start, ++end);
        }
        else if (const auto replaced = editedToken (text.substring (start, end), edit))
        {
            result << *replaced;
            ++edits;
        }
        else
        {
            result << text.substring (start, end);
        }
        start = end;
    }
    text = result;
    return edits;
}

int editTexts (juce::XmlElement& xml, const Edit& edit)
{
    int edits = 0;
    for (auto* child : xml.getChildIterator())
    {
        if (! child->isTextElement())
        {
            edits += editTexts (*child, edit);
            continue;
        }
        auto text = child->getText();
        if (const auto count = editTokens (text, edit); count > 0)
        {
            child->setText (text);
            edits += count;
        }
    }
    return edits;
}
} // namespace

bool editProcessorState (juce::MemoryBlock& state, const Edit& edit)
{
    if (auto xml =
            juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
    {
        if (isProcessorTree (*xml))
            edit (*xml);
        else if (editTexts (*xml, edit) == 0)
            return false;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        return true;
    }
    auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()),
                                        static_cast<int> (state.getSize()));
    if (editTokens (text, edit) == 0)
        return false;
    state.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return true;
}
} // namespace plugincheck

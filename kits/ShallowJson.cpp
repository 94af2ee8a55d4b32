#include "kits/ShallowJson.h"

#include <algorithm>

namespace drums
{
namespace
{
/** Moves past a JSON string whose opening quote has been read, as JUCE's reader does: a
    backslash takes the next character with it. */
void skipJsonString (juce::String::CharPointerType& text, juce::juce_wchar quote)
{
    while (! text.isEmpty())
    {
        const auto c = text.getAndAdvance();
        if (c == quote)
            return;
        if (c == '\\' && ! text.isEmpty())
            text.getAndAdvance();
    }
}
} // namespace

bool isShallowJson (const juce::String& json, int maxDepth)
{
    int depth = 0;
    for (auto text = json.getCharPointer(); ! text.isEmpty();)
    {
        const auto c = text.getAndAdvance();
        if (c == '"' || c == '\'')
            skipJsonString (text, c);
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            depth = std::max (0, depth - 1);
        else if (c == '-')
        {
            text = text.findEndOfWhitespace();
            if (text.isEmpty())
                return false;
            text.getAndAdvance();
        }
    }
    return true;
}
} // namespace drums

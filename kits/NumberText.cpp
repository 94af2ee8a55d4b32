#include "kits/NumberText.h"

namespace drums
{
std::string withBoundedExponents (std::string text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != 'e' && text[i] != 'E')
            continue;
        size_t start = i + 1;
        if (start < text.size() && (text[start] == '+' || text[start] == '-'))
            ++start;
        while (start < text.size() && text[start] == '0')
            ++start;
        size_t end = start;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end - start > 4)
            text.replace (start, end - start, "9999");
    }
    return text;
}
} // namespace drums

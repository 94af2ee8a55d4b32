#pragma once

#include <string>

namespace drums
{
/** The text with every exponent of more than four digits (after leading zeros) shortened
    to 9999. JUCE's number reader adds exponent digits up in an int, which overflows; beyond
    four digits an exponent means infinity or zero anyway. */
std::string withBoundedExponents (std::string text);
} // namespace drums

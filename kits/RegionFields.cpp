#include "kits/RegionFields.h"

#include "kits/KitLoader.h"
#include "kits/NumberText.h"

#include <algorithm>
#include <cmath>

namespace drums
{
namespace
{
/** The number as parseSfzNumber reads it, in double precision, so that frame numbers above
    2^24 stay exact; "nan" reads as a number but means none, 0. */
double readDouble (const juce::String& text)
{
    const auto bounded = withBoundedExponents (text.toStdString());
    juce::CharPointer_UTF8 characters (bounded.c_str());
    const double parsed = juce::CharacterFunctions::readDoubleValue (characters);
    return std::isnan (parsed) ? 0.0 : parsed;
}

/** Truncates toward zero, clamping first: a cast of an out-of-range value is undefined. */
template <typename Integer>
Integer truncateClamped (double v)
{
    constexpr auto lowest = static_cast<double> (std::numeric_limits<Integer>::lowest());
    // The type's maximum plus one, a power of two; exact for both int32 and int64.
    constexpr auto highest = static_cast<double> (std::numeric_limits<Integer>::max() / 2 + 1) * 2.0;
    if (std::isnan (v))
        return 0;
    if (v <= lowest)
        return std::numeric_limits<Integer>::lowest();
    if (v >= highest)
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer> (v);
}

OffMode offModeFrom (const juce::String& text, OffMode present)
{
    const std::pair<const char*, OffMode> modes[] = { { "fast", OffMode::fast },
                                                      { "normal", OffMode::normal },
                                                      { "time", OffMode::time } };
    for (const auto& [word, mode] : modes)
        if (text.equalsIgnoreCase (word))
            return mode;
    return present;
}

/** The value of a text that is not empty; a note that is no note keeps the present value. */
template <typename Value>
Value valueFrom (OpcodeReading reading, const juce::String& text, [[maybe_unused]] Value present)
{
    if constexpr (std::is_same_v<Value, bool>)
        return text.equalsIgnoreCase ("attack");
    else if constexpr (std::is_same_v<Value, OffMode>)
        return offModeFrom (text, present);
    else if constexpr (std::is_floating_point_v<Value>)
        return reading == OpcodeReading::percent ? parseSfzNumber (text) / 100.0f : parseSfzNumber (text);
    else if constexpr (std::is_same_v<Value, int32_t>)
        return reading == OpcodeReading::note ? parseSfzNote (text, present)
                                              : truncateClamped<Value> (readDouble (text));
    else
        return truncateClamped<Value> (readDouble (text));
}
} // namespace

float parseSfzNumber (const juce::String& text)
{
    const double parsed = readDouble (text);
    // Beyond the float range is infinite.
    if (std::abs (parsed) > static_cast<double> (std::numeric_limits<float>::max()))
        return parsed > 0.0 ? std::numeric_limits<float>::infinity()
                            : -std::numeric_limits<float>::infinity();
    return static_cast<float> (parsed);
}

void readRegionField (const RegionField& field, const juce::String& text, Region& region)
{
    std::visit (
        [&] (const auto& slot)
        {
            using Value = std::remove_reference_t<decltype (region.*slot.member)>;
            auto& value = region.*slot.member;
            if (text.isNotEmpty())
                value = valueFrom (field.reading, text, value);
            if constexpr (! std::is_same_v<Value, bool>)
                value = std::clamp (value, slot.lowest, slot.highest);
        },
        field.slot);
}
} // namespace drums

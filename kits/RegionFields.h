#pragma once

#include "kits/Kit.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

namespace drums
{
/** How the text of a region opcode becomes its member's value. */
enum class OpcodeReading
{
    number, // a decimal number; an integer member keeps it truncated toward zero
    note, // a MIDI note number or a note name such as "c#4"
    percent, // a number in percent, kept as a fraction
    attackTrigger, // true for "attack" in any case, false for any other trigger
    offMode // "fast", "normal" or "time" in any case; any other word keeps the standard fade
};

/** Where a region opcode's value lives, its value in a region that sets no opcode, and
    the range it is clamped to once read. */
template <typename Value>
struct FieldSlot
{
    Value Region::*member;
    Value fallback;
    Value lowest;
    Value highest;
};

/** One region opcode: its name in SFZ text, the name of its Region member (trumbel-kit
    writes the member under that name) and how it is read. */
struct RegionField
{
    const char* opcode;
    const char* name;
    OpcodeReading reading;
    std::
        variant<FieldSlot<int32_t>, FieldSlot<int64_t>, FieldSlot<float>, FieldSlot<bool>, FieldSlot<OffMode>>
            slot;
};

//==============================================================================
namespace fieldbounds
{
template <typename Value>
struct Exactly
{
    using Type = Value;
};

/** Names the type of a parameter without deducing from it, so that 0 may stand for an int64_t. */
template <typename Value>
using Of = typename Exactly<Value>::Type;

template <typename Value>
constexpr Value none (bool upper)
{
    // Infinity, not the largest float: a clamp must leave an infinite value infinite.
    if constexpr (std::is_floating_point_v<Value>)
        return upper ? std::numeric_limits<Value>::infinity() : -std::numeric_limits<Value>::infinity();
    else
        return upper ? std::numeric_limits<Value>::max() : std::numeric_limits<Value>::lowest();
}
} // namespace fieldbounds

template <typename Value>
constexpr RegionField numberField (const char* opcode,
                                   const char* name,
                                   Value Region::*member,
                                   fieldbounds::Of<Value> fallback,
                                   fieldbounds::Of<Value> lowest = fieldbounds::none<Value> (false),
                                   fieldbounds::Of<Value> highest = fieldbounds::none<Value> (true))
{
    return { opcode, name, OpcodeReading::number, FieldSlot<Value>{ member, fallback, lowest, highest } };
}

constexpr RegionField noteField (const char* opcode,
                                 const char* name,
                                 int32_t Region::*member,
                                 int32_t fallback,
                                 int32_t lowest = fieldbounds::none<int32_t> (false),
                                 int32_t highest = fieldbounds::none<int32_t> (true))
{
    return { opcode, name, OpcodeReading::note, FieldSlot<int32_t>{ member, fallback, lowest, highest } };
}

constexpr RegionField percentField (const char* opcode,
                                    const char* name,
                                    float Region::*member,
                                    float fallback,
                                    float lowest,
                                    float highest)
{
    return { opcode, name, OpcodeReading::percent, FieldSlot<float>{ member, fallback, lowest, highest } };
}

constexpr RegionField attackTriggerField (const char* opcode, const char* name, bool Region::*member)
{
    return { opcode, name, OpcodeReading::attackTrigger, FieldSlot<bool>{ member, true, false, true } };
}

constexpr RegionField offModeField (const char* opcode, const char* name, OffMode Region::*member)
{
    return { opcode,
             name,
             OpcodeReading::offMode,
             FieldSlot<OffMode>{ member, OffMode::standard, OffMode::standard, OffMode::time } };
}

//==============================================================================
/** Every region opcode, in the order of Region's members; the loader reads them, trumbel-kit
    writes them. Opcode names are lower case, as the header scan stores them. The key=
    shorthand, which sets the defaults of other opcodes, and a key range that runs backwards
    are the loader's business. */
inline constexpr RegionField regionFields[] = {
    noteField ("lokey", "loKey", &Region::loKey, 0, 0, 127),
    noteField ("hikey", "hiKey", &Region::hiKey, 127, 0, 127),
    numberField ("lovel", "loVel", &Region::loVel, 1),
    numberField ("hivel", "hiVel", &Region::hiVel, 127),
    numberField ("lorand", "loRand", &Region::loRand, 0.0f),
    numberField ("hirand", "hiRand", &Region::hiRand, 1.0f),
    numberField ("seq_length", "seqLength", &Region::seqLength, 1, 1),
    numberField ("seq_position", "seqPosition", &Region::seqPosition, 1, 1),
    numberField ("group", "group", &Region::group, 0),
    numberField ("off_by", "offBy", &Region::offBy, 0),
    numberField ("volume", "volumeDb", &Region::volumeDb, 0.0f, quietestLevelDb, loudestLevelDb),
    numberField ("pan", "pan", &Region::pan, 0.0f, -100.0f, 100.0f),
    numberField ("tune", "tuneCents", &Region::tuneCents, 0.0f),
    numberField ("transpose", "transpose", &Region::transpose, 0.0f),
    noteField ("pitch_keycenter", "keyCenter", &Region::keyCenter, 0),
    numberField ("pitch_keytrack", "keyTrack", &Region::keyTrack, 100.0f),
    percentField ("amp_veltrack", "velTrack", &Region::velTrack, 1.0f, 0.0f, 1.0f),
    numberField ("ampeg_release", "releaseSeconds", &Region::releaseSeconds, 0.0f, 0.0f, longestFadeSeconds),
    numberField ("offset", "offset", &Region::offset, 0),
    attackTriggerField ("trigger", "onAttack", &Region::onAttack),
    numberField ("end", "end", &Region::end, -1, -1),
    numberField ("rt_decay", "rtDecay", &Region::rtDecay, 0.0f, 0.0f, 200.0f),
    // Unclamped: a keyswitch outside the keys can never be the last one pressed.
    noteField ("sw_last", "swLast", &Region::swLast, -1),
    percentField ("amplitude", "amplitude", &Region::amplitude, 1.0f, 0.0f, 1.0f),
    offModeField ("off_mode", "offMode", &Region::offMode),
    numberField ("off_time", "offTime", &Region::offTime, 0.006f, 0.0f, longestFadeSeconds),
    numberField ("note_polyphony", "notePolyphony", &Region::notePolyphony, 0, 0, 128),
    numberField ("polyphony", "polyphony", &Region::polyphony, 0, 0, 128),
};

/** A decimal number as region opcodes are read: leading white space skipped, reading stops
    at the first other character, nothing readable is 0, beyond the float range infinite. */
float parseSfzNumber (const juce::String& text);

/** Reads the field's value text into the region and clamps it; an empty text leaves the
    member's present value, clamped. */
void readRegionField (const RegionField& field, const juce::String& text, Region& region);
} // namespace drums

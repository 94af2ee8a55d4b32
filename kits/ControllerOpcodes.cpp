/*
 * Turns the opcodes that deal with controllers, keyswitches and velocity curves into kit data that
 * regions refer to by index. The region readers first gather a region's values in ordered maps,
 * which settle duplicates, then append them to vectors shared by the whole kit and store the start
 * and count, or the curve's index, in the region. The header reader writes controller defaults and
 * keyswitches straight into the kit. Indices stay valid because these vectors are appended to here
 * and not reordered. The tables of prefixes drive both the reading and the test of which opcodes
 * are read.
 */
#include "kits/ControllerOpcodes.h"

#include "kits/RegionFields.h"

#include <algorithm>
#include <optional>

namespace drums
{
namespace
{
/** The number that follows the prefix and ends the name, when it is one of the 128. */
std::optional<int> numberAfter (const juce::String& name, const char* prefix)
{
    if (! name.startsWith (prefix))
        return std::nullopt;
    const auto digits = name.substring (static_cast<int> (std::strlen (prefix)));
    // Three digits at most keep the conversion from overflowing; leading zeros pass, so "locc007"
    // gives 7, while "locc128" fails the range test below.
    if (digits.isEmpty() || digits.length() > 3 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    const int number = digits.getIntValue();
    return number <= 127 ? std::optional<int> (number) : std::nullopt;
}

// A quick test that spares names without a number at their end the comparison with each prefix.
bool endsInDigit (const juce::String& name)
{
    return name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter());
}

// One bound of a controller condition: upper chooses whether the value becomes the range's high or
// low end.
struct ConditionOpcode
{
    const char* prefix;
    bool upper;
    float scale; // from the opcode's value to the controller range 0 to 1
};

// A high-resolution bound is read after its 0-127 twin (the table is in name order) and wins.
const ConditionOpcode conditionOpcodes[] = {
    { "locc", false, 1.0f / 127.0f },
    { "hicc", true, 1.0f / 127.0f },
    { "lohdcc", false, 1.0f },
    { "hihdcc", true, 1.0f },
};

// A controller's effect on one target. Several prefixes may share a target, and their depths then
// compete for the same entry.
struct ModulationOpcode
{
    const char* prefix;
    ModulationTarget target;
    float lowest; // the depth's range: beyond it a voice's gain or pan runs to infinity or NaN
    float highest;
};

constexpr float panDepth = 200.0f;
constexpr float amplitudeDepth = 100.0f;
constexpr float pitchDepth = 9600.0f;

// Spellings of one target name the same thing; the _onccN spelling comes later in name order
// and wins. The depths' ranges are those of the SFZ format.
const ModulationOpcode modulationOpcodes[] = {
    { "pan_oncc", ModulationTarget::pan, -panDepth, panDepth },
    { "pan_cc", ModulationTarget::pan, -panDepth, panDepth },
    { "volume_oncc", ModulationTarget::volume, quietestLevelDb, loudestLevelDb },
    { "volume_cc", ModulationTarget::volume, quietestLevelDb, loudestLevelDb },
    { "amplitude_oncc", ModulationTarget::amplitude, -amplitudeDepth, amplitudeDepth },
    { "amplitude_cc", ModulationTarget::amplitude, -amplitudeDepth, amplitudeDepth },
    { "tune_oncc", ModulationTarget::pitch, -pitchDepth, pitchDepth },
    { "pitch_oncc", ModulationTarget::pitch, -pitchDepth, pitchDepth },
    { "tune_cc", ModulationTarget::pitch, -pitchDepth, pitchDepth },
};

struct DefaultOpcode
{
    const char* prefix;
    float scale;
};

const DefaultOpcode defaultOpcodes[] = { { "set_cc", 1.0f / 127.0f }, { "set_hdcc", 1.0f } };

constexpr const char* velocityCurvePrefix = "amp_velcurve_";

// readHeaders looks these up by its own literals, so a name added here must be added there too.
const char* const keyswitchOpcodes[] = { "sw_lokey", "sw_hikey", "sw_default" };

// Gives -1 for a missing opcode and passes it as the parser's fallback; callers still check the
// range, as a note number may lie outside the keys.
int note (const OpcodeTable& opcodes, const char* name)
{
    const auto found = opcodes.find (name);
    return found == opcodes.end() ? -1 : parseSfzNote (found->second, -1);
}

bool isKey (int note) { return note >= 0 && note <= 127; }

/** Gains for all 128 velocities, linear between the points; a curve without a point at
    either end starts at silence and ends at full gain. */
VelocityCurve curveThrough (ControllerOpcodes::CurvePoints points)
{
    // emplace keeps a point that the kit gave at either end. With both ends present, the search
    // below always finds an upper point, and velocity 0 matches exactly, so there is a lower
    // neighbour whenever one is needed.
    points.emplace (0, 0.0f);
    points.emplace (127, 1.0f);
    VelocityCurve curve{};
    auto upper = points.begin();
    for (int velocity = 0; velocity < 128; ++velocity)
    {
        while (upper->first < velocity)
            ++upper;
        if (upper->first == velocity)
        {
            curve[static_cast<size_t> (velocity)] = upper->second;
            continue;
        }
        const auto lower = std::prev (upper);
        // With the single point 64 = 0.5, velocity 32 lies between (0, 0) and (64, 0.5): t is 32 /
        // 64 = 0.5 and the gain 0.25.
        const float t =
            static_cast<float> (velocity - lower->first) / static_cast<float> (upper->first - lower->first);
        curve[static_cast<size_t> (velocity)] = lower->second + t * (upper->second - lower->second);
    }
    return curve;
}
} // namespace

// The region's swLast must already be filled in, since it is taken from the region and not from
// the opcodes.
void ControllerOpcodes::readRegion (const OpcodeTable& opcodes, Region& region)
{
    readConditions (opcodes, region);
    readModulations (opcodes, region);
    readVelocityCurve (opcodes, region);
    if (isKey (region.swLast))
        kit.keyswitches.set (static_cast<size_t> (region.swLast));
}

void ControllerOpcodes::readConditions (const OpcodeTable& opcodes, Region& region)
{
    // Keyed by controller, so that locc and hicc of one number meet in a single range, whichever
    // comes first.
    std::map<int, ControllerRange> ranges;
    for (const auto& [name, value] : opcodes)
    {
        if (! endsInDigit (name) || value.isEmpty())
            continue;
        for (const auto& opcode : conditionOpcodes)
            if (const auto controller = numberAfter (name, opcode.prefix))
            {
                // The first bound seen creates the range and the other end keeps its default until
                // its own opcode comes. For example, hicc4=127 sets hi to 1.
                auto& range = ranges.try_emplace (*controller, ControllerRange{ *controller }).first->second;
                (opcode.upper ? range.hi : range.lo) = parseSfzNumber (value) * opcode.scale;
            }
    }
    if (ranges.empty())
        return;
    // The start index is taken before appending, so the region's conditions form one unbroken run
    // in the kit's vector.
    region.firstCondition = static_cast<int32_t> (kit.controllerRanges.size());
    region.numConditions = static_cast<int32_t> (ranges.size());
    for (const auto& [controller, range] : ranges)
        kit.controllerRanges.push_back (range);
}

void ControllerOpcodes::readModulations (const OpcodeTable& opcodes, Region& region)
{
    // Keyed by controller and target together: one controller may move both pan and volume, but
    // has one depth for each.
    std::map<std::pair<int, ModulationTarget>, float> depths;
    for (const auto& [name, value] : opcodes)
    {
        if (! endsInDigit (name) || value.isEmpty())
            continue;
        for (const auto& opcode : modulationOpcodes)
            if (const auto controller = numberAfter (name, opcode.prefix))
                depths[{ *controller, opcode.target }] =
                    std::clamp (parseSfzNumber (value), opcode.lowest, opcode.highest);
    }
    if (depths.empty())
        return;
    region.firstModulation = static_cast<int32_t> (kit.controllerModulations.size());
    region.numModulations = static_cast<int32_t> (depths.size());
    for (const auto& [key, depth] : depths)
        kit.controllerModulations.push_back ({ key.first, key.second, depth });
}

void ControllerOpcodes::readVelocityCurve (const OpcodeTable& opcodes, Region& region)
{
    CurvePoints points;
    // Names with a common prefix are neighbours in the ordered table, so the walk starts at the
    // first and stops at the first name without it.
    for (auto it = opcodes.lower_bound (velocityCurvePrefix);
         it != opcodes.end() && it->first.startsWith (velocityCurvePrefix);
         ++it)
        if (const auto velocity = numberAfter (it->first, velocityCurvePrefix);
            velocity && it->second.isNotEmpty())
            points[*velocity] = std::clamp (parseSfzNumber (it->second), 0.0f, 1.0f);
    if (points.empty())
        return;
    // Regions with equal points share one curve. The index offered is the vector's current size,
    // which is where the new curve lands if the points were not known yet.
    const auto [known, added] =
        curveIndices.try_emplace (points, static_cast<int32_t> (kit.velocityCurves.size()));
    // The points are passed by value, so the end points added there do not alter the key stored in
    // the map.
    if (added)
        kit.velocityCurves.push_back (curveThrough (points));
    region.velocityCurve = known->second;
}

void ControllerOpcodes::readHeaders (const OpcodeTable& opcodes)
{
    // set_hdcc is handled after set_cc and so wins for the same controller. A set_cc7 of 127 is
    // stored as 1, and larger values are clamped to that.
    for (const auto& opcode : defaultOpcodes)
        for (auto it = opcodes.lower_bound (opcode.prefix);
             it != opcodes.end() && it->first.startsWith (opcode.prefix);
             ++it)
            if (const auto controller = numberAfter (it->first, opcode.prefix);
                controller && it->second.isNotEmpty())
                kit.controllerDefaults[static_cast<size_t> (*controller)] =
                    std::clamp (parseSfzNumber (it->second) * opcode.scale, 0.0f, 1.0f);

    // A range with one end given is that one key; a range around no key adds none.
    const int lo = note (opcodes, "sw_lokey"), hi = note (opcodes, "sw_hikey");
    // The limits keep the index within the 128 keys: 120 to 140 sets 120 to 127. A low end above
    // the high end sets nothing, and keys already set by regions stay set.
    if (lo >= 0 || hi >= 0)
        for (int key = std::max (0, lo >= 0 ? lo : hi); key <= std::min (127, hi >= 0 ? hi : lo); ++key)
            kit.keyswitches.set (static_cast<size_t> (key));
    // A missing or out-of-range note leaves the kit's default as it was.
    if (const int pressed = note (opcodes, "sw_default"); isKey (pressed))
        kit.defaultKeyswitch = pressed;
}

// Judges the name alone, so an opcode whose empty value the readers skip still counts as read.
bool ControllerOpcodes::reads (const juce::String& opcode)
{
    if (std::any_of (std::begin (keyswitchOpcodes),
                     std::end (keyswitchOpcodes),
                     [&] (auto name) { return opcode == name; }))
        return true;
    if (! endsInDigit (opcode))
        return false;
    // Goes through the readers' own tables, so a prefix added to one of them is recognised here as
    // well.
    const auto numbered = [&] (const auto& opcodes)
    {
        return std::any_of (std::begin (opcodes),
                            std::end (opcodes),
                            [&] (const auto& o) { return numberAfter (opcode, o.prefix).has_value(); });
    };
    return numbered (conditionOpcodes) || numbered (modulationOpcodes) || numbered (defaultOpcodes)
        || numberAfter (opcode, velocityCurvePrefix).has_value();
}
} // namespace drums

#pragma once

#include "kits/KitLoader.h"

#include <map>
#include <vector>

namespace drums
{
/** Reads what the player's controls do to a kit: controller gates and modulations
    (loccN, pan_onccN …), velocity curves (amp_velcurve_N), the controllers' starting values
    (set_ccN, set_hdccN) and the keyswitches (sw_lokey, sw_hikey, sw_last, sw_default). */
class ControllerOpcodes
{
public:
    /** Gain (0 to 1) at each velocity that amp_velcurve_N names. */
    using CurvePoints = std::map<int, float>;

    explicit ControllerOpcodes (Kit& kitToFill) : kit (kitToFill) {}

    /** The region's gates, modulations and velocity curve, appended to the kit's tables. */
    void readRegion (const OpcodeTable& opcodes, Region& region);

    /** Controller defaults and keyswitches, wherever a header gives them: in the <control>
        opcodes or in the merged opcodes of any region, whether its sample loads or not. */
    void readHeaders (const OpcodeTable& opcodes);

    /** Whether the opcode, as the header scan stores it, is one that is read here. */
    static bool reads (const juce::String& opcode);

private:
    Kit& kit;
    std::map<CurvePoints, int32_t> curveIndices; // regions with the same points share a curve

    void readConditions (const OpcodeTable& opcodes, Region& region);
    void readModulations (const OpcodeTable& opcodes, Region& region);
    void readVelocityCurve (const OpcodeTable& opcodes, Region& region);
};
} // namespace drums

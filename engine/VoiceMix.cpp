#include "engine/VoiceMixKernels.h"

namespace drums
{
#if TRUMBEL_EIGHT_LANE_MIX
namespace
{
// Asked once as the program starts, so that the audio thread only reads a constant.
const bool processorHasEightLanes = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
} // namespace
#endif

bool mixVoice (VoiceMix& mix)
{
#if TRUMBEL_EIGHT_LANE_MIX
    if (processorHasEightLanes)
        return mixVoiceOnEightLanes (mix);
#endif
    return mixVoiceOnThisTarget (mix);
}
} // namespace drums

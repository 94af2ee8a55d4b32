// Built with AVX2 enabled; called only where the processor has it.
#include "engine/VoiceMixKernels.h"

namespace drums
{
bool mixVoiceOnEightLanes (VoiceMix& mix) { return mixVoiceOnThisTarget (mix); }
} // namespace drums

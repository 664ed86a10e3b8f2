/*
 * Picks one of 16 weight rows by loop and rotates it by spread × 7 plus the counter phase. A step
 * sounds when its weight plus bias × 30 reaches (1 − density) × 255, and it gets the fixed pitch
 * 0.5; nothing is drawn or kept.
 */
#include "Grids.h"
#include "EngineMath.h"

namespace TesselEngine
{

using detail::clampf;

AlgoResult grids (const AlgoSlotIn& in, int /*slot*/, int counter)
{
    AlgoResult res;
    const float density = clampf (in.density, 0.0f, 1.0f);
    const float spread = clampf (in.spread, 0.0f, 1.0f);
    const float bias = clampf (in.bias, -1.0f, 1.0f);
    const float loop = clampf (in.loop, 0.0f, 1.0f);

    const int rotate = detail::roundToInt ((double) spread * 7.0);
    const auto& weights = gridsWeights[(size_t) detail::clampInt (detail::roundToInt ((double) loop * 15.0), 0, 15)];
    // Density 0.25 gives 191.25, so with bias 0 only weights of 200 and above sound.
    const float threshold = (1.0f - density) * 255.0f;
    const float accent = bias * 30.0f;
    const int offset = rotate + detail::counterPhase (counter);

    for (size_t i = 0; i < 8; ++i)
    {
        const float weight = (float) weights[(offset + i) % 8] + accent;
        if (weight >= threshold)
        {
            res.bits[i] = 1;
            res.raws[i] = 0.5f;
        }
    }
    return res;
}

} // namespace TesselEngine

#include "Turing.h"
#include "EngineMath.h"
#include "ScaleTables.h"

#include <cmath>
#include <cstdint>

namespace TesselEngine
{

using detail::clampf;

namespace
{
    // The draws of one run: every choice below reads the same stream in call order.
    struct TuringRun
    {
        PRNG prng;
        std::string_view scaleName;
        int n;
        float loop;

        double draw() { return prng.next(); }

        float pickChordTone()
        {
            const DegreeList D = chordToneDegrees (scaleName, n, [this] { return draw(); });
            const auto index = (size_t) detail::toInt (std::floor (draw() * (double) D.size()));
            const int64_t degree = D[index < D.size() ? index : D.size() - 1];
            const int64_t octave = detail::toInt (std::floor (draw() * 3.0));
            const int64_t slots = 3 * (int64_t) n;
            const int64_t k = std::min (degree + octave * n, slots - 1);
            return detail::slotMiddle ((double) k, (double) slots);
        }

        // A fresh value: a chord tone with probability 0.85 x loop, else uniform.
        float freshValue()
        {
            if (loop > 0.001 && draw() < (double) loop * 0.85)
                return pickChordTone();
            return (float) draw();
        }
    };
}

AlgoResult turing (const AlgoSlotIn& in, int slot, int counter, std::string_view scaleName, float& last)
{
    AlgoResult res;
    const float density = clampf (in.density, 0.0f, 1.0f);
    const float loop = clampf (in.loop, 0.0f, 1.0f);
    const uint32_t seed = in.paramHash (slot) ^ ((uint32_t) counter * 1664525u + 1013904223u);
    TuringRun run { PRNG (seed), scaleName, detail::degreeCount (in.scaleSize), loop };
    const float relock = loop > 0.7f ? (loop - 0.7f) * 0.83f : 0.0f;

    for (size_t i = 0; i < 8; ++i)
    {
        if (! (run.draw() < density))
            continue;

        float E = last;
        bool repeat = false;
        if (E > 0.0f && run.draw() < loop)
        {
            repeat = true;
            // Above loop 0.7 a held value is re-picked now and then so long repeats drift.
            if (relock > 0.0f && run.draw() < relock)
                E = run.freshValue();
        }
        if (! repeat)
            E = run.freshValue();

        last = E;
        res.bits[i] = 1;
        res.raws[i] = responseCurve (E, in.spread, in.bias);
    }
    return res;
}

} // namespace TesselEngine

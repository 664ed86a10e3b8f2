/*
 * Runs the slot's 4-bit register through 8 steps: at each one, a draw below spread shifts it and
 * any other draw adds density × 15 modulo 16. The register plus a phase derived from bias gives a
 * 4-bit output, which sounds when it reaches the threshold chosen by loop. Its pitch uses only the
 * lower two of the three octaves. Draws are seeded from counter, register and parameter hash, and
 * the final register is written back for the next run.
 */
#include "Nibbler.h"
#include "EngineMath.h"

#include <array>
#include <cmath>

namespace TesselEngine
{

using detail::clampf;

namespace
{
    constexpr std::array<uint32_t, 4> thinningThresholds { 1, 4, 8, 12 };
}

AlgoResult nibbler (const AlgoSlotIn& in, int slot, int counter, int32_t& reg)
{
    AlgoResult res;
    const int n = detail::degreeCount (in.scaleSize);
    const float density = clampf (in.density, 0.0f, 1.0f);
    const float bias = clampf (in.bias, -1.0f, 1.0f);
    const float loop = clampf (in.loop, 0.0f, 1.0f);
    const float spread = clampf (in.spread, 0.0f, 1.0f);

    const auto word = (uint32_t) detail::roundToInt ((double) density * 15.0);
    const auto phase = (uint32_t) detail::roundToInt ((bias + 1.0f) * 0.5f * 8.0f);
    // Loop 0 silences only output 0; loop 1 sounds only outputs 12..15.
    const uint32_t threshold = thinningThresholds[(size_t) detail::clampInt (detail::roundToInt ((double) loop * 3.0), 0, 3)];

    // The register is worked in unsigned arithmetic: same low bits, no overflow on odd inputs.
    uint32_t r = (uint32_t) reg;
    PRNG prng (((uint32_t) counter * 0x85EBCA77u) ^ (r * 0x9E3779B1u) ^ in.paramHash (slot));
    const int64_t rangeTop = 2 * (int64_t) n - 1;
    const double slots = 3.0 * (double) n;

    for (size_t i = 0; i < 8; ++i)
    {
        if (prng.next() < spread)
        {
            // Shift: the low three bits move up one place and the new low bit is bit 1 xor bit 3
            // of the old value; a zero result becomes 1.
            r = ((r & 7u) * 2u) | (((r >> 1) ^ (r >> 3)) & 1u);
            if (r == 0)
                r = 1;
        }
        else
        {
            r = (r + word) & 15u;
        }

        const uint32_t out = (r + phase) & 15u;
        if (out >= threshold)
        {
            // out xor word (0..15) is scaled onto slots 0..2n-1 of 3n. With n = 7, 15 gives 15 ×
            // 13 / 15 = 13 and position 13.5 / 21.
            const int64_t product = (int64_t) ((out ^ word) & 15u) * rangeTop;
            res.bits[i] = 1;
            res.raws[i] = detail::slotMiddle (std::floor ((double) product / 15.0), slots);
        }
    }

    reg = (int32_t) r;
    return res;
}

} // namespace TesselEngine

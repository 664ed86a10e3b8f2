/*
 * Shared generator helpers: a hash that turns the parameters and a seed into a PRNG seed, a
 * rotation derived from bias, the PRNG draw itself, and the pitch-shaping curve that EUCLID
 * applies to each sounding step's raw position.
 */
#include "AlgoTypes.h"
#include "EngineMath.h"

#include <algorithm>
#include <cmath>

namespace TesselEngine
{

using detail::clampf;

uint32_t AlgoSlotIn::paramHash (int32_t seed) const
{
    // Each parameter is taken in thousandths, so density 0.5 gives D = 500; bias is shifted by 1
    // first, so its -1..1 range maps to 0..2000.
    const auto scaled = [] (double v) { return static_cast<uint32_t> (detail::roundToInt (v * 1000.0)); };
    const uint32_t D = scaled (static_cast<double> (density));
    const uint32_t S = scaled (static_cast<double> (spread));
    const uint32_t B = scaled (static_cast<double> (bias) + 1.0);
    const uint32_t L = scaled (static_cast<double> (loop));
    // Unsigned arithmetic: the same bits as signed wrap-around, without overflow.
    const uint32_t h = B * 17u + L * 7u + S * 131u + D * 31u;
    return h ^ (static_cast<uint32_t> (seed) * 7919u);
}

int AlgoSlotIn::rotationSteps() const
{
    const int r = detail::roundToInt (clampf (bias, -1.0f, 1.0f) * 7.0f);
    // Folds -7..7 into 0..7: bias -0.14 gives round(-0.98) = -1, which becomes 7.
    return ((r % 8) + 8) % 8;
}

PRNG::PRNG (uint32_t seed) : state (seed == 0 ? 1u : seed) {}

double PRNG::next()
{
    state += 0x6D2B79F5u;
    uint32_t t = state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return static_cast<double> (t ^ (t >> 14)) * (1.0 / 4294967296.0);
}

float responseCurve (float t, float spread, float bias)
{
    const float s = clampf (spread, 0.0f, 1.0f);
    const float u = t - 0.5f;

    // Spread below 0.4 pulls t toward 0.5 by q squared (s = 0.2 scales the offset by 0.25), spread
    // 0.4..0.6 leaves it unchanged, and spread above 0.6 uses an exponent below 1 that pushes it
    // toward the edges.
    if (s < 0.4f)
    {
        const float q = s / 0.4f;
        t = q * q * u + 0.5f;
    }
    else if (s > 0.6f)
    {
        const float e = std::max (1.0f - (s - 0.6f) / 0.4f * 0.85f, 0.15f);
        const float sign = u >= 0.0f ? 1.0f : -1.0f;
        t = sign * ::powf (2.0f * std::fabs (u), e) * 0.5f + 0.5f;
    }

    const float base = clampf (t, 0.0f, 1.0f);
    const float w = clampf (bias, -1.0f, 1.0f);
    float v;
    // Positive bias lowers the exponent to lift middle values and negative bias mirrors this
    // downward; the final 0.35 × bias offset then shifts the whole curve.
    if (w >= 0.0f)
        v = ::powf (base, std::max (1.0f - 0.95f * w, 0.05f));
    else
        v = 1.0f - ::powf (1.0f - base, std::max (1.0f + 0.95f * w, 0.05f));

    return clampf (v + 0.35f * w, 0.0f, 1.0f);
}

} // namespace TesselEngine

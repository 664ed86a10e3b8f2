#pragma once
// Internal numeric helpers: the one place for clamping and for float-to-integer
// conversion, so no parameter value (NaN, infinities, huge numbers) can make a
// conversion undefined.

#include <cmath>
#include <cstdint>
#include <limits>

namespace TesselEngine::detail
{

// Clamp that sends NaN to the lower bound.
inline float clampf (float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

// Integer value of an already rounded (or floored) number, saturated to the int32
// range; NaN gives 0.
inline int32_t toInt (double x)
{
    if (! (x == x))
        return 0;
    if (x >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t> (x);
}

// Rounding with halves away from zero, in the precision of the argument.
inline int32_t roundToInt (float x)  { return toInt (std::round (x)); }
inline int32_t roundToInt (double x) { return toInt (std::round (x)); }

inline int clampInt (int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Degree count of a run: a scale size below 2 reads as 1.
inline int degreeCount (int32_t scaleSize) { return scaleSize < 2 ? 1 : scaleSize; }

// Non-negative step offset of a cycle counter (truncating remainder, made positive).
inline int counterPhase (int counter) { return ((counter % 8) + 8) % 8; }

// Middle of scale slot k among `slots` slots, as a pitch position.
inline float slotMiddle (double k, double slots) { return static_cast<float> ((k + 0.5) / slots); }

} // namespace TesselEngine::detail

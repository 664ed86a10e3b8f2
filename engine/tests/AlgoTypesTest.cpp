/*
 * Pins down the shared building blocks the generators rely on: the PRNG's first draws and its
 * fixed per-draw state step, the parameter hash (rounding ties, unclamped bias, NaN and saturated
 * inputs), the mapping from bias to rotation, the spread and bias response curve with its output
 * range, and the default slot state. Each table test pairs inputs with expected values and labels
 * its failures, so a changed constant or rounding rule shows up as a named case.
 */
#include "TesselEngine.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace TesselEngine;

using TesselEngineTest::params;

TEST (Prng, FirstDrawsOfMulberry32)
{
    // Both seeds run through the same three expectations, which is what checks the seed-0 mapping.
    // The 5e-11 tolerance matches the ten printed digits.
    for (const uint32_t seed : { 1u, 0u })  // a zero seed runs as seed 1
    {
        PRNG p (seed);
        EXPECT_NEAR (p.next(), 0.6270739406, 5e-11) << "seed " << seed;
        EXPECT_NEAR (p.next(), 0.0027357212, 5e-11) << "seed " << seed;
        EXPECT_NEAR (p.next(), 0.5274470400, 5e-11) << "seed " << seed;
    }
}

TEST (Prng, EachDrawAdvancesStateByOneFixedStep)
{
    // The expected state is a uint32_t, so it wraps the same way the generator's state must.
    // 0xFFFFFFF0 plus 0x6D2B79F5 already passes 2^32 on the first draw.
    PRNG p (0xFFFFFFF0u);  // near the top, so the state wraps during the run
    uint32_t expected = 0xFFFFFFF0u;
    for (int i = 0; i < 4; ++i)
    {
        const double d = p.next();
        expected += 0x6D2B79F5u;
        EXPECT_EQ (p.state, expected);
        // Every draw must lie in [0, 1), so callers can scale a draw by a size and floor it into
        // an index range.
        EXPECT_GE (d, 0.0);
        EXPECT_LT (d, 1.0);
    }
}

// The cases show how the hash is built. Density is scaled by 1000 and weighted by 31. Bias becomes
// B = bias x 1000 + 1000 and is weighted by 17, so bias -1 gives B = 0 and bias -2 gives -1000,
// wrapping to (uint32_t) -17000. The seed is xored in as seed x 7919.
TEST (ParamHash, ValuesForGivenParameters)
{
    struct Case { AlgoSlotIn in; int32_t seed; uint32_t expected; const char* what; };
    const Case cases[] = {
        { params (0.5f, 0.62f, -0.14f, 0.5f), 0, 114840u, "default slot, seed 0" },
        { params (0.5f, 0.62f, -0.14f, 0.5f), 1, 122487u, "default slot, seed 1" },
        { params (0.0f, 0.0f, -1.0f, 0.0f), 0, 0u, "all zero, bias -1" },
        { params (0.0f, 0.0f, -1.0f, 0.0f), 3, 3u * 7919u, "seed mixed in by xor of seed x 7919" },
        // bias is not clamped for the hash: -2 gives B = -1000, wrapping below zero
        { params (0.0f, 0.0f, -2.0f, 0.0f), 0, (uint32_t) -17000, "unclamped bias" },
        // halves round away from zero: 62.5 -> 63, -62.5 -> -63
        { params (0.0625f, 0.0f, -1.0f, 0.0f), 0, 63u * 31u, "density tie" },
        { params (0.0f, 0.0f, -1.0625f, 0.0f), 0, (uint32_t) (-63 * 17), "negative bias tie" },
        { params (0.0f, 0.0f, -1.0f, 0.0f), -1, (uint32_t) -7919, "negative seed" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.in.paramHash (c.seed), c.expected) << c.what;
}

TEST (ParamHash, WrapsWithoutOverflowOnHugeParameters)
{
    // Saturated conversion, then unsigned wrap-around: defined for any input.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const AlgoSlotIn extremes[] = {
        params (inf, -inf, 1e30f, nan),
        params (3e9f, 3e9f, 3e9f, 3e9f),
        params (-3e9f, nan, -inf, inf),
    };
    // Hashing each input twice only has to stay defined and repeatable for infinities, NaN and
    // values beyond int range, with INT32_MAX as the seed.
    for (const auto& in : extremes)
        EXPECT_EQ (in.paramHash (std::numeric_limits<int32_t>::max()), in.paramHash (std::numeric_limits<int32_t>::max()));
    // NaN counts as 0: same hash as the all-zero parameters (bias 0 -> B = 1000)
    EXPECT_EQ (params (nan, nan, 0.0f, nan).paramHash (0), params (0, 0, 0, 0).paramHash (0));
}

// Rotation is bias clamped to [-1, 1], times 7, rounded half away from zero, with negative results
// taken modulo 8. For example 0.5 gives 3.5, which rounds to 4. -0.5 gives -4, which becomes 4.
// 0.08 gives 0.56, which rounds to 1, while 0.07 gives 0.49, which rounds to 0.
TEST (RotationSteps, FromBias)
{
    struct Case { float bias; int expected; };
    const Case cases[] = {
        { -0.14f, 7 },  // -0.98 rounds to -1
        { -1.0f, 1 }, { -0.5f, 4 }, { 0.0f, 0 }, { 0.5f, 4 }, { 1.0f, 7 },
        { 0.07f, 0 }, { 0.08f, 1 },
        { -5.0f, 1 }, { 5.0f, 7 },  // clamped first
        { std::numeric_limits<float>::quiet_NaN(), 1 },  // NaN clamps to -1
    };
    for (const auto& c : cases)
        EXPECT_EQ (params (0, 0, c.bias, 0).rotationSteps(), c.expected) << "bias " << c.bias;
}

// Spread moves a value relative to 0.5. Spread 0 flattens it to 0.5, spread 0.2 shrinks the
// distance to a quarter (0.3 becomes 0.45), spread 0.5 leaves it as it is, and spread 1 pushes it
// outward. Bias then skews the result: +1 lifts small values to 1 and -1 drops large ones to 0.
// Both parameters are clamped first.
TEST (ResponseCurve, ShapingBySpreadAndBias)
{
    struct Case { float t, spread, bias, expected, tol; const char* what; };
    const Case cases[] = {
        { 0.5f, 0.62f, -0.14f, 0.403f, 5e-4f, "default slot at the middle" },
        { 0.9f, 0.0f, 0.0f, 0.5f, 0.0f, "spread 0 flattens to 0.5" },
        { 0.1f, 0.0f, 0.0f, 0.5f, 0.0f, "spread 0 flattens to 0.5 (low)" },
        { 0.3f, 0.2f, 0.0f, 0.45f, 1e-6f, "spread 0.2 compresses by a quarter" },
        { 0.37f, 0.5f, 0.0f, 0.37f, 0.0f, "neutral band keeps the value" },
        { 1.7f, 0.5f, 0.0f, 1.0f, 0.0f, "neutral band still clamps" },
        { -0.2f, 0.5f, 0.0f, 0.0f, 0.0f, "neutral band clamps below" },
        { 0.75f, 1.0f, 0.0f, 0.5f + 0.5f * std::pow (0.5f, 0.15f), 1e-6f, "full spread pushes outward" },
        { 0.25f, 1.0f, 0.0f, 0.5f - 0.5f * std::pow (0.5f, 0.15f), 1e-6f, "full spread pushes outward (low)" },
        { 0.001f, 0.5f, 1.0f, 1.0f, 0.0f, "bias 1 lifts small values to 1" },
        { 0.0001f, 0.5f, 1.0f, std::pow (0.0001f, 0.05f) + 0.35f, 1e-5f, "bias 1 below its knee" },
        { 0.999f, 0.5f, -1.0f, 0.0f, 0.0f, "bias -1 drops large values to 0" },
        { 0.25f, 0.5f, 0.5f, std::pow (0.25f, 0.525f) + 0.175f, 1e-6f, "positive bias skew" },
        { 0.75f, 0.5f, -0.5f, 1.0f - std::pow (0.25f, 0.525f) - 0.175f, 1e-6f, "negative bias skew" },
        { 0.25f, 0.5f, 3.0f, 1.0f, 0.0f, "bias clamped to 1" },
        { 0.3f, -2.0f, 0.0f, 0.5f, 0.0f, "spread clamped to 0" },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (responseCurve (c.t, c.spread, c.bias), c.expected, c.tol) << c.what;
}

// Ten values are tried in all 1000 combinations. NaN fails both comparisons, so a NaN result stops
// the test as well.
TEST (ResponseCurve, StaysInRangeForAnyInput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = { nan, inf, -inf, -1e30f, 1e30f, -0.5f, 0.0f, 0.5f, 1.0f, 2.0f };
    for (const float t : values)
        for (const float s : values)
            for (const float b : values)
            {
                const float v = responseCurve (t, s, b);
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << t << " " << s << " " << b << " -> " << v;
            }
}

TEST (AlgoSlotState, DefaultSlot)
{
    // A fresh slot has empty result and lockedResult, and its parameters equal those the hash
    // cases above call the default slot.
    const AlgoSlotState s;
    EXPECT_EQ (s.density, 0.5f);
    EXPECT_EQ (s.spread, 0.62f);
    EXPECT_EQ (s.bias, -0.14f);
    EXPECT_EQ (s.loop, 0.5f);
    EXPECT_EQ (s.mode, 0);
    EXPECT_EQ (s.speedIdx, 3);
    EXPECT_EQ (s.deg, "I");
    EXPECT_EQ (s.inv, "\xE2\x80\x94");  // one em dash, UTF-8
    EXPECT_EQ (s.result, AlgoResult {});
    EXPECT_EQ (s.lockedResult, AlgoResult {});
}

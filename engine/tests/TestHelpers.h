/*
 * Shared helpers for the engine's gtest suites: build an AlgoSlotIn from density, spread, bias,
 * loop and a scale size, and check that an AlgoResult's eight gates and positions are well formed.
 */
#pragma once

#include "TesselEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>

namespace TesselEngineTest
{

inline TesselEngine::AlgoSlotIn params (float density, float spread, float bias, float loop, int32_t n = 7)
{
    TesselEngine::AlgoSlotIn in;
    in.density = density;
    in.spread = spread;
    in.bias = bias;
    in.loop = loop;
    in.scaleSize = n;
    return in;
}

// The default slot uses spread 0.62 and bias -0.14, so tests that compare a position with
// responseCurve pass those same two values.
inline TesselEngine::AlgoSlotIn defaultSlot (int32_t n = 7) { return params (0.5f, 0.62f, -0.14f, 0.5f, n); }

using Gates = std::array<int32_t, 8>;

// Middle of scale slot k of 3n slots, as the engine stores it.
inline float slotPos (int k, int n = 7) { return (float) ((k + 0.5) / (3.0 * n)); }

// Gates 0/1, positions finite in 0..1 and 0 wherever the gate is 0.
inline ::testing::AssertionResult wellFormed (const TesselEngine::AlgoResult& r)
{
    for (int i = 0; i < 8; ++i)
    {
        const int32_t b = r.bits[(size_t) i];
        const float v = r.raws[(size_t) i];
        if (b != 0 && b != 1)
            return ::testing::AssertionFailure() << "gate " << i << " is " << b;
        // The range test is negated so that a NaN position fails too, since every comparison with
        // NaN is false.
        if (! (v >= 0.0f && v <= 1.0f))
            return ::testing::AssertionFailure() << "position " << i << " is " << v;
        if (b == 0 && v != 0.0f)
            return ::testing::AssertionFailure() << "silent step " << i << " has position " << v;
    }
    return ::testing::AssertionSuccess();
}

} // namespace TesselEngineTest

// Hostile inputs: every generator must stay defined (this runs under the sanitizers)
// and keep its output in range, whatever the parameters, counters, sizes or memory.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace TesselEngine;
using namespace TesselEngineTest;

namespace
{
const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
const int intMin = std::numeric_limits<int>::min();
const int intMax = std::numeric_limits<int>::max();

// Builds 320 inputs: ten values times eight scale sizes times four shapes. The first shape puts
// the value in every parameter. The last two steer into the arpeggio and contour-pull paths.
std::vector<AlgoSlotIn> hostileInputs()
{
    const float values[] = { nan, -inf, inf, -3e9f, 3e9f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f };
    const int32_t sizes[] = { intMin, -3, 0, 1, 2, 7, 12, intMax };
    std::vector<AlgoSlotIn> out;
    for (const float v : values)
        for (const int32_t n : sizes)
        {
            out.push_back (params (v, v, v, v, n));
            // Negating bias and taking 1 - v for loop make this shape differ from the first even
            // for finite values.
            out.push_back (params (v, 0.62f, -v, 1.0f - v, n));
            out.push_back (params (1.0f, v, 0.3f, 0.9f, n));  // arpeggio path
            out.push_back (params (0.7f, 0.4f, v, 0.6f, n));  // contour pull
        }
    return out;
}
}

TEST (Robustness, GeneratorsStayDefinedAndInRange)
{
    const int counters[] = { intMin, -1, 0, 1, 8, 99999, intMax };
    const float lasts[] = { 0.0f, -1.0f, nan, inf, 0.5f };
    const int32_t regs[] = { intMin, -1, 0, 1, 15, 16, intMax };
    // The empty name matches no entry in the scale table.
    const char* scales[] = { "MAJOR", "CARLOS ALPHA", "" };

    for (const auto& in : hostileInputs())
        for (const int counter : counters)
        {
            for (const char* scale : scales)
            {
                ASSERT_TRUE (wellFormed (euclid (in, 0, counter, scale)));
                for (const float start : lasts)
                {
                    // Each TURING run starts from its own copy of the remembered value, because
                    // turing overwrites it.
                    float last = start;
                    // counter & 3 stays in 0..3 for negative counters as well.
                    ASSERT_TRUE (wellFormed (turing (in, counter & 3, counter, scale, last)));
                }
            }
            for (const int32_t start : regs)
            {
                int32_t reg = start;
                ASSERT_TRUE (wellFormed (nibbler (in, intMax, counter, reg)));
                // Whatever register it starts from, nibbler must leave it within 0..15.
                EXPECT_TRUE (reg >= 0 && reg <= 15) << reg;
            }
            ASSERT_TRUE (wellFormed (grids (in, 0, counter)));
        }
}

TEST (Robustness, PerStepRawAtAnyStep)
{
    for (const auto& in : hostileInputs())
        for (const int step : { intMin, -1, 0, 7, 8, 1000, intMax })
        {
            // A fresh PRNG per call gives every step the same stream.
            PRNG p (9);
            const float v = euclidPerStepRaw (in, step, "MAJOR", p);
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << step;
        }
}

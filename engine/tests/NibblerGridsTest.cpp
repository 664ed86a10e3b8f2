/*
 * Exercises NIBBLER and GRIDS. NIBBLER takes a register by reference. The tests check its gates,
 * positions and final register after one run, show that the carried register seeds the next run,
 * and confirm that each step shifts exactly when its PRNG draw is below spread. GRIDS is checked
 * against given gate patterns, with every sounding step at 0.5 and silent steps at 0, and against
 * the gridsWeights table at half density for all sixteen patterns.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace TesselEngine;
using namespace TesselEngineTest;

TEST (Nibbler, GatesPositionsAndRegister)
{
    const float p45 = slotPos (4), p115 = slotPos (11), p05 = slotPos (0);
    struct Case
    {
        const char* what;
        AlgoSlotIn in;
        int32_t regIn;
        Gates gates;
        std::array<float, 8> raws;
        int32_t regOut;
    };
    // Each case starts the register at regIn and checks it after the run. The two shifting cases
    // differ only in their start register yet give identical steps, because 0 and 8 both lead to 1
    // on the first shift. The fifth params argument sets the scale size.
    const Case cases[] = {
        { "default slot (word 8, phase 3, threshold 8)", defaultSlot(), 1,
          { 0, 1, 0, 1, 0, 1, 0, 0 }, { 0, slotPos (4), 0, slotPos (6), 0, slotPos (2), 0, 0 }, 2 },
        { "spread 0 counts: 9, 1, 9, ...", params (0.5f, 0, 0, 0), 1,
          { 1, 1, 1, 1, 1, 1, 1, 1 }, { p45, p115, p45, p115, p45, p115, p45, p115 }, 1 },
        { "counting wraps to 0, which is silent at phase 0", params (0.5f, 0, -1, 0), 8,
          { 0, 1, 0, 1, 0, 1, 0, 1 }, { 0, p05, 0, p05, 0, p05, 0, p05 }, 8 },
        // spread 1 always shifts: 0 -> 0 becomes 1, then 2, 5, 10, 4, 8, and 8 -> 1 directly
        { "shifting from 0", params (0, 1, -1, 0), 0,
          { 1, 1, 1, 1, 1, 1, 1, 1 },
          { slotPos (0), slotPos (1), slotPos (4), slotPos (8), slotPos (3), slotPos (6), slotPos (0), slotPos (1) }, 2 },
        { "shifting from 8", params (0, 1, -1, 0), 8,
          { 1, 1, 1, 1, 1, 1, 1, 1 },
          { slotPos (0), slotPos (1), slotPos (4), slotPos (8), slotPos (3), slotPos (6), slotPos (0), slotPos (1) }, 2 },
        { "word 0 and no shifts keep the register", params (0, 0, -1, 1), 5,
          { 0, 0, 0, 0, 0, 0, 0, 0 }, {}, 5 },
        { "phase at a rounding tie (2.5 -> 3) lifts 5 to 8", params (0, 0, -0.375f, 0.5f), 5,
          { 1, 1, 1, 1, 1, 1, 1, 1 },
          { slotPos (6), slotPos (6), slotPos (6), slotPos (6), slotPos (6), slotPos (6), slotPos (6), slotPos (6) }, 5 },
        { "five-note scale positions", params (0.5f, 0, 0, 0, 5), 1,
          { 1, 1, 1, 1, 1, 1, 1, 1 },
          { slotPos (3, 5), slotPos (7, 5), slotPos (3, 5), slotPos (7, 5), slotPos (3, 5), slotPos (7, 5), slotPos (3, 5), slotPos (7, 5) }, 1 },
    };
    for (const auto& c : cases)
    {
        int32_t reg = c.regIn;
        const AlgoResult r = nibbler (c.in, 0, 0, reg);
        EXPECT_TRUE (wellFormed (r)) << c.what;
        EXPECT_EQ (r.bits, c.gates) << c.what;
        for (size_t i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ (r.raws[i], c.raws[i]) << c.what << ", step " << i;
        EXPECT_EQ (reg, c.regOut) << c.what;
    }
}

TEST (Nibbler, RegisterCarriesAcrossRunsAndSeedsThem)
{
    int32_t reg = 1;
    nibbler (defaultSlot(), 0, 0, reg);
    ASSERT_EQ (reg, 2);

    // The next cycle starts from 2: same as a run handed 2 directly, unlike one from 1.
    int32_t fromCarried = reg, fromTwo = 2, fromOne = 1;
    const AlgoResult next = nibbler (defaultSlot(), 0, 1, fromCarried);
    EXPECT_EQ (next, nibbler (defaultSlot(), 0, 1, fromTwo));
    EXPECT_EQ (fromCarried, fromTwo);
    EXPECT_NE (next, nibbler (defaultSlot(), 0, 1, fromOne));

    // Slot and counter both feed the seed.
    int32_t a = 1, b = 1, c = 1;
    // Each run gets its own copy of 1. nibbler writes the register back, so a shared variable
    // would start the later calls from a different value.
    const AlgoResult s0 = nibbler (defaultSlot(), 0, 5, a);
    EXPECT_NE (s0, nibbler (defaultSlot(), 3, 5, b));
    EXPECT_NE (s0, nibbler (defaultSlot(), 0, 6, c));
}

TEST (Nibbler, ShiftsWhenTheDrawIsBelowSpread)
{
    // Word 0 makes counting a no-op and a shift always changes the register, so a
    // step's position moves exactly when its draw is below spread. Twelve notes make
    // the position map one-to-one on the register.
    for (const int slot : { 0, 3 })
        for (int counter = -3; counter < 40; ++counter)
        {
            const AlgoSlotIn in = params (0, 0.5f, -1, 0, 12);
            // Start registers cycle through 1 to 8 as the counter runs, negative counters
            // included.
            const int32_t start = 1 + (counter & 7);
            // The PRNG is rebuilt from the same mix the generator seeds with: counter, start
            // register and parameter hash. Its draws, taken in step order, must match the
            // generator's shift decisions.
            PRNG p (((uint32_t) counter * 0x85EBCA77u) ^ ((uint32_t) start * 0x9E3779B1u) ^ in.paramHash (slot));
            int32_t reg = start;
            const AlgoResult r = nibbler (in, slot, counter, reg);
            // The position before step 0 is what the start register would play in twelve notes,
            // (reg x 23) / 15.
            float prev = slotPos ((start * 23) / 15, 12);
            for (size_t i = 0; i < 8; ++i)
            {
                ASSERT_EQ (r.bits[i], 1);
                const bool shifted = p.next() < 0.5;
                EXPECT_EQ (r.raws[i] != prev, shifted) << "slot " << slot << ", counter " << counter << ", step " << i;
                prev = r.raws[i];
            }
        }
}

TEST (Grids, GatesForGivenSettings)
{
    struct Case { const char* what; AlgoSlotIn in; int counter; Gates gates; };
    const Case cases[] = {
        { "default slot (pattern 8, rotation 4)", defaultSlot(), 0, { 0, 1, 0, 1, 1, 0, 1, 1 } },
        { "default slot, counter 1", defaultSlot(), 1, { 1, 0, 1, 1, 0, 1, 1, 0 } },
        { "default slot, counter 9", defaultSlot(), 9, { 1, 0, 1, 1, 0, 1, 1, 0 } },
        { "default slot, counter -7", defaultSlot(), -7, { 1, 0, 1, 1, 0, 1, 1, 0 } },
        { "weight 30 equals threshold 0 - 30 accent and sounds", params (1, 0, -1, 0), 0, { 1, 0, 1, 0, 1, 1, 0, 0 } },
        { "threshold 255 with accent 30", params (0, 0, 1, 1), 0, { 1, 0, 0, 0, 1, 0, 0, 0 } },
        { "everything sounds at density 1", params (1, 0, 0, 0), 3, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "out-of-range parameters clamp", params (-4, 9, 9, -2), 0, { 0, 1, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const AlgoResult r = grids (c.in, 0, c.counter);
        EXPECT_EQ (r.bits, c.gates) << c.what;
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ (r.raws[i], c.gates[i] ? 0.5f : 0.0f) << c.what << ", step " << i;
    }
}

TEST (Grids, EveryPatternAtHalfDensity)
{
    // With density 0.5 (threshold 127.5) and no rotation, a step sounds exactly when its weight is above it.
    for (int pattern = 0; pattern < 16; ++pattern)
    {
        // loop = pattern / 15 selects each pattern in turn. Weights of 128 and above clear the
        // 127.5 threshold.
        const AlgoResult r = grids (params (0.5f, 0, 0, (float) pattern / 15.0f), 2, 0);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ (r.bits[i], gridsWeights[(size_t) pattern][i] >= 128 ? 1 : 0) << pattern << " step " << i;
    }
}

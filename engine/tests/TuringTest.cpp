#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TesselEngine;
using namespace TesselEngineTest;

TEST (Turing, GatesForGivenSlotsAndCounters)
{
    struct Case { const char* what; AlgoSlotIn in; int slot; int counter; Gates gates; };
    const Case cases[] = {
        { "default slot 0", defaultSlot(), 0, 0, { 1, 0, 1, 0, 0, 0, 0, 0 } },
        { "default as slot 1", defaultSlot(), 1, 0, { 1, 1, 0, 0, 1, 1, 1, 1 } },
        { "default slot 0, counter 1", defaultSlot(), 0, 1, { 1, 1, 0, 0, 0, 1, 0, 1 } },
        { "density 0", params (0, 0.62f, -0.14f, 0.5f), 2, 7, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "density 1", params (1, 0.62f, -0.14f, 0.5f), 3, 99999, { 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    for (const auto& c : cases)
    {
        float last = 0;
        const AlgoResult r = turing (c.in, c.slot, c.counter, "MAJOR", last);
        EXPECT_TRUE (wellFormed (r)) << c.what;
        EXPECT_EQ (r.bits, c.gates) << c.what;
    }
}

TEST (Turing, DefaultSlotKeepsItsNewValue)
{
    float last = 0;
    const AlgoResult r = turing (defaultSlot(), 0, 0, "MAJOR", last);
    // step 0: chord-tone test draw 0.7482 is not below 0.425, so a uniform 0.8791;
    // step 2 repeats it
    EXPECT_NEAR (last, 0.8791f, 1e-4f);
    EXPECT_NEAR (r.raws[0], 0.796f, 5e-4f);
    EXPECT_EQ (r.raws[2], r.raws[0]);
    EXPECT_EQ (r.raws[0], responseCurve (last, 0.62f, -0.14f));
}

TEST (Turing, DensityZeroLeavesMemoryAlone)
{
    for (const float start : { 0.0f, 0.42f, 1.0f })
    {
        float last = start;
        turing (params (0, 0.5f, 0, 1), 1, 3, "MAJOR", last);
        EXPECT_EQ (last, start);
    }
}

TEST (Turing, LoopZeroNeverRepeats)
{
    // Neutral shaping (spread 0.5, bias 0) makes the positions the raw values.
    for (int counter = 0; counter < 20; ++counter)
    {
        float last = 0.3f;
        const AlgoResult r = turing (params (1, 0.5f, 0, 0), 0, counter, "MAJOR", last);
        EXPECT_NE (r.raws[0], 0.3f) << counter;
        for (size_t i = 1; i < 8; ++i)
            EXPECT_NE (r.raws[i], r.raws[i - 1]) << counter << " step " << i;
        EXPECT_EQ (last, r.raws[7]);
    }
}

TEST (Turing, HighLoopHoldsChordTonesAndRelocksNowAndThen)
{
    // loop 1: a new value is a chord tone of MAJOR 85% of the time; a held value is
    // re-picked when its relock draw falls below 0.249.
    int held = 0, chordTones = 0, changes = 0;
    const int runs = 300;
    for (int counter = 0; counter < runs; ++counter)
    {
        float last = 0;
        const AlgoResult r = turing (params (1, 0.5f, 0, 1), counter % 4, counter, "MAJOR", last);
        const double k = r.raws[0] * 21.0 - 0.5;
        if (std::fabs (k - std::round (k)) < 1e-4 && ((int) std::round (k) % 7) % 2 == 0)
            ++chordTones;
        for (size_t i = 1; i < 8; ++i)
            (r.raws[i] == r.raws[i - 1] ? held : changes)++;
    }
    EXPECT_GT (chordTones, runs * 75 / 100);
    EXPECT_LT (chordTones, runs * 95 / 100);
    const double heldShare = (double) held / (held + changes);
    EXPECT_GT (heldShare, 0.70);
    EXPECT_LT (heldShare, 0.85);
}

TEST (Turing, MemoryCarriesAcrossRuns)
{
    // A remembered value is repeated on the first sounding step when its repeat draw
    // is below loop; with loop 0.6 and no relock that happens for most counters.
    int repeated = 0;
    for (int counter = 0; counter < 100; ++counter)
    {
        float last = 0.3f;
        const AlgoResult r = turing (params (1, 0.5f, 0, 0.6f), 2, counter, "MAJOR", last);
        if (r.raws[0] == 0.3f)
            ++repeated;
    }
    EXPECT_GT (repeated, 45);
    EXPECT_LT (repeated, 75);

    // Chained runs: each run continues from the value the previous one left, which is
    // the unshaped value of its last sounding step.
    float carried = 0;
    turing (defaultSlot(), 0, 0, "MAJOR", carried);
    for (int counter = 1; counter < 6; ++counter)
    {
        float replay = carried;
        const AlgoResult next = turing (defaultSlot(), 0, counter, "MAJOR", carried);
        EXPECT_EQ (turing (defaultSlot(), 0, counter, "MAJOR", replay), next) << "deterministic";
        EXPECT_EQ (replay, carried);
        for (int i = 7; i >= 0; --i)
            if (next.bits[(size_t) i])
            {
                EXPECT_EQ (responseCurve (carried, 0.62f, -0.14f), next.raws[(size_t) i]);
                break;
            }
    }

    // The memory changes the outcome: the same run from a different value differs.
    float a = 0, b = 0.9f;
    EXPECT_NE (turing (defaultSlot(), 1, 4, "MAJOR", a), turing (defaultSlot(), 1, 4, "MAJOR", b));
}

TEST (Turing, ChordTonesFollowTheTableScale)
{
    // "SUBHARMONIC 7" aims at degrees 0, 3 and 5 and takes no table draw.
    for (int counter = 0; counter < 40; ++counter)
    {
        float last = 0;
        const AlgoResult r = turing (params (1, 0.5f, 0, 1), 0, counter, "SUBHARMONIC 7", last);
        const double k = r.raws[0] * 21.0 - 0.5;
        if (std::fabs (k - std::round (k)) < 1e-4)
        {
            const int degree = (int) std::round (k) % 7;
            EXPECT_TRUE (degree == 0 || degree == 3 || degree == 5) << counter << ": " << degree;
        }
    }
}

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

namespace
{
// The run's draw stream seen from outside: the seed from the parameters, slot and counter.
std::array<double, 3> firstDraws (const AlgoSlotIn& in, int slot, int counter)
{
    PRNG p (in.paramHash (slot) ^ ((uint32_t) counter * 1664525u + 1013904223u));
    return { p.next(), p.next(), p.next() };
}

bool isSlotMiddle (float v)
{
    const double k = v * 21.0 - 0.5;
    return std::fabs (k - std::round (k)) < 1e-4;
}
}

TEST (Turing, ChordTonePicksDegreeThenOctave)
{
    // loop 1, last 0, MAJOR: draw 1 below 0.85 picks a chord tone from draws 2 (seventh
    // or not), 3 (which degree) and 4 (which of three octaves).
    int picked = 0;
    for (int counter = 0; counter < 2000; ++counter)
    {
        const AlgoSlotIn in = params (1, 0.5f, 0, 1);
        PRNG p (in.paramHash (1) ^ ((uint32_t) counter * 1664525u + 1013904223u));
        double d[5];
        for (double& x : d)
            x = p.next();
        if (d[1] >= 0.85)
            continue;
        ++picked;
        const std::vector<int> chord = d[2] < 0.35 ? std::vector<int> { 0, 2, 4, 6 } : std::vector<int> { 0, 2, 4 };
        const int degree = chord[(size_t) (d[3] * (double) chord.size())];
        const int octave = (int) (d[4] * 3.0);
        float last = 0;
        const AlgoResult r = turing (in, 1, counter, "MAJOR", last);
        ASSERT_EQ (r.raws[0], slotPos (degree + 7 * octave)) << "counter " << counter;
    }
    EXPECT_GT (picked, 1000);
}

TEST (Turing, FirstValueFollowsTheDrawStream)
{
    // density 1, neutral shaping: position 0 is the first value itself. Draw 0 is the gate.
    struct Case
    {
        const char* what;
        float loop;
        float last;
        // whether the first value is the expected draw / kept value, given draws 1 and 2
        bool (*plain) (const std::array<double, 3>& d, float loop);
        // what that plain value is
        float (*value) (const std::array<double, 3>& d, float last);
        bool otherIsChordTone;  // otherwise a re-pick, which may also be uniform
    };
    const Case cases[] = {
        { "chord tone below 0.85 x loop, else the next draw", 0.6f, 0.0f,
          [] (const std::array<double, 3>& d, float loop) { return d[1] >= (double) loop * 0.85; },
          [] (const std::array<double, 3>& d, float) { return (float) d[2]; }, true },
        { "loop just above 0.001 still tests for a chord tone", 0.001f, 0.0f,
          [] (const std::array<double, 3>& d, float loop) { return d[1] >= (double) loop * 0.85; },
          [] (const std::array<double, 3>& d, float) { return (float) d[2]; }, true },
        { "loop at or below 0.001 takes one uniform draw", 0.0009f, 0.0f,
          [] (const std::array<double, 3>&, float) { return true; },
          [] (const std::array<double, 3>& d, float) { return (float) d[1]; }, true },
        { "loop 1 keeps the memory unless the relock draw is below 0.249", 1.0f, 0.3f,
          [] (const std::array<double, 3>& d, float loop) { return d[2] >= (double) ((loop - 0.7f) * 0.83f); },
          [] (const std::array<double, 3>&, float last) { return last; }, false },
    };
    for (const auto& c : cases)
    {
        int plain = 0;
        for (int counter = 0; counter < 3000; ++counter)
        {
            const AlgoSlotIn in = params (1, 0.5f, 0, c.loop);
            const auto d = firstDraws (in, counter % 4, counter);
            float last = c.last;
            const AlgoResult r = turing (in, counter % 4, counter, "MAJOR", last);
            if (c.plain (d, c.loop))
            {
                ++plain;
                ASSERT_EQ (r.raws[0], c.value (d, c.last)) << c.what << ", counter " << counter;
            }
            else
            {
                ASSERT_NE (r.raws[0], c.value (d, c.last)) << c.what << ", counter " << counter;
                if (c.otherIsChordTone)
                    ASSERT_TRUE (isSlotMiddle (r.raws[0])) << c.what << ", counter " << counter;
            }
        }
        EXPECT_GT (plain, 0) << c.what;
    }
}

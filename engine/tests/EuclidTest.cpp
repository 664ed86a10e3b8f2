/*
 * Checks the EUCLID generator from the bottom up. It covers the fixed eight-step Bjorklund table,
 * whole-pattern gates and positions for chosen settings, how the counter turns the pattern while
 * the slot index has no effect, and how euclidPerStepRaw chooses between the plain contour, the
 * pulled contour and the arpeggio. It also counts the PRNG draws each path consumes. Expected
 * positions are built from slotPos and from PRNG replays rather than literal floats wherever the
 * path allows.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace TesselEngine;
using namespace TesselEngineTest;

TEST (Bjorklund, PatternsForEveryPulseCount)
{
    // Counts at or below 0 give silence and counts at or above 8 give every gate, INT_MIN and 99
    // included. For counts 1 to 4 the last step always sounds.
    const std::map<int, Gates> expected {
        { -5, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 1, { 0, 0, 0, 0, 0, 0, 0, 1 } },
        { 2, { 0, 0, 0, 1, 0, 0, 0, 1 } },
        { 3, { 0, 1, 0, 0, 1, 0, 0, 1 } },
        { 4, { 0, 1, 0, 1, 0, 1, 0, 1 } },
        { 5, { 1, 0, 1, 1, 0, 1, 1, 0 } },
        { 6, { 1, 1, 1, 0, 1, 1, 1, 0 } },
        { 7, { 1, 1, 1, 1, 1, 1, 1, 0 } },
        { 8, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { 99, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { std::numeric_limits<int>::min(), { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& [pulses, gates] : expected)
    {
        EXPECT_EQ (bjorklund (8, pulses), gates) << pulses << " pulses";
        EXPECT_EQ (bjorklund (16, pulses), gates) << "steps argument is ignored";
    }
}

// raws are compared only on steps whose gate is 1. A negative tol skips the position check for
// that case altogether.
struct EuclidCase
{
    const char* what;
    AlgoSlotIn in;
    int counter;
    const char* scale;
    Gates gates;
    std::array<float, 8> raws;  // checked to within tol on sounding steps
    float tol;
};

TEST (Euclid, GatesAndPositions)
{
    // Spread sets the pulse count as spread x 8, rounded half away from zero: 0.5625 gives 4.5,
    // which rounds to 5, the Bjorklund 5 pattern. Spread 0 still yields one pulse. Density x 8,
    // rounded the same way, caps the count: 0.3125 gives 3, which keeps the first three of eight
    // pulses. Bias 1 rotates by 7, which moves every gate one step later.
    const EuclidCase cases[] = {
        { "default slot", defaultSlot(), 0, "MAJOR",
          { 0, 1, 0, 1, 1, 0, 1, 0 }, { 0, 0.154f, 0, 0.453f, 0.609f, 0, 0.472f, 0 }, 5e-4f },
        { "default slot, counter 1 turns by one step", defaultSlot(), 1, "MAJOR",
          { 1, 0, 1, 1, 0, 1, 0, 0 }, {}, -1 },
        { "default slot, counter 8 equals counter 0", defaultSlot(), 8, "MAJOR",
          { 0, 1, 0, 1, 1, 0, 1, 0 }, { 0, 0.154f, 0, 0.453f, 0.609f, 0, 0.472f, 0 }, 5e-4f },
        { "default slot, counter -1 turns back by one", defaultSlot(), -1, "MAJOR",
          { 1, 0, 1, 0, 1, 1, 0, 0 }, {}, -1 },
        { "contour without pull", params (1, 0.5f, 0, 0.3f), 0, "MAJOR",
          { 0, 1, 0, 1, 0, 1, 0, 1 }, { 0, 0.175f, 0, 0.425f, 0, 0.425f, 0, 0.175f }, 1e-6f },
        { "arpeggio in a table scale (no draws)", params (1, 0.5f, 0, 0.9f), 0, "11-LIM OTONAL",
          { 0, 1, 0, 1, 0, 1, 0, 1 }, { 0, slotPos (0), 0, slotPos (2), 0, slotPos (4), 0, slotPos (6) }, 1e-7f },
        { "spread 0 still gives one pulse", params (1, 0, 0, 0.3f), 0, "MAJOR",
          { 0, 0, 0, 0, 0, 0, 0, 1 }, { 0, 0, 0, 0, 0, 0, 0, 0.5f }, 1e-7f },
        { "density 0 silences everything", params (0, 1, 0, 0.3f), 0, "MAJOR",
          { 0, 0, 0, 0, 0, 0, 0, 0 }, {}, 0 },
        { "cap 3 at a rounding tie (2.5 -> 3)", params (0.3125f, 1, 0, 0.3f), 0, "MAJOR",
          { 1, 1, 1, 0, 0, 0, 0, 0 }, {}, -1 },
        { "pulse count at a rounding tie (4.5 -> 5)", params (1, 0.5625f, 0, 0.3f), 0, "MAJOR",
          { 1, 0, 1, 1, 0, 1, 1, 0 }, {}, -1 },
        { "bias 1 rotates by 7", params (1, 0.5625f, 1, 0.3f), 0, "MAJOR",
          { 0, 1, 0, 1, 1, 0, 1, 1 }, {}, -1 },
    };
    for (const auto& c : cases)
    {
        const AlgoResult r = euclid (c.in, 0, c.counter, c.scale);
        EXPECT_TRUE (wellFormed (r)) << c.what;
        EXPECT_EQ (r.bits, c.gates) << c.what;
        if (c.tol >= 0)
            for (size_t i = 0; i < 8; ++i)
                if (c.gates[i])
                    EXPECT_NEAR (r.raws[i], c.raws[i], c.tol) << c.what << ", step " << i;
    }
}

TEST (Euclid, CounterTurnsThePatternAndSlotIsIgnored)
{
    for (const float bias : { 0.0f, -0.14f })  // rotation 0 and 7
    {
        const AlgoSlotIn in = params (1, 0.62f, bias, 0.3f);  // no cap, no draws
        const Gates base = euclid (in, 0, 0, "MAJOR").bits;
        for (const int counter : { -17, -1, 1, 5, 8, 99999, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        {
            // The double modulo maps any counter, INT_MIN included, into 0..7. counter % 8 is
            // never below -7, so adding 8 cannot overflow.
            const int turn = ((counter % 8) + 8) % 8;
            Gates turned {};
            for (int i = 0; i < 8; ++i)
                turned[(size_t) i] = base[(size_t) ((i + turn) % 8)];
            EXPECT_EQ (euclid (in, 0, counter, "MAJOR").bits, turned) << "bias " << bias << ", counter " << counter;
        }
    }
    // Negative and nonzero slots must give results equal to slot 0's, positions included.
    for (const int slot : { 1, 2, 3, -4 })
        EXPECT_EQ (euclid (defaultSlot(), slot, 3, "MAJOR"), euclid (defaultSlot(), 0, 3, "MAJOR"));
}

TEST (Euclid, ArpeggioFourthPulseDependsOnTheSeventhDraw)
{
    // MAJOR draws for its chord tones: the fourth pulse is the seventh or the octave root.
    const AlgoSlotIn in = params (1, 0.5f, 0, 0.9f);
    const AlgoResult r = euclid (in, 0, 0, "MAJOR");
    EXPECT_EQ (r.bits, (Gates { 0, 1, 0, 1, 0, 1, 0, 1 }));
    // Pulses one to three take degrees 0, 2 and 4 whatever the draws, because MAJOR's triad is
    // always present.
    EXPECT_FLOAT_EQ (r.raws[1], slotPos (0));
    EXPECT_FLOAT_EQ (r.raws[3], slotPos (2));
    EXPECT_FLOAT_EQ (r.raws[5], slotPos (4));

    // Replaying the seed and skipping three draws reproduces the draw that decides the fourth
    // pulse. Below 0.35 chordToneDegrees keeps degree 6. Otherwise the fourth pulse wraps to
    // degree 7, the root an octave up.
    PRNG p (in.paramHash (0) ^ 0xBEEFu);
    p.next(); p.next(); p.next();
    const bool seventh = p.next() < 0.35;
    EXPECT_FLOAT_EQ (r.raws[7], seventh ? slotPos (6) : slotPos (7));

    // Counter 1: steps 2, 4, 6 continue the arpeggio; step 0 is the first pulse of the
    // unturned pattern's count (k = 0) and so takes the fully pulled contour.
    const AlgoResult c1 = euclid (in, 0, 1, "MAJOR");
    EXPECT_EQ (c1.bits, (Gates { 1, 0, 1, 0, 1, 0, 1, 0 }));
    // A fresh stream from the same seed is used because step 0 is evaluated first at counter 1, so
    // its single draw is the first in the stream. That draw selects between the two contour
    // values.
    PRNG q (in.paramHash (0) ^ 0xBEEFu);
    EXPECT_NEAR (c1.raws[0], q.next() < 0.35 ? 0.644f : 0.563f, 5e-4f);
    EXPECT_FLOAT_EQ (c1.raws[2], slotPos (0));
    EXPECT_FLOAT_EQ (c1.raws[4], slotPos (2));
    EXPECT_FLOAT_EQ (c1.raws[6], slotPos (4));
}

// Each draw advances the state by exactly 0x6D2B79F5, so the final state counts the draws taken.
// MAJOR takes one for its chord-tone list, whether pulled (loop above 0.5) or arpeggiated. The
// plain contour and table scales take none.
TEST (EuclidPerStepRaw, DrawsOnlyForChordToneChoicesOutsideTheTable)
{
    struct Case { const char* scale; float loop; int step; int draws; };
    const Case cases[] = {
        { "MAJOR", 0.3f, 3, 0 },          // plain contour
        { "MAJOR", 0.5f, 3, 0 },          // pull starts above 0.5
        { "MAJOR", 0.6f, 3, 1 },          // contour pull
        { "MAJOR", 0.9f, 3, 1 },          // arpeggio
        { "MAJOR", 0.9f, 0, 1 },          // k = 0 falls back to the pulled contour
        { "DARK MIN 17", 0.6f, 3, 0 },    // table scale never draws
        { "DARK MIN 17", 0.9f, 3, 0 },
    };
    for (const auto& c : cases)
    {
        const AlgoSlotIn in = params (1, 0.5f, 0, c.loop);
        PRNG p (1234);
        euclidPerStepRaw (in, c.step, c.scale, p);
        EXPECT_EQ (p.state, 1234u + (uint32_t) c.draws * 0x6D2B79F5u) << c.scale << " loop " << c.loop << " step " << c.step;
    }
}

TEST (EuclidPerStepRaw, DownwardArpeggioAtBiasMinusOne)
{
    // "11-LIM OTONAL" (n = 7) chords 0 2 4 6 without draws. Bias -1: rotation 1,
    // downward from the top of the span and one octave lower.
    struct Case { float spread; int step; float expected; };
    const Case cases[] = {
        // spread 1: 8 pulses, 3 octaves, span 12: m = 11 - step
        { 1.0f, 0, slotPos (13) }, { 1.0f, 1, slotPos (11) }, { 1.0f, 3, slotPos (7) },
        { 1.0f, 4, slotPos (6) }, { 1.0f, 7, slotPos (0) },
        // spread 0.2: 2 pulses (0 0 0 1 0 0 0 1 turned by 1), 1 octave, span 4;
        // degrees 6 - 7 and 4 - 7 fall below 0 and play slot 0
        { 0.2f, 2, slotPos (0) }, { 0.2f, 6, slotPos (0) },
    };
    for (const auto& c : cases)
    {
        PRNG p (7);
        // Seed 7 serves every case. A table scale takes no draw here, so the seed cannot affect
        // these results.
        EXPECT_FLOAT_EQ (euclidPerStepRaw (params (1, c.spread, -1, 0.9f), c.step, "11-LIM OTONAL", p), c.expected)
            << "spread " << c.spread << " step " << c.step;
    }

    // After the shaping at bias -1 nearly everything lands on 0.
    const AlgoResult r = euclid (params (1, 1, -1, 0.9f), 0, 0, "11-LIM OTONAL");
    // Silent steps also carry 0, so every index can be compared exactly.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (r.raws[i], 0.0f) << i;
}

TEST (EuclidPerStepRaw, ContourPullTowardNearestChordTone)
{
    // "PELOG 7" chords 0 2 4 without draws; loop 0.7 pulls with full weight (x 0.85).
    struct Case { int step; float bias; float spread; float loop; };
    const Case cases[] = { { 0, 0, 0.5f, 0.7f }, { 3, 0, 0.5f, 0.7f }, { 2, 0.3f, 1.0f, 0.6f }, { 6, -0.4f, 0.2f, 0.55f } };
    for (const auto& c : cases)
    {
        PRNG p (1);
        const float got = euclidPerStepRaw (params (1, c.spread, c.bias, c.loop), c.step, "PELOG 7", p);

        const float ph = std::fmod ((float) c.step * 0.125f + c.bias * 0.5f + 1.0f, 1.0f);
        const float tri = ph < 0.5f ? ph : 1.0f - ph;
        // The expected value is recomputed from the step. Its phase runs a triangle peaking at
        // 0.5, spread scales the triangle's distance from 0.25, and loop and bias shift it. For
        // step 3 at bias 0, spread 0.5 and loop 0.7 this gives r = 0.825.
        const float r = std::min (std::max ((tri - 0.25f) * c.spread * 2.0f + c.loop + c.bias * 0.15f, 0.0f), 1.0f);
        // r is cut into 21 slots, three octaves of seven: 0.825 gives v = 17 and degree 3, whose
        // nearest chord tone is 2, so the pull target is slot 16.
        const int v = (int) std::floor (21.0f * r);
        const int d0 = v % 7;
        const int nearest = d0 <= 1 ? 0 : (d0 <= 3 ? 2 : 4);  // ties go to the lower chord tone
        // The pull weight rises linearly from 0 at loop 0.5 to 1 at loop 0.7, so loop 0.55 pulls a
        // quarter as hard.
        const float w = std::min ((c.loop - 0.5f) / 0.2f, 1.0f);
        EXPECT_NEAR (got, r + (slotPos (v - d0 + nearest) - r) * w * 0.85f, 1e-6f) << "step " << c.step;
    }
}

/*
 * Builds the nine 8-step pulse patterns once. Each run then takes the one for the slot's spread
 * and reads it from an offset of the bias rotation plus the counter phase. Only the first density
 * × 8 pulses sound, and each gets a pitch: a chord-tone arpeggio above loop 0.7, otherwise a
 * triangular contour pulled toward chord tones above loop 0.5. Every pitch is then shaped by
 * responseCurve.
 */
#include "Euclid.h"
#include "EngineMath.h"
#include "ScaleTables.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace TesselEngine
{

using detail::clampf;

namespace
{
    // Fixed-size scratch for the pattern build; with 8 steps no level list exceeds 8.
    struct BjorklundBuilder
    {
        // counts[l] and remainders[l] hold level l of the Euclidean division between pulses and
        // rests; out collects the gates that build emits.
        std::array<int, 8> counts {};
        std::array<int, 9> remainders {};
        std::array<int32_t, 8> out {};
        int length = 0;

        void append (int32_t v)
        {
            if (length < 8)  // anything beyond 8 steps is cut
                out[(size_t) length] = v;
            ++length;
        }

        // Level -1 emits a rest and level -2 a pulse. Level l repeats level l-1 counts[l] times,
        // then adds level l-2 once if its remainder is non-zero.
        void build (int level)
        {
            if (level == -1) { append (0); return; }
            if (level == -2) { append (1); return; }
            for (int i = 0; i < counts[(size_t) level]; ++i)
                build (level - 1);
            if (remainders[(size_t) level] != 0)
                build (level - 2);
        }
    };

    // The nine possible pulse patterns, built when the library loads so the per-step pitch
    // lookups on the audio thread stay cheap and never build anything.
    std::array<std::array<int32_t, 8>, 9> buildSlotPatterns()
    {
        std::array<std::array<int32_t, 8>, 9> all {};
        for (int k = 0; k <= 8; ++k)
            all[(size_t) k] = bjorklund (8, k);
        return all;
    }

    const std::array<std::array<int32_t, 8>, 9> slotPatterns = buildSlotPatterns();

    // The slot's pulse pattern for a clamped spread.
    const std::array<int32_t, 8>& slotPattern (float spread)
    {
        // spread × 8 rounded, with at least 1 pulse: spread 0.62 gives 5.
        const int pulses = detail::clampInt (detail::roundToInt (spread * 8.0f), 1, 8);
        return slotPatterns[(size_t) pulses];
    }
}

std::array<int32_t, 8> bjorklund (int /*steps*/, int pulses)
{
    std::array<int32_t, 8> gates {};
    if (pulses <= 0)
        return gates;
    if (pulses >= 8)
    {
        gates.fill (1);
        return gates;
    }

    // Example with 3 pulses: the division gives counts 1, 1, 2, stopping once the remainder
    // reaches 1, and build(2) emits 0 1 0 0 1 0 0 1.
    BjorklundBuilder b;
    b.remainders[0] = pulses;
    int divisor = 8 - pulses;
    int level = 0;
    do
    {
        b.counts[(size_t) level] = divisor / b.remainders[(size_t) level];
        b.remainders[(size_t) level + 1] = divisor % b.remainders[(size_t) level];
        divisor = b.remainders[(size_t) level];
        ++level;
    } while (b.remainders[(size_t) level] > 1);
    b.counts[(size_t) level] = divisor;

    b.build (level);

    gates = b.out;
    bool any = false;
    for (const auto g : gates)
        any = any || g == 1;
    if (! any)
        gates[0] = 1;
    return gates;
}

float euclidPerStepRaw (const AlgoSlotIn& in, int step, std::string_view scaleName, PRNG& prng)
{
    const int n = detail::degreeCount (in.scaleSize);
    const int64_t slots = 3 * (int64_t) n;
    const float loop = clampf (in.loop, 0.0f, 1.0f);
    const float spread = clampf (in.spread, 0.0f, 1.0f);
    const float bias = clampf (in.bias, -1.0f, 1.0f);
    const auto draw = [&prng] { return prng.next(); };

    // Above loop 0.7 the step walks the chord tones. The k-th pulse picks tone (k − 1) mod a span
    // of octaves × tones, counted downward when bias is negative. With no pulse seen yet, it falls
    // through to the contour.
    if (loop > 0.7)
    {
        const auto& pattern = slotPattern (spread);
        const int rot = in.rotationSteps();
        // Pulses among the first step + 1 rotated steps; whole turns counted at once so
        // no step value can make the count loop long or overflow.
        int64_t k = 0;
        if (step >= 0)
        {
            const int64_t seen = (int64_t) step + 1;
            int perTurn = 0;
            for (const auto g : pattern)
                perTurn += g;
            k = seen / 8 * perTurn;
            for (int j = 0; j < (int) (seen % 8); ++j)
                k += pattern[(size_t) ((rot + j) % 8)];
        }

        if (k > 0)
        {
            const DegreeList D = chordToneDegrees (scaleName, n, draw);
            const int size = (int) D.size();
            const int octaves = std::max (1, detail::roundToInt ((double) spread * 2.0 + 1.0));
            const int span = std::max (1, octaves * size);
            // Example: MAJOR with tones 0, 2, 4 and spread 0.5 gives 2 octaves and span 6; k = 4
            // gives m = 3, degree 0 + 7 = 7, position 7.5 / 21.
            int m = (int) ((k - 1) % span);
            if (bias < 0.0f)
                m = span - m - 1;
            // Only bias of exactly ±1 rounds to an octave shift of ±1; anything strictly between
            // gives 0.
            const int64_t shift = detail::roundToInt ((double) bias * 0.5);
            const int64_t degree = D[(size_t) (m % size)] + (int64_t) n * (m / size + shift);
            const int64_t clamped = degree < 0 ? 0 : (degree > slots - 1 ? slots - 1 : degree);
            return clampf (detail::slotMiddle ((double) clamped, (double) slots), 0.0f, 1.0f);
        }
    }

    // Triangular contour over the 8 steps, phase-shifted by bias.
    const float ph = std::fmod ((float) step * 0.125f + bias * 0.5f + 1.0f, 1.0f);
    const float tri = ph < 0.5f ? ph : 1.0f - ph;
    // tri runs 0..0.5, so the contour swings ±0.5 × spread around loop. Step 2 with bias 0, spread
    // 0.5 and loop 0.3 gives ph 0.25 and r 0.3.
    float r = clampf (((tri - 0.25f) * spread * 2.0f + loop) + bias * 0.15f, 0.0f, 1.0f);

    if (loop > 0.5)
    {
        // Pull toward the nearest chord tone in the same octave.
        const int64_t rawSlot = detail::toInt (std::floor ((float) slots * r));
        const int64_t v = rawSlot < 0 ? 0 : (rawSlot > slots - 1 ? slots - 1 : rawSlot);
        const int64_t d0 = v % n;
        const DegreeList D = chordToneDegrees (scaleName, n, draw);
        int64_t best = D[0];
        for (const int32_t d : D)
            if (std::llabs (d - d0) < std::llabs (best - d0))
                best = d;
        const float target = detail::slotMiddle ((double) (v - d0 + best), (double) slots);
        // The pull weight rises from 0 at loop 0.5 to 1 at loop 0.7, and the pull is capped at 85%
        // of the distance; loop 0.6 moves r 42.5% of the way.
        const float w = clampf ((loop - 0.5f) / 0.2f, 0.0f, 1.0f);
        r = r + (target - r) * w * 0.85f;
    }

    return clampf (r, 0.0f, 1.0f);
}

AlgoResult euclid (const AlgoSlotIn& in, int /*slot*/, int counter, std::string_view scaleName)
{
    AlgoResult res;
    const auto& pattern = slotPattern (clampf (in.spread, 0.0f, 1.0f));
    const int rot = in.rotationSteps();
    // density × 8 rounded is the most pulses that sound; later pulses of the rotated pattern are
    // muted.
    const int cap = detail::clampInt (detail::roundToInt (clampf (in.density, 0.0f, 1.0f) * 8.0f), 0, 8);
    // One PRNG is shared by all steps in order, so a step's draw depends on the chord-tone draws
    // of the steps before it; equal inputs give equal results.
    PRNG prng (in.paramHash (0) ^ 0xBEEFu);
    const int offset = rot + detail::counterPhase (counter);

    int pulses = 0;
    for (int i = 0; i < 8; ++i)
    {
        if (pattern[(size_t) ((offset + i) % 8)] != 1)
            continue;
        if (++pulses > cap)
            continue;
        res.bits[(size_t) i] = 1;
        res.raws[(size_t) i] = responseCurve (euclidPerStepRaw (in, i, scaleName, prng), in.spread, in.bias);
    }
    return res;
}

} // namespace TesselEngine

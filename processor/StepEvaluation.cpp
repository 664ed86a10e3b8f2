// Turning an entered step into notes, and computing a slot's pattern afresh.

#include "SequencerCore.h"
#include "CoreLimits.h"

#include <cmath>
#include <limits>

using namespace TesselEngine;

namespace
{
// Wraps the String's UTF-8 bytes as a std::string_view without copying, so the view is only usable
// while that String lives and stays unchanged.
std::string_view view (const juce::String& s) { return { s.toRawUTF8(), s.getNumBytesAsUTF8() }; }

// Integer sample offset of an already rounded value, kept well inside int range.
int toSamples (double x)
{
    // The bound is a quarter of the int maximum so that later sums such as a start plus a length,
    // or a block offset plus a ratchet offset, keep headroom; the negated comparison also sends
    // NaN to the lower bound.
    constexpr double limit = (double) (std::numeric_limits<int>::max() / 4);
    if (! (x > -limit))
        return (int) -limit;
    return x < limit ? (int) x : (int) limit;
}

// Maps an octave label to a base octave, for example "+1" to 5 and "-2" to 2; any unlisted label
// gives 4.
int octaveBaseFor (const std::string& label)
{
    if (label == "+1") return 5;
    if (label == "+2") return 6;
    if (label == "+3") return 7;
    if (label == "-1") return 3;
    if (label == "-2") return 2;
    if (label == "-3") return 1;
    return 4;
}

struct Hit
{
    int start = 0;
    int velocity = 0;
};
} // namespace

// Copies the slot's shape parameters and the shared scale size into the generator input and stores
// the chosen generator's result. While locked the counter is held at 0, so the result does not
// follow the cycle. Mode 1 and any unlisted mode go to turing, and patternVersion is bumped on
// every call, even when the result is unchanged.
void SequencerCore::recomputeSlot (int slot)
{
    if (! validSlot (slot))
        return;
    auto& s = slots[(size_t) slot];
    AlgoSlotIn in;
    in.density = s.density;
    in.spread = s.spread;
    in.bias = s.bias;
    in.loop = s.loop;
    in.scaleSize = scaleSize;

    const int counter = locked ? 0 : cycleCounter;
    switch (s.mode)
    {
        case 0:  s.result = euclid (in, slot, counter, view (scale)); break;
        // nibbler and turing also get per-slot state from nibbleState and turingLast.
        case 2:  s.result = nibbler (in, slot, counter, nibbleState[(size_t) slot]); break;
        case 3:  s.result = grids (in, slot, counter); break;
        default: s.result = turing (in, slot, counter, view (scale), turingLast[(size_t) slot]); break;
    }
    ++patternVersion;
}

// c is the slot, s the step, i the sample offset of the step inside the block and n the block
// length. The gate is formed first and every muting test can return early. Pitch, velocity, length
// and ratchet hits follow; hits inside the block start now, and later hits are queued relative to
// the next block.
void SequencerCore::evaluateStep (int c, int s, int i, int n, double stepSeconds, double sampleRate)
{
    if (! validSlot (c) || ! validStep (s))
        return;
    const auto& slot = slots[(size_t) c];
    const auto& pattern = locked ? slot.lockedResult : slot.result;
    // Wraps the shifted step into 0..7 even when the sum is negative: s = 1 and seqOffset = -3
    // give -2, then 6.
    const int x = (((s + seqOffset) % 8) + 8) % 8;
    const int g0 = pattern.bits[(size_t) x] != 0 ? 1 : 0;

    // A manual override flips the generated bit rather than setting it.
    int gate = g0 ^ (manualOverrides[(size_t) c][(size_t) s] != 0 ? 1 : 0);

    // Slots 0 and 1 form one pair and slots 2 and 3 the other. The slot's own pair is combined
    // with its partner through that pair's operation, the other pair through its own operation,
    // and pairOps[2] joins them as (own pair, other pair), so that order swaps between the two
    // pairs.
    if (linkedMode)
    {
        const bool firstPair = c < 2;
        const int own = pairOp (pairOps[firstPair ? 0 : 1], gate, stepGate (c ^ 1, s));
        const int u = firstPair ? 2 : 0;
        const int other = pairOp (pairOps[firstPair ? 1 : 0], stepGate (u, s), stepGate (u + 1, s));
        gate = pairOp (pairOps[2], own, other);
    }

    if (restSteps[(size_t) c][(size_t) s] != 0 || maskBits[(size_t) s]
        || holdMuted[(size_t) c][(size_t) s] != 0 || gate == 0)
        return;
    const int channel = getMidiChannel();
    if (channel == 0)
        return;

    // Pitch position
    float r = 0.5f;
    // An entered pitch (non-negative) wins. Otherwise the pattern's raw value is used only where
    // the generator set the step, so a step switched on by an override plays the middle position
    // 0.5.
    if (detPitch[(size_t) c][(size_t) s] >= 0.0f)
        r = detPitch[(size_t) c][(size_t) s];
    else if (g0 == 1)
        r = pattern.raws[(size_t) x];

    // Note number
    const auto& cents = findScaleCents (view (scale));
    const int N = juce::jmax (1, (int) cents.size());
    // Spreads r over three octaves of N degrees, with k clamped to 0..3N-1. With N = 7 and r =
    // 0.5, 10.5 floors to k = 10, so octave 1 and degree 3; r = 1 gives 21, which is clamped to
    // 20.
    const float kf = std::floor ((float) (3 * N) * r);
    const int k = (kf >= (float) (3 * N - 1)) ? 3 * N - 1 : (kf > 0.0f ? (int) kf : 0);
    const int octave = k / N;
    const int q = k % N;
    const int d = degreeForRomanNumeral (slot.deg);
    const int b = octaveBaseFor (slot.inv);
    const int p = pitchClassForNoteName (view (key));
    int centsValue = 1200 * (b + octave) + 100 * p + cents[(size_t) ((q + d) % N)];

    // Squeezing pulls the pitch toward R, 6000 cents plus the key's pitch class, by the Hi or Lo
    // fraction depending on the side. It then snaps to the nearest scale tone in that key across
    // octaves 0..10. Because the comparison is strict, a tie keeps the lower candidate.
    if (pitchSqzHi > 0.0f || pitchSqzLo > 0.0f)
    {
        const double R = 100.0 * p + 6000.0;
        double y = centsValue;
        if (y > R && pitchSqzHi > 0.0f)
            y = y + (R - y) * (double) pitchSqzHi;
        else if (y < R && pitchSqzLo > 0.0f)
            y = y + (R - y) * (double) pitchSqzLo;
        if (pitchSqzHi >= 1.0f && pitchSqzLo >= 1.0f)
            y = R;

        double best = 0.0, bestDistance = std::numeric_limits<double>::infinity();
        for (int o = 0; o <= 10; ++o)
            for (int j = 0; j < N; ++j)
            {
                const double candidate = 100.0 * p + 1200.0 * o + cents[(size_t) j];
                const double distance = std::abs (candidate - y);
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    best = candidate;
                }
            }
        centsValue = (int) std::round (best);
    }
    // Rounded to the nearest semitone and clamped to the MIDI range, so 6000 cents gives note 60.
    const int note = juce::jlimit (0, 127, (int) std::round (centsValue / 100.0));

    // Velocity from the velocity mask of the active snapshot entry (entry 0 when none is)
    int e = 0;
    // The first active of the four snapshot entries supplies the velocity mask.
    for (int j = 0; j < 4; ++j)
        if (snapActive[(size_t) j] != 0)
        {
            e = j;
            break;
        }
    int velocity = 100;
    const int Pv = snapVelPulses[(size_t) e];
    if (Pv > 0)
    {
        const int L = juce::jmax (1, snapVelLength[(size_t) e]);
        // The rotation is wrapped into 0..L-1. A step pulses when floor((h+1)Pv/L) exceeds
        // floor(hPv/L), which spreads Pv pulses evenly: with L = 8 and Pv = 3, h = 2, 5 and 7
        // pulse.
        const int h = (L + ((snapVelRotate[(size_t) e] + s) % L)) % L;
        const bool pulse = ((h + 1) * Pv) / L > (h * Pv) / L;
        if (pulse)
        {
            const float amount = snapVelAmount[(size_t) e];
            // On a pulse step an amount at or below 0.005 drops the note entirely. Otherwise an
            // amount of 0.5 gives velocity 50, while non-pulse steps keep 100.
            if (amount <= 0.005f)
                return;
            velocity = juce::jlimit (1, 127, (int) std::round (amount * 100.0f));
        }
    }

    // Length, in samples, following the base step
    const float G0 = detGate[(size_t) c][(size_t) s] >= 0.0f ? detGate[(size_t) c][(size_t) s]
                                                              : (float) globalNoteLen / 100.0f;
    // The gate fraction stays within 0.05..0.95 of a step, with at least 0.02 s. G = 0.5 with a
    // 0.25 s step at 48 kHz gives 6000 samples.
    const float G = CoreLimits::clampFloat (G0, 0.05f, 0.95f);
    const int len = toSamples (std::round (std::max ((double) G * stepSeconds, 0.02) * sampleRate));

    // Hits
    std::array<Hit, 8> hits;
    // Hit 0 always sits on the step itself at full velocity.
    const int K = CoreLimits::stepCount (ratchetCount[(size_t) c][(size_t) s]);
    hits[0] = { i, velocity };
    if (K >= 2)
    {
        const int H = getHoldCount (c, s);
        // E = 5^(1 - 2·shape): shape 0.5 gives 1, for even spacing; shape 0 gives 5, crowding hits
        // near the start; shape 1 gives 0.2, crowding them near the end. The last hit lands H
        // steps after the first: K = 3, H = 1 and 0.25 s at 48 kHz put hits at 0, 6000 and 12000
        // samples.
        const double E = std::pow (5.0, 1.0 - 2.0 * (double) ratchetShape[(size_t) c][(size_t) s]);
        const double span = (double) H * stepSeconds;  // the hold span, in seconds
        const float decay = ratchetDecay[(size_t) c][(size_t) s];
        for (int j = 1; j < K; ++j)
        {
            const double frac = (double) j / (double) (K - 1);
            const int start = i + toSamples (std::round (std::pow (frac, E) * sampleRate * span));
            // Velocity falls linearly, so the last hit is scaled by 1 - 0.8·decay; decay 1 on
            // velocity 100 leaves 20.
            const float scaled = (1.0f - (float) j * (decay * 0.8f) / (float) (K - 1)) * (float) velocity;
            hits[(size_t) j] = { start, juce::jlimit (1, 127, (int) std::round (scaled)) };
        }
    }

    // Each note-off is cut to one sample before the next hit, but never earlier than one sample
    // after its own start.
    for (int h = 0; h < K; ++h)
    {
        const int t = hits[(size_t) h].start;
        int off = t + len;
        if (h + 1 < K)
        {
            off = std::min (off, hits[(size_t) h + 1].start - 1);
            if (off <= t)
                off = t + 1;
        }

        // Hits inside this block start only if canStartNote allows them. Later hits are queued
        // with a start relative to the next block (t - n) and with their own length, and they are
        // dropped when the queue is at capacity.
        if (t < n)
        {
            if (canStartNote (t, note, channel, n))
                startNote (t, note, channel, hits[(size_t) h].velocity, off, n);
        }
        else if ((int) scheduledNotes.size() < scheduledCapacity)
        {
            scheduledNotes.push_back ({ note, channel, hits[(size_t) h].velocity, t - n, off - t });
        }
    }
}

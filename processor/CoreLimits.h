#pragma once
// The ranges of the core's settings, in one place: the setters, the state document's
// reading rules and the step clock all clamp through these.

#include <algorithm>
#include <cmath>

namespace CoreLimits
{

inline int clampInt (int v, int lo, int hi) { return std::min (std::max (v, lo), hi); }

// NaN goes to the lower bound.
inline float clampFloat (float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

inline float unit (float v)              { return clampFloat (v, 0.0f, 1.0f); }
inline float bipolar (float v)           { return clampFloat (v, -1.0f, 1.0f); }
inline int speedIndex (int v)            { return clampInt (v, 0, 6); }   // divMult and speedIdx
inline int midiOutMode (int v)           { return clampInt (v, 0, 17); }
inline int seqOffset (int v)             { return clampInt (v, -16, 16); }
inline int noteLength (int v)            { return clampInt (v, 0, 100); }
inline int seqLength (int v)             { return clampInt (v, 1, 32); }
inline int stepIndex (int v)             { return clampInt (v, 0, 7); }   // slot ranges
inline int stepCount (int v)             { return clampInt (v, 1, 8); }   // hold and ratchet counts
inline int pairOperation (int v)         { return clampInt (v, 0, 3); }
inline int maskLength (int v)            { return clampInt (v, 1, 16); }

// Fixed per-step pitch or length: negative means none (-1), above 1 is 1.
inline float optionalUnit (float v)
{
    if (! (v >= 0.0f))
        return -1.0f;
    return v > 1.0f ? 1.0f : v;
}

// Rotation wrapped into 0..length-1 (length at least 1).
inline int wrapRotation (int rotate, int length) { return ((rotate % length) + length) % length; }

// The global step mask: length 1..16, pulses within the length, rotation wrapped into it.
struct StepMaskShape { int pulses, length, rotate; };
inline StepMaskShape stepMask (int pulses, int length, int rotate)
{
    const int L = maskLength (length);
    return { clampInt (pulses, 0, L), L, wrapRotation (rotate, L) };
}

// What a cell of each per-step table, and of the pair and range lists, holds before any
// edit. A loaded snapshot cell that holds no usable number is saved as this value.
namespace Default
{
inline constexpr int stepFlag = 0;         // manual flips, rests, hold mutes
inline constexpr float fixedValue = -1.0f; // fixed pitch and note length: none
inline constexpr int stepCount = 1;        // hold and ratchet counts
inline constexpr float ratchetShape = 0.5f;
inline constexpr float ratchetDecay = 0.0f;
inline constexpr int pairOperation = 0;
inline constexpr int slotStart = 0;
inline constexpr int slotEnd = 7;
} // namespace Default

// The sample rate the clock works with: anything not finite or not positive is 44100.
inline double sampleRate (double sr) { return (std::isfinite (sr) && sr > 0.0) ? sr : 44100.0; }

// A host tempo is usable only when finite and positive.
inline bool usableTempo (double bpm) { return std::isfinite (bpm) && bpm > 0.0; }

// Snapshot entries: velocity-mask length, autoplay repeats in bars, offset.
inline constexpr int maxVelMaskLength = 16;
inline constexpr int minSnapRepeats = 1;
inline constexpr int maxSnapRepeats = 16;
inline constexpr int maxSnapOffset = 16;
inline int velMaskLength (int v)         { return clampInt (v, 1, maxVelMaskLength); }
inline int snapRepeats (int v)           { return clampInt (v, minSnapRepeats, maxSnapRepeats); }
inline int snapOffset (int v)            { return clampInt (v, 0, maxSnapOffset); }

// Text that arrives from outside: names in characters, the page's text in UTF-8 bytes.
inline constexpr int maxNameLength = 64;
inline constexpr int maxUiBlobBytes = 1 << 20;

} // namespace CoreLimits

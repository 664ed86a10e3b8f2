#pragma once
// EUCLID: evenly spread pulses, rotated and capped, with arpeggio or contour pitches.

#include "AlgoTypes.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace TesselEngine
{

// Bjorklund's pattern of `pulses` over 8 steps (the steps argument is ignored).
std::array<int32_t, 8> bjorklund (int steps, int pulses);

// Pitch position of sounding step `step` before shaping; draws from prng only when
// a chord-tone choice needs it.
float euclidPerStepRaw (const AlgoSlotIn& in, int step, std::string_view scaleName, PRNG& prng);

// One EUCLID run. slot is not read; counter turns the pattern by one step per cycle.
AlgoResult euclid (const AlgoSlotIn& in, int slot, int counter, std::string_view scaleName);

} // namespace TesselEngine

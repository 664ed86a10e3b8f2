#pragma once
// NIBBLER: a 4-bit register that shifts or counts each step; the register is the
// slot's memory between runs.

#include "AlgoTypes.h"

#include <cstdint>

namespace TesselEngine
{

// One NIBBLER run. `reg` is the slot's register (starts at 1) and keeps its step-7 value.
AlgoResult nibbler (const AlgoSlotIn& in, int slot, int counter, int32_t& reg);

} // namespace TesselEngine

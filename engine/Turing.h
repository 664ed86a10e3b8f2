#pragma once
// TURING: probabilistic gates with a remembered pitch value carried between runs.

#include "AlgoTypes.h"

#include <string_view>

namespace TesselEngine
{

// One TURING run. `last` is the slot's remembered value (0 = nothing remembered);
// it is read and updated at every sounding step.
AlgoResult turing (const AlgoSlotIn& in, int slot, int counter, std::string_view scaleName, float& last);

} // namespace TesselEngine

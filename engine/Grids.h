#pragma once
// GRIDS: thresholded drum-style accent patterns. Stateless and draw-free.

#include "AlgoTypes.h"

#include <array>
#include <cstdint>

namespace TesselEngine
{

// 16 accent patterns x 8 step weights.
inline constexpr std::array<std::array<int32_t, 8>, 16> gridsWeights {{
    { 255,  20,  40,  10, 200,  30,  20,  20 },  // SPARSE
    { 255,  20,  20,  20, 200,  20,  20,  20 },  // KICK
    { 255,  20,  60,  20,  40,  20, 230,  30 },  // BACKBT
    { 255,  20,  20, 220,  30,  20, 200,  20 },  // TRES
    { 255,  20, 200,  20,  20, 200,  20, 200 },  // CLAV32
    { 255, 200,  20, 200,  20,  20, 200,  20 },  // CLAV23
    { 255,  20, 200,  20, 230,  20, 200,  20 },  // 4-FLR
    { 255,  30, 200,  30, 200,  30, 200,  30 },  // OFFBT
    { 255,  20, 180, 200,  40, 200,  20, 180 },  // SYNCO
    { 255, 200,  20, 200,  20, 200, 220,  20 },  // FUNK
    { 255,  30, 180,  30, 200,  30, 180,  30 },  // BOSSA
    { 255, 200,  30, 180,  30, 200,  30, 180 },  // SAMBA
    { 255, 200, 200, 200, 245, 200, 200, 200 },  // PUNK
    { 255,  30, 180, 220, 200, 180,  20, 200 },  // BREAK
    { 255, 220, 230, 220, 230, 220, 230, 220 },  // ROLL
    { 255, 200, 200, 220, 230, 200, 200, 200 },  // DENSE
}};

// One GRIDS run. slot is not read.
AlgoResult grids (const AlgoSlotIn& in, int slot, int counter);

} // namespace TesselEngine

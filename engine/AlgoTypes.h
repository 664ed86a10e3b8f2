#pragma once
// Value types shared by every generator: a run's input and output, one slot as the
// sequencer stores it, the seeded random source and the pitch shaping.

#include <array>
#include <cstdint>
#include <string>

namespace TesselEngine
{

// Input of one generator run. Nothing clamps the fields on construction: each
// generator clamps what it reads, and only the parameter hash sees them raw.
struct AlgoSlotIn
{
    float density = 0.0f;   // 0..1
    float spread = 0.0f;    // 0..1
    float bias = 0.0f;      // -1..1
    float loop = 0.0f;      // 0..1
    int32_t scaleSize = 0;  // notes in the current scale; read as 1 below 2

    // Hash of the (unclamped) parameters mixed with a seed, for seeding a run.
    uint32_t paramHash (int32_t seed) const;

    // Pattern rotation 0..7 taken from bias.
    int rotationSteps() const;
};

// One pattern of 8 steps: gates (0/1) and pitch positions 0..1 over three octaves
// of the current scale (0 wherever the gate is 0).
struct AlgoResult
{
    std::array<int32_t, 8> bits {};
    std::array<float, 8> raws {};

    bool operator== (const AlgoResult& o) const { return bits == o.bits && raws == o.raws; }
    bool operator!= (const AlgoResult& o) const { return ! (*this == o); }
};

// Mulberry32. One instance per generator run; a zero seed behaves as seed 1.
struct PRNG
{
    uint32_t state = 1;

    explicit PRNG (uint32_t seed);

    // Next draw in [0, 1).
    double next();
};

// One algorithm slot as the sequencer core keeps it.
struct AlgoSlotState
{
    float density = 0.5f;
    float spread = 0.62f;
    float bias = -0.14f;
    float loop = 0.5f;
    int32_t mode = 0;      // 0 EUCLID, 1 TURING, 2 NIBBLER, 3 GRIDS
    int32_t speedIdx = 3;  // index into speedMultipliers
    std::string deg = "I";
    std::string inv = "\xE2\x80\x94";  // em dash: no octave shift
    AlgoResult result;
    AlgoResult lockedResult;
};

// Pitch shaping applied to every sounding EUCLID and TURING step; spread and bias
// are the slot's raw parameters (clamped here). Single precision throughout.
float responseCurve (float t, float spread, float bias);

} // namespace TesselEngine

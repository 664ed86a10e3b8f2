// Time to generate one slot's 8 steps in each mode, as the audio thread does at a cycle end.
#include "TesselEngine.h"

#include <benchmark/benchmark.h>

using namespace TesselEngine;

namespace
{
AlgoSlotIn benchSlot()
{
    AlgoSlotIn in;
    in.density = 0.5f;
    in.spread = 0.62f;
    in.bias = -0.14f;
    in.loop = 0.8f;  // EUCLID takes its arpeggio path, TURING relocks now and then
    in.scaleSize = 7;
    return in;
}
}

static void BM_Euclid (benchmark::State& state)
{
    const AlgoSlotIn in = benchSlot();
    int counter = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (euclid (in, 0, counter++, "MAJOR"));
}
BENCHMARK (BM_Euclid);

static void BM_Turing (benchmark::State& state)
{
    const AlgoSlotIn in = benchSlot();
    float last = 0;
    int counter = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (turing (in, 1, counter++, "MAJOR", last));
}
BENCHMARK (BM_Turing);

static void BM_Nibbler (benchmark::State& state)
{
    const AlgoSlotIn in = benchSlot();
    int32_t reg = 1;
    int counter = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (nibbler (in, 2, counter++, reg));
}
BENCHMARK (BM_Nibbler);

static void BM_Grids (benchmark::State& state)
{
    const AlgoSlotIn in = benchSlot();
    int counter = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (grids (in, 3, counter++));
}
BENCHMARK (BM_Grids);

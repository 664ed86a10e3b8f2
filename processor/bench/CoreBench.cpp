// Cost of one 512-sample block at 48 kHz, with the transport running (four slots
// sounding, ratchets on) and with it stopped.

#include "SequencerCore.h"

#include <benchmark/benchmark.h>

namespace
{
struct BenchPlayHead : juce::AudioPlayHead
{
    bool isPlaying = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (isPlaying);
        info.setBpm (120.0);
        return info;
    }
};

void setUpSounding (SequencerCore& core)
{
    for (int c = 0; c < 4; ++c)
    {
        core.setSlotParam (c, "density", 0.85f);
        for (int s = 0; s < 8; s += 3)
            core.setStepRatchet (c, s, 4, 0.5f, 0.3f);
    }
}

void renderBlocks (benchmark::State& state, bool playing)
{
    SequencerCore core;
    setUpSounding (core);
    BenchPlayHead head;
    head.isPlaying = playing;
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 14);
    long messages = 0;

    for (auto _ : state)
    {
        midi.clear();
        core.renderBlock (midi, 512, &head, 48000.0);
        messages += midi.getNumEvents();
        benchmark::DoNotOptimize (midi);
    }
    state.counters["messages/block"] = benchmark::Counter ((double) messages / (double) state.iterations());
}

void BM_RenderBlockPlaying (benchmark::State& state) { renderBlocks (state, true); }
void BM_RenderBlockStopped (benchmark::State& state) { renderBlocks (state, false); }
} // namespace

BENCHMARK (BM_RenderBlockPlaying);
BENCHMARK (BM_RenderBlockStopped);

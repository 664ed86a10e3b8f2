// Cost of one 512-sample block at 48 kHz, with the transport running (four slots
// sounding, ratchets on) and with it stopped; and of one crowded 4096-sample block
// (every step on with 8 ratchet hits at the fastest rates, 300 bpm).

#include "SequencerCore.h"

#include <benchmark/benchmark.h>

namespace
{
struct BenchPlayHead : juce::AudioPlayHead
{
    bool isPlaying = true;
    double tempo = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (isPlaying);
        info.setBpm (tempo);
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

// Renders one block of `blockSize` samples per iteration, into a buffer with room.
void measureBlocks (benchmark::State& state, SequencerCore& core, juce::AudioPlayHead& head, int blockSize)
{
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    long messages = 0;

    for (auto _ : state)
    {
        midi.clear();
        core.renderBlock (midi, blockSize, &head, 48000.0);
        messages += midi.getNumEvents();
        benchmark::DoNotOptimize (midi);
    }
    state.counters["messages/block"] = benchmark::Counter ((double) messages / (double) state.iterations());
}

void renderBlocks (benchmark::State& state, bool playing)
{
    SequencerCore core;
    setUpSounding (core);
    BenchPlayHead head;
    head.isPlaying = playing;
    measureBlocks (state, core, head, 512);
}

void BM_RenderBlockPlaying (benchmark::State& state) { renderBlocks (state, true); }
void BM_RenderBlockStopped (benchmark::State& state) { renderBlocks (state, false); }

void BM_RenderBlockCrowded (benchmark::State& state)
{
    SequencerCore core;
    core.setDivMult (6);
    core.setGlobalNoteLen (100);
    for (int c = 0; c < 4; ++c)
    {
        core.setSlotParam (c, "density", 1.0f);
        core.setSlotSpeed (c, 6);
        for (int s = 0; s < 8; ++s)
        {
            core.setManualOverride (c, s, core.stepGate (c, s) == 0);
            core.setStepRatchet (c, s, 8, 0.5f, 0.0f);
        }
    }
    core.setLocked (true);
    BenchPlayHead head;
    head.tempo = 300.0;
    measureBlocks (state, core, head, 4096);
}
} // namespace

BENCHMARK (BM_RenderBlockPlaying);
BENCHMARK (BM_RenderBlockStopped);
BENCHMARK (BM_RenderBlockCrowded);

// Saving and restoring a full setting with four stored snapshots: the work the processor's
// getStateInformation and setStateInformation do (document to UTF-8 text and back).

#include "SequencerCore.h"
#include "StateText.h"
#include "../tests/StateFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_GetState (benchmark::State& state)
{
    SequencerCore core;
    StateFixtures::fillEverything (core);
    juce::MemoryBlock block;

    for (auto _ : state)
    {
        const auto text = StateText::toText (core.buildState());
        block.replaceAll (text.data(), text.size());
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = (double) block.getSize();
}
BENCHMARK (BM_GetState)->Unit (benchmark::kMicrosecond);

void BM_SetState (benchmark::State& state)
{
    SequencerCore source;
    StateFixtures::fillEverything (source);
    const auto text = StateText::toText (source.buildState());

    SequencerCore core;
    for (auto _ : state)
    {
        juce::var doc;
        if (StateText::parse (text.data(), text.size(), doc) && doc.isObject())
            core.applyState (doc);
        benchmark::DoNotOptimize (core.stateVersion.load());
    }
}
BENCHMARK (BM_SetState)->Unit (benchmark::kMicrosecond);

// Recalling a stored entry applies a whole snapshot under the lock.
void BM_SnapshotRecall (benchmark::State& state)
{
    SequencerCore core;
    StateFixtures::fillEverything (core);
    int entry = 0;
    for (auto _ : state)
    {
        core.snapRecallWithLock (entry);
        entry = (entry + 1) & 3;
    }
}
BENCHMARK (BM_SnapshotRecall)->Unit (benchmark::kMicrosecond);
} // namespace

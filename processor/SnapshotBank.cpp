// Filled in by the snapshot bank work.
#include "SequencerCore.h"

void SequencerCore::snapStore (int) {}
void SequencerCore::snapRecallWithLock (int) {}
void SequencerCore::snapRecall (int) {}
void SequencerCore::snapClear (int) {}
void SequencerCore::snapSwap (int, int) {}
void SequencerCore::setSnapVelMask (int, int, int, int) {}
void SequencerCore::setSnapVelAmount (int, float) {}
void SequencerCore::setSnapRepeats (int, int) {}
void SequencerCore::setSnapOffset (int, int) {}
void SequencerCore::setUiBlob (const juce::String&) {}
void SequencerCore::setGlobalOverride (const juce::String&, bool) {}
void SequencerCore::setSnapAutoplay (bool) {}
juce::var SequencerCore::captureSnapshot() { return {}; }
void SequencerCore::applySnapshot (const juce::var&) {}
void SequencerCore::autoplayTick() {}

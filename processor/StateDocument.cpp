// Filled in by the state document work.
#include "SequencerCore.h"

juce::var SequencerCore::buildState() { return juce::var (new juce::DynamicObject()); }
void SequencerCore::applyState (const juce::var&) {}

juce::var makeIntTableVar (const IntStepTable&) { return juce::var (juce::Array<juce::var>()); }
juce::var makeFloatTableVar (const FloatStepTable&) { return juce::var (juce::Array<juce::var>()); }
void readIntTable (const juce::var&, IntStepTable&) {}
void readFloatTable (const juce::var&, FloatStepTable&) {}
void readClampedIntArray (const juce::var&, const juce::Identifier&, std::array<int, 4>&, int, int) {}
juce::String modeName (int) { return "EUCLID"; }

#pragma once
// Reading one key of a page event's payload. A payload that is not an object, or lacks the
// key (names match exactly, case included), reads as 0, 0.0 or the empty text. Values are
// converted as the framework's var converts them, except that nothing is converted out of
// range: a number outside the target's range saturates, and one that is not finite reads
// as the default. The payload is outside input: the page may send anything.

#include <juce_core/juce_core.h>

// Integers truncate toward zero; true reads as 1; text reads its leading integer.
int readIntArg (const juce::var& payload, const char* key);

float readFloatArg (const juce::var& payload, const char* key);

// Numbers and booleans in their text form; null as the empty text.
juce::String readStringArg (const juce::var& payload, const char* key);

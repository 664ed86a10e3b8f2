#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Reads the text of a saved setting. A stored setting is outside input (hosts pass presets
// between users), so the reader is strict where the framework's JSON parser is not: it never
// recurses deeper than maxStateNesting, never reads past the given bytes, rejects text that
// is not UTF-8, and keeps characters outside the basic plane intact.
namespace StateJson
{
    constexpr int maxStateNesting = 64;

    // Parses one JSON value from the start of the text; whatever follows it is ignored.
    // Returns false and leaves `result` void when the text does not parse.
    bool parse (const char* text, std::size_t numBytes, juce::var& result);
}

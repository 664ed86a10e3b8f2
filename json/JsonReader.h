#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The one JSON reader of the host: for saved settings, page events and the web view
// helper's messages. All of these are outside input (hosts pass presets between users, a
// page can send anything), so the reader is strict where the framework's JSON parser is
// not: it never recurses deeper than its nesting limit, never reads past the given bytes,
// rejects text that is not UTF-8, and keeps characters outside the basic plane intact.
//
// Each caller states how much it accepts. The framework's objects insert every key with a
// linear search, so an object with a million keys would take minutes to read; a limit on
// the keys of one object and on the length of the text keeps every read short.
namespace TesselJson
{
    struct ReaderLimits
    {
        std::size_t maxTextBytes = 0;   // longer texts are refused without being read
        int maxObjectKeys = 0;          // more keys in any one object (duplicates included)
        int maxNesting = 64;            // arrays and objects inside each other
    };

    // Parses one JSON value from the start of the text; whatever follows it is ignored.
    // Returns false and leaves `result` void when the text does not parse or breaks a limit.
    bool parse (const char* text, std::size_t numBytes, juce::var& result, const ReaderLimits& limits);
}

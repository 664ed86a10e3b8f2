#pragma once
// The saved setting as text: the state document written in the indented layout, and read
// back within limits that every real setting meets by far. The largest text the writer
// makes is about 6.3 MiB (four stored snapshots and a 1 MiB uiBlob whose characters all
// need \uXXXX escapes); the largest object of a document holds a few dozen keys.

#include "json/JsonReader.h"
#include "json/JsonWriter.h"

#include <string>

namespace StateText
{
inline constexpr TesselJson::ReaderLimits readerLimits { std::size_t (16) << 20, 256, 64 };

// False, with `document` void, for text that is malformed or breaks the limits.
inline bool parse (const char* text, std::size_t numBytes, juce::var& document)
{
    return TesselJson::parse (text, numBytes, document, readerLimits);
}

inline std::string toText (const juce::var& document)
{
    return TesselJson::toText (document, TesselJson::Layout::indented);
}
} // namespace StateText

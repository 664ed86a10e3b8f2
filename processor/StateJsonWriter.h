#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Writes the text of a saved setting in the framework's JSON layout (two-space indents,
// CR LF line ends, every character outside printable ASCII escaped), with each double in
// its shortest form that reads back exactly. Several times faster than the framework's
// writer, which formats every number through a stream.
namespace StateJson
{
    std::string toText (const juce::var& value);
}

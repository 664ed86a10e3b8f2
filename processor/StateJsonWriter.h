#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Writes the text of a saved setting in the framework's JSON layout (two-space indents,
// CR LF line ends, every character outside printable ASCII escaped), with each double in
// its shortest form that reads back exactly. Unlike the framework, it writes BEL as \u0007:
// "\a" is no JSON escape, and other readers of a saved setting would refuse the text.
// Several times faster than the framework's writer, which formats every number through a
// stream.
namespace StateJson
{
    std::string toText (const juce::var& value);
}

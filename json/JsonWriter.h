#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The one JSON writer of the host. The text is always plain ASCII: every character outside
// printable ASCII is escaped (characters outside the basic plane as a surrogate pair, so
// even a stray surrogate stays valid text), BEL as \u0007 where the framework writes the
// non-JSON "\a", each double in its shortest form that reads back exactly and keeps a
// decimal point ("1.0"). Non-finite numbers, void, undefined and anything that is not a
// plain value, array or DynamicObject become null, so any JSON reader accepts the text.
// Several times faster than the framework's writer, which formats every number through a
// stream.
namespace TesselJson
{
    enum class Layout
    {
        compact,   // no white space: page events and the helper's messages
        indented   // the framework's layout (two-space indents, CR LF line ends): saved settings
    };

    std::string toText (const juce::var& value, Layout layout);
}

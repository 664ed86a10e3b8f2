#pragma once

#include "platform/WebBrowserComponent.h"

#include <optional>

namespace TesselWebUI
{

/** The resource provider both web views register: answers an address under the web view's
    resource root with the embedded document it names (see EmbeddedDocuments.h for the
    rules), or with nothing. Keeps no state; callable from any thread. */
std::optional<TesselPlatform::WebBrowserComponent::Resource> getResource (const juce::String& address);

} // namespace TesselWebUI

/*
 * Adapts the embedded-document server to the web view, answering each address from the program's
 * table under the web view's resource root.
 */
#include "webui/ResourceProvider.h"

#include "webui/EmbeddedDocuments.h"

namespace TesselWebUI
{

std::optional<TesselPlatform::WebBrowserComponent::Resource> getResource (const juce::String& address)
{
    auto served = serveEmbeddedFile (getEmbeddedFileTable(),
                                     TesselPlatform::WebBrowserComponent::getResourceProviderRoot(),
                                     address);
    if (! served)
        return std::nullopt;

    // The served bytes and type are moved into the resource rather than copied again.
    return TesselPlatform::WebBrowserComponent::Resource { std::move (served->data),
                                                           std::move (served->mimeType) };
}

} // namespace TesselWebUI

/*
 * Builds a web view whose options carry the page's listeners and a resource provider, then loads
 * and sends through that view, or through the test sink when the hooks supply one. loadsPages()
 * picks the path for every call, and in the sink path no page is ever loaded.
 * answerFullStateRequest() sends the core's state and then its pattern, and the flag field holds
 * back repeat requests while a state document is still in flight in the view.
 */
#include "PageConnection.h"

#include "SequencerCore.h"
#include "webui/EmbeddedDocuments.h"
#include "webui/ResourceProvider.h"

using TesselPlatform::WebBrowserComponent;

namespace
{
const juce::Identifier fullStateEvent ("fullState");
const juce::Identifier patternEvent ("pattern");
} // namespace

// viewOptions() reads `hooks`, which is declared before `webView` and so has already been moved in
// when the view is built.
PageConnection::PageConnection (Page p, SequencerCore& c, TestHooks testHooks, PageEventListeners::Table listeners)
    : page (p),
      core (c),
      hooks (std::move (testHooks)),
      webView (viewOptions (std::move (listeners)))
{
}

WebBrowserComponent::Options PageConnection::viewOptions (PageEventListeners::Table listeners) const
{
    auto options = WebBrowserComponent::Options()
                       .withBackend (WebBrowserComponent::Options::Backend::webview2)
                       .withNativeIntegrationEnabled (true);
    for (auto& [event, listener] : listeners)
        options = options.withEventListener (event, std::move (listener));

    // Without a provider from the hooks, documents come from the embedded web UI, which is mounted
    // at the same root that pageAddress() starts from.
    auto provider = hooks.resourceProvider;
    if (! provider)
        provider = [] (const juce::String& address) { return TesselWebUI::getResource (address); };
    return options.withResourceProvider (std::move (provider), WebBrowserComponent::getResourceProviderRoot());
}

juce::String PageConnection::pageAddress (const juce::String& query)
{
    auto root = WebBrowserComponent::getResourceProviderRoot();
    // Without this, a root ending in '/' would give "//index.html"; with query "?v=" the result is
    // root + "/index.html?v=" + the build id.
    if (root.endsWithChar ('/'))
        root = root.dropLastCharacters (1);
    return root + "/index.html" + query + TesselWebUI::getBuildVersion();
}

void PageConnection::load (const juce::String& query)
{
    if (loadsPages())
        webView.goToURL (pageAddress (query));
}

void PageConnection::send (const juce::Identifier& event, const juce::var& payload)
{
    if (loadsPages())
        webView.emitEventIfBrowserIsVisible (event, payload);
    else if (webView.isVisible())
        hooks.pageSink->emit (page, event, payload);
}

bool PageConnection::answerFullStateRequest()
{
    // Nothing at all is sent while the flag is set, not even the pattern.
    if (fullStateAnswerOnItsWay)
        return false;

    const auto state = core.buildState();
    if (loadsPages())
    {
        // The flag is this object's, which outlives the view, and the view never calls back
        // after it has gone.
        fullStateAnswerOnItsWay = true;
        webView.emitEventIfBrowserIsVisible (fullStateEvent, state, [this] { fullStateAnswerOnItsWay = false; });
    }
    else
    {
        // Through the sink no flag is set, so every request is answered.
        send (fullStateEvent, state);
    }

    // The pattern is sent after the state document on both paths.
    send (patternEvent, core.buildPatternArray());
    return true;
}

#pragma once
// One window's page and the engine's way to it: the web view that shows the page, where the
// page is loaded from and which documents it is served, and the events sent to it. The
// editor and the snapshot pop-out each own one; tests without pages put a sink in the web
// views' place through the test hooks. Everything here runs on the message thread.

#include "PageEventListeners.h"
#include "platform/WebBrowserComponent.h"

class SequencerCore;

class PageConnection
{
public:
    // The page an event is for.
    enum class Page
    {
        editor,
        snapshot
    };

    // Receives what the pages would receive, in place of the web views (tests without pages).
    struct PageSink
    {
        virtual ~PageSink() = default;
        virtual void emit (Page page, const juce::Identifier& event, const juce::var& payload) = 0;
    };

    // What a test may change; the default is the product's page. The editor hands its own
    // to the pop-out, so both windows' pages are served and reached the same way.
    struct TestHooks
    {
        // Events go here, and only while the page's web view is visible; no page is loaded.
        PageSink* pageSink = nullptr;
        // Serves the documents of both windows' pages instead of the embedded provider.
        TesselPlatform::WebBrowserComponent::ResourceProvider resourceProvider;
    };

    // The web view registers `listeners`; it shows nothing until load().
    PageConnection (Page page, SequencerCore& core, TestHooks hooks, PageEventListeners::Table listeners);

    // Loads the page, with `query` before the build id (nothing without pages).
    void load (const juce::String& query);

    // Sends one event to the page through its web view (only while the view is visible).
    void send (const juce::Identifier& event, const juce::var& payload);

    // The page's "requestFullState": the state document as "fullState", then the current
    // pattern (a page that asks has only just registered its listeners, so it does not wait
    // for the pattern to change). Nothing is sent while the last "fullState" sent here has not
    // reached the page yet: a flood of requests must not queue a state document (up to
    // megabytes with its uiBlob) for each, and a page that asks again meanwhile gets that one.
    // Returns whether it sent.
    bool answerFullStateRequest();

    // The address of the page, with the build id; `query` goes before the build id.
    static juce::String pageAddress (const juce::String& query);

    const TestHooks& getTestHooks() const noexcept { return hooks; }
    TesselPlatform::WebBrowserComponent& getWebView() noexcept { return webView; }

private:
    bool loadsPages() const noexcept { return hooks.pageSink == nullptr; }
    TesselPlatform::WebBrowserComponent::Options viewOptions (PageEventListeners::Table listeners) const;

    const Page page;
    SequencerCore& core;
    const TestHooks hooks;
    // Declared before the view, so that it outlives the view's callback that clears it.
    bool fullStateAnswerOnItsWay = false;
    TesselPlatform::WebBrowserComponent webView;

    JUCE_DECLARE_NON_COPYABLE (PageConnection)
};

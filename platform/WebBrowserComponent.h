#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace TesselPlatform
{

/** A web view for Linux with the same shape as the framework's newer WebBrowserComponent:
    page events in both directions through the page object window.__JUCE__.backend, and
    documents served from memory by a resource provider under getResourceProviderRoot().

    The page is rendered by a helper program (WebKitGTK in a GtkPlug) that runs as a
    separate process beside the binary holding this class; its window is embedded here.
    When the page stops (its web process ends, or the helper dies), the component brings it
    back: it reloads the page, or reaps the dead helper, takes a new one and loads the last
    address again. The first tries come at once, later ones at a slower pace (RecoveryPace.h);
    while the page waits for such a try, the component paints a short message on its
    background colour saying when the try comes. When no helper can start at all, the
    component shows only its background colour (backgroundColourId). Nothing is reported to
    the caller.

    All member functions must be called on the message thread. Listeners and the resource
    provider are called on the message thread too, never after the component is gone. */
class WebBrowserComponent : public juce::Component
{
public:
    /** A document served by the resource provider. */
    struct Resource
    {
        std::vector<std::byte> data;
        juce::String mimeType;
    };

    /** Answers a request under the resource root with a document, or with nothing (the
        page then gets a 404). Given the full address the page asked for. */
    using ResourceProvider = std::function<std::optional<Resource> (const juce::String&)>;

    /** Called with the payload of one page event; a page event without payload arrives as
        a void var. */
    using NativeEventListener = std::function<void (const juce::var&)>;

    class Options
    {
    public:
        /** Accepted so that code written for other platforms' back-ends compiles unchanged;
            on Linux there is only one back-end. */
        enum class Backend
        {
            defaultBackend,
            ie,
            webview2,
            webkit2gtk
        };

        Options withBackend (Backend) const;
        /** Puts window.__JUCE__.backend into every page: emitEvent (name, payload),
            addEventListener (name, fn), which returns a token with a remove() method, and
            removeEventListener (token). */
        Options withNativeIntegrationEnabled (bool enabled = true) const;

        /** Adds a listener for page events of this name; all listeners of a name are called,
            in the order they were added. */
        Options withEventListener (const juce::Identifier& eventId, NativeEventListener listener) const;
        /** The provider answers every request under getResourceProviderRoot(). Pages are
            only ever shown from that root, so they are the provider's own origin; the allowed
            origin is kept for the same shape as the framework's and not needed further. */
        Options withResourceProvider (ResourceProvider provider,
                                      std::optional<juce::String> allowedOrigin = std::nullopt) const;

        Backend getBackend() const noexcept                          { return backend; }
        bool getNativeIntegrationsEnabled() const noexcept           { return nativeIntegration; }
        const ResourceProvider& getResourceProvider() const noexcept { return resourceProvider; }
        const std::optional<juce::String>& getAllowedOrigin() const noexcept { return allowedOrigin; }
        const std::vector<std::pair<juce::Identifier, NativeEventListener>>& getEventListeners() const noexcept
        {
            return eventListeners;
        }

    private:
        Backend backend = Backend::defaultBackend;
        bool nativeIntegration = false;
        std::vector<std::pair<juce::Identifier, NativeEventListener>> eventListeners;
        ResourceProvider resourceProvider;
        std::optional<juce::String> allowedOrigin;
    };

    enum ColourIds
    {
        /** Painted wherever the page has not drawn (before it loads, or without a helper);
            the page's own view starts from the colour set when the helper starts (see
            goToURL). Black when not set. */
        backgroundColourId = 0x2d10a01
    };

    WebBrowserComponent();
    explicit WebBrowserComponent (const Options& options);
    ~WebBrowserComponent() override;

    /** Loads an address. The helper starts at the first call when the component is in a
        window (on a peer), else once it is put in one: a component deleted before it reaches
        a window never starts a helper. Only addresses under the resource root are shown;
        navigation anywhere else and new windows are refused. Headers and post data are
        accepted for the same shape as the framework's and ignored. */
    void goToURL (const juce::String& url,
                  const juce::StringArray* headers = nullptr,
                  const juce::MemoryBlock* postData = nullptr);

    /** Sends an event to the page's listeners registered with addEventListener, in the order
        of the calls; dropped when this component is not visible (its own visibility flag). */
    void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object);

    /** The same, and calls `onDelivered` on the message thread once the page's listeners have
        run for this event; also when the event is dropped, or when the page or the helper goes
        before it reached them. Never called after the component is gone. A sender can so keep
        at most one copy of a large event on its way. */
    void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object,
                                      std::function<void()> onDelivered);

    /** "juce://juce.backend/": the root under which the resource provider serves documents. */
    static juce::String getResourceProviderRoot();

    /** True from a helper's start until the component learns that it has gone, and again
        once the component has started the helper that replaces it. */
    bool isHelperRunning() const noexcept;

    /** The helper's process id, or 0 when none runs. For diagnostics and tests. */
    int getHelperProcessId() const noexcept;

    /** The message painted while the stopped page waits for its next try, or an empty string. */
    juce::String getWaitingMessage() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void colourChanged() override;

private:
    juce::Colour getBackground() const;

    class Session;
    std::unique_ptr<Session> session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
};

} // namespace TesselPlatform

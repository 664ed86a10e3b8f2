#include "platform/WebBrowserComponent.h"

#include "platform/HelperPool.h"
#include "platform/HelperProcess.h"
#include "platform/HelperProtocol.h"
#include "platform/RecoveryPace.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <dlfcn.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace TesselPlatform
{

//==============================================================================
WebBrowserComponent::Options WebBrowserComponent::Options::withBackend (Backend b) const
{
    auto copy = *this;
    copy.backend = b;
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withNativeIntegrationEnabled (bool enabled) const
{
    auto copy = *this;
    copy.nativeIntegration = enabled;
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withEventListener (const juce::Identifier& eventId,
                                                                              NativeEventListener listener) const
{
    auto copy = *this;
    copy.eventListeners.emplace_back (eventId, std::move (listener));
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withResourceProvider (ResourceProvider provider,
                                                                                 std::optional<juce::String> origin) const
{
    auto copy = *this;
    copy.resourceProvider = std::move (provider);
    copy.allowedOrigin = std::move (origin);
    return copy;
}

//==============================================================================
/** Ignores X errors while it lives. Taking the embedded window out after the helper died
    makes requests on a window that no longer exists; inside a plug-in the framework leaves
    X error handling to the host, whose handler may end the process on such an error. Xlib
    is reached the way the framework reaches it, at run time. */
class ScopedXErrorTrap
{
public:
    ScopedXErrorTrap()
    {
        library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr)
            return;

        setHandler = reinterpret_cast<SetHandler> (::dlsym (library, "XSetErrorHandler"));
        if (setHandler != nullptr)
            previous = setHandler ([] (void*, void*) { return 0; });
    }

    ~ScopedXErrorTrap()
    {
        if (setHandler != nullptr)
            setHandler (previous);
        if (library != nullptr)
            ::dlclose (library);
    }

private:
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    void* library = nullptr;
    SetHandler setHandler = nullptr;
    Handler previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedXErrorTrap)
};

//==============================================================================
/** The connection to one helper process. Its two threads only move bytes: the writer sends
    queued frames, the reader decodes the helper's frames and queues them for the message
    thread. Posted deliveries hold a weak pointer and check that the component still wants
    them, so nothing is called after the component has gone. */
class Connection : public std::enable_shared_from_this<Connection>
{
public:
    using Handler = std::function<void (Protocol::HelperMessage&&)>;

    Connection (int socketToUse) : socket (socketToUse) {}

    ~Connection() { close(); }

    void begin (Handler h)
    {
        handler = std::move (h);
        writer = std::thread ([this] { writeLoop(); });
        reader = std::thread ([self = this] { self->readLoop(); });
    }

    /** Queues a frame; never waits for the helper. */
    void send (std::string frame)
    {
        if (frame.empty())
            return;

        {
            std::lock_guard<std::mutex> lock (outgoingLock);
            if (stopping || writerFailed)
                return;
            outgoing.push_back (std::move (frame));
        }
        outgoingReady.notify_one();
    }

    /** Stops both threads and closes the socket; called on the message thread. Frames not
        yet sent are dropped. Shutting the socket down first wakes a thread blocked on it, so
        this never waits for the helper; the helper sees the socket close and exits. */
    void close()
    {
        handler = nullptr;

        {
            std::lock_guard<std::mutex> lock (outgoingLock);
            if (stopping)
                return;
            stopping = true;
            outgoing.clear();

            // Say goodbye if that cannot wait or cut into a frame the writer is sending.
            if (! writerBusy && ! writerFailed)
            {
                const auto quit = Protocol::encodeQuit();
                ::send (socket, quit.data(), quit.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        outgoingReady.notify_one();

        ::shutdown (socket, SHUT_RDWR);

        if (writer.joinable())
            writer.join();
        if (reader.joinable())
            reader.join();

        ::close (socket);
    }

private:
    void writeLoop()
    {
        std::unique_lock<std::mutex> lock (outgoingLock);

        for (;;)
        {
            outgoingReady.wait (lock, [this] { return stopping || ! outgoing.empty(); });

            if (stopping)
                return;

            auto frame = std::move (outgoing.front());
            outgoing.pop_front();
            writerBusy = true;
            lock.unlock();

            const bool written = writeAll (frame);

            lock.lock();
            writerBusy = false;

            if (! written)
            {
                outgoing.clear();
                writerFailed = true;
                return;
            }
        }
    }

    bool writeAll (const std::string& frame)
    {
        std::size_t sent = 0;
        while (sent < frame.size())
        {
            const auto n = ::send (socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += (std::size_t) n;
        }
        return true;
    }

    void readLoop()
    {
        Wire::FrameDecoder decoder;
        Wire::Frame frame;
        std::vector<char> buffer (65536);

        for (;;)
        {
            const auto n = ::recv (socket, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;

            decoder.feed (buffer.data(), (std::size_t) n);

            while (decoder.next (frame))
            {
                auto message = Protocol::decodeHelperMessage (frame);
                if (message.kind != Protocol::HelperMessage::Kind::invalid)
                    post (std::move (message));
            }

            if (decoder.isBroken())
                break;
        }

        post ({}); // an invalid message tells the component the helper has gone
    }

    void post (Protocol::HelperMessage&& message)
    {
        bool needsPosting = false;
        {
            std::lock_guard<std::mutex> lock (incomingLock);
            incoming.push_back (std::move (message));
            needsPosting = ! deliveryPosted;
            deliveryPosted = true;
        }

        if (needsPosting)
        {
            std::weak_ptr<Connection> weak = weak_from_this();
            juce::MessageManager::callAsync ([weak] {
                if (auto self = weak.lock())
                    self->deliver();
            });
        }
    }

    /** On the message thread: hands queued messages to the component one at a time, so a
        nested message loop inside a listener still sees them in order. */
    void deliver()
    {
        auto keepAlive = shared_from_this();

        for (;;)
        {
            Protocol::HelperMessage message;
            {
                std::lock_guard<std::mutex> lock (incomingLock);
                if (incoming.empty())
                {
                    deliveryPosted = false;
                    return;
                }
                message = std::move (incoming.front());
                incoming.pop_front();
            }

            if (handler == nullptr)
                continue;

            auto h = handler; // the handler may close this connection while it runs
            h (std::move (message));
        }
    }

    const int socket;
    Handler handler; // message thread only

    std::mutex outgoingLock;
    std::condition_variable outgoingReady;
    std::deque<std::string> outgoing;
    bool stopping = false;
    bool writerFailed = false; // the helper stopped reading; later frames are dropped
    bool writerBusy = false;   // a frame is being written outside the lock

    std::mutex incomingLock;
    std::deque<Protocol::HelperMessage> incoming;
    bool deliveryPosted = false;

    std::thread writer, reader;
};

//==============================================================================
/** The component's side of its page: the helper that shows it, and bringing the page back
    when it stops. A page stops when its web process ends (the helper stays) or when the whole
    helper ends (it is reaped at once and a new one taken, the pool's spare when one is
    ready). RecoveryPace says when each try comes; while a try is more than a moment away the
    embedded window is taken down and the component paints a message over its background. */
class WebBrowserComponent::Session : private juce::Timer
{
public:
    Session (WebBrowserComponent& ownerIn, const Options& optionsIn)
        : owner (ownerIn), options (optionsIn)
    {
        for (auto& entry : options.getEventListeners())
            listeners.emplace_back (entry.first.toString(), entry.second);
    }

    ~Session() override
    {
        stopTimer();
        stop();
    }

    /** Loads the address: at once when a helper was started, else when the first one starts
        (startOnceInWindow). */
    void load (const juce::String& address)
    {
        pageAddress = address;

        if (startAttempted)
            send (Protocol::encodeLoad (address));
        else
            startOnceInWindow();
    }

    /** Starts the first helper, with the address loaded so far, once the component is in a
        window. A host may make an editor only to ask whether there is one and delete it at
        once, before it ever reaches a window (Ardour does so before each opening of an editor
        it has deleted); such a component takes no helper, so the pool's spare waits for the
        window that stays. A helper that cannot start leaves the component empty, as nothing
        was ever shown in it. */
    void startOnceInWindow()
    {
        if (startAttempted || pageAddress.isEmpty() || owner.getPeer() == nullptr)
            return;

        startAttempted = true;
        if (startHelper())
            send (Protocol::encodeLoad (pageAddress));
    }

    void send (std::string frame)
    {
        if (connection != nullptr)
            connection->send (std::move (frame));
    }

    /** Sends an event whose arrival the helper confirms; without a helper it counts as
        delivered (dropped) at once. */
    void sendTracked (const juce::String& name, const juce::var& payload, std::function<void()> onDelivered)
    {
        if (! isRunning())
        {
            if (onDelivered != nullptr)
                onDelivered();
            return;
        }

        const auto ack = nextAck++;
        awaitingDelivery.emplace (ack, std::move (onDelivered));
        connection->send (Protocol::encodeEmit (name, payload, ack));
    }

    bool isRunning() const noexcept { return connection != nullptr; }
    int getPid() const noexcept { return connection != nullptr ? (int) pid : 0; }

    /** The message painted while the page waits for its next try, or nothing. */
    juce::String getWaitingMessage() const
    {
        if (! showingMessage || ! nextTryAt)
            return {};
        return RecoveryPace::waitingMessage (*nextTryAt - nowMs());
    }

    void updateEmbeddedWindow()
    {
        if (embedded == nullptr)
            return;

        const bool shouldBeShown = owner.isVisible() && ! showingMessage;

        // Taking the window out of the hierarchy is what unmaps its X window.
        if (shouldBeShown && embedded->getParentComponent() != &owner)
            owner.addAndMakeVisible (*embedded);
        else if (! shouldBeShown && embedded->getParentComponent() == &owner)
            owner.removeChildComponent (embedded.get());

        embedded->setBounds (owner.getLocalBounds());
    }

private:
    static std::int64_t nowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }

    bool startHelper()
    {
        const auto colour = owner.getBackground();
        auto taken = HelperPool::take (colour, options.getNativeIntegrationsEnabled());
        if (! taken)
            return false;

        pid = taken->pid;
        connection = std::make_shared<Connection> (taken->socket);
        connection->begin ([this] (Protocol::HelperMessage&& m) { handle (std::move (m)); });
        // A spare was started with another window's colour and waits for this one's.
        connection->send (Protocol::encodeBackground (colour.getRed(), colour.getGreen(), colour.getBlue()));
        connection->send (Protocol::encodeVisibility (owner.isVisible()));
        return true;
    }

    void handle (Protocol::HelperMessage&& message)
    {
        using Kind = Protocol::HelperMessage::Kind;

        switch (message.kind)
        {
            case Kind::ready:       embed ((unsigned long) message.plugWindow); break;
            case Kind::event:       dispatchEvent (message.eventName, message.payload); break;
            case Kind::resourceRequest: answerResource (message.requestId, message.address); break;
            case Kind::delivered:   delivered (message.requestId); break;
            case Kind::pageStopped: pageStopped(); break;
            case Kind::invalid:     helperGone(); break;
        }
    }

    void embed (unsigned long plugWindow)
    {
        if (embedded != nullptr || plugWindow == 0)
            return;

        embedded = std::make_unique<juce::XEmbedComponent> (plugWindow, true, false);
        updateEmbeddedWindow();
    }

    void dispatchEvent (const juce::String& name, const juce::var& payload)
    {
        // Every listener under the name, in the order they were registered; copied first
        // because a listener may destroy the component, and with it this list.
        std::vector<NativeEventListener> matching;
        for (auto& entry : listeners)
            if (entry.first == name && entry.second != nullptr)
                matching.push_back (entry.second);

        const std::weak_ptr<bool> alive = lifeToken;

        for (auto& listener : matching)
        {
            listener (payload);
            if (alive.expired())
                return;
        }
    }

    void answerResource (std::int64_t id, const juce::String& address)
    {
        std::optional<Resource> resource;
        if (auto& provider = options.getResourceProvider())
            resource = provider (address);

        send (resource ? Protocol::encodeResourceFound (id, resource->mimeType,
                                                        resource->data.data(), resource->data.size())
                       : Protocol::encodeResourceMissing (id));
    }

    void delivered (std::int64_t ack)
    {
        const auto it = awaitingDelivery.find (ack);
        if (it == awaitingDelivery.end())
            return;
        auto callback = std::move (it->second);
        awaitingDelivery.erase (it);
        if (callback != nullptr)
            callback();
    }

    void helperGone()
    {
        removeEmbeddedWindow();
        // Reaped now rather than when the component goes, so no zombie waits meanwhile.
        releaseHelper();

        // Nothing still on its way will arrive now. A callback may destroy the component.
        const std::weak_ptr<bool> alive = lifeToken;
        auto waiting = std::move (awaitingDelivery);
        awaitingDelivery.clear();
        for (auto& entry : waiting)
        {
            if (entry.second != nullptr)
                entry.second();
            if (alive.expired())
                return;
        }

        pageStopped();
        owner.repaint();
    }

    /** Schedules the next try, unless one is already waiting: that try brings back whatever
        has gone by then, the web process or the whole helper. */
    void pageStopped()
    {
        if (nextTryAt)
            return;

        const auto now = nowMs();
        nextTryAt = pace.nextTry (now);
        showingMessage = *nextTryAt > now;

        if (showingMessage)
        {
            updateEmbeddedWindow();
            owner.repaint();
        }
        startTimer (untilNextPaintOrTry());
    }

    /** Until the message's count of seconds changes, or the try is due. */
    int untilNextPaintOrTry() const
    {
        const auto left = *nextTryAt - nowMs();
        return left <= 0 ? 1 : (int) ((left - 1) % 1000 + 1);
    }

    void timerCallback() override
    {
        if (*nextTryAt - nowMs() > 0)
        {
            owner.repaint();
            startTimer (untilNextPaintOrTry());
            return;
        }

        stopTimer();
        tryAgain();
    }

    void tryAgain()
    {
        nextTryAt.reset();
        showingMessage = false;

        if (connection != nullptr)
        {
            send (Protocol::encodeReload());
        }
        else if (startHelper())
        {
            send (Protocol::encodeLoad (pageAddress));
        }
        else
        {
            pageStopped();   // no helper could start: that counts as the page stopping again
            return;
        }

        updateEmbeddedWindow();
        owner.repaint();
    }

    void removeEmbeddedWindow()
    {
        if (embedded == nullptr)
            return;

        {
            // removeClient syncs with the X server, so its errors arrive inside the trap.
            ScopedXErrorTrap trap;
            embedded->removeClient();
        }
        owner.removeChildComponent (embedded.get());

        // The framework's embedding may still have a call for it in the message queue
        // (posted while handling an X event), so it is deleted behind that.
        juce::MessageManager::callAsync ([leftover = embedded.release()] { delete leftover; });
    }

    /** Closes the connection and hands the process to the reaper. */
    void releaseHelper()
    {
        if (connection == nullptr)
            return;

        connection->close();
        connection.reset();
        HelperProcess::release (pid);
        pid = 0;
    }

    void stop()
    {
        // The window goes first, while the helper still has it.
        removeEmbeddedWindow();
        releaseHelper();
    }

    WebBrowserComponent& owner;
    const Options options;
    std::vector<std::pair<juce::String, NativeEventListener>> listeners;

    std::shared_ptr<bool> lifeToken = std::make_shared<bool> (true);
    bool startAttempted = false;
    juce::String pageAddress;                 // what a new helper loads
    pid_t pid = 0;
    std::shared_ptr<Connection> connection;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    std::map<std::int64_t, std::function<void()>> awaitingDelivery;   // by the emit's ack
    std::int64_t nextAck = 0;

    RecoveryPace pace;
    std::optional<std::int64_t> nextTryAt;    // set from a stop until its try
    bool showingMessage = false;              // the try is not at once: the message shows
};

//==============================================================================
WebBrowserComponent::WebBrowserComponent() : WebBrowserComponent (Options {}) {}

WebBrowserComponent::WebBrowserComponent (const Options& options)
    : session (std::make_unique<Session> (*this, options))
{
    setOpaque (true);
}

WebBrowserComponent::~WebBrowserComponent()
{
    session.reset();
}

juce::String WebBrowserComponent::getResourceProviderRoot()
{
    return juce::String (Wire::resourceRoot.data(), Wire::resourceRoot.size());
}

void WebBrowserComponent::goToURL (const juce::String& url, const juce::StringArray*, const juce::MemoryBlock*)
{
    JUCE_ASSERT_MESSAGE_THREAD
    session->load (url);
}

void WebBrowserComponent::emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isVisible())
        session->send (Protocol::encodeEmit (eventId.toString(), object));
}

void WebBrowserComponent::emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object,
                                                        std::function<void()> onDelivered)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isVisible())
        session->sendTracked (eventId.toString(), object, std::move (onDelivered));
    else if (onDelivered != nullptr)
        onDelivered();
}

bool WebBrowserComponent::isHelperRunning() const noexcept
{
    return session->isRunning();
}

int WebBrowserComponent::getHelperProcessId() const noexcept
{
    return session->getPid();
}

juce::Colour WebBrowserComponent::getBackground() const
{
    if (isColourSpecified (backgroundColourId) || getLookAndFeel().isColourSpecified (backgroundColourId))
        return findColour (backgroundColourId);

    return juce::Colours::black;
}

juce::String WebBrowserComponent::getWaitingMessage() const
{
    return session->getWaitingMessage();
}

void WebBrowserComponent::paint (juce::Graphics& g)
{
    const auto background = getBackground().withAlpha (1.0f);
    g.fillAll (background);

    const auto message = session->getWaitingMessage();
    if (message.isEmpty())
        return;

    g.setColour (background.contrasting (0.6f));
    g.setFont (juce::Font (15.0f));
    g.drawFittedText (message, getLocalBounds().reduced (16), juce::Justification::centred, 3);
}

void WebBrowserComponent::resized()
{
    session->updateEmbeddedWindow();
}

void WebBrowserComponent::parentHierarchyChanged()
{
    session->startOnceInWindow();
}

void WebBrowserComponent::visibilityChanged()
{
    session->updateEmbeddedWindow();
    session->send (Protocol::encodeVisibility (isVisible()));
}

void WebBrowserComponent::colourChanged()
{
    repaint();
}

} // namespace TesselPlatform

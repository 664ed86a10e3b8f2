#include "platform/tests/PopupWindowProbe.h"
#include "platform/tests/ScreenAndProcessProbes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>

void movePointerTo (juce::Point<int> screenPoint)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenPoint.x, screenPoint.y);
        XCloseDisplay (display);
    }
}

namespace
{
// The owner's program talks to the X server about a new window in several batches (creating,
// placing, mapping it), waiting for answers in between. It is stopped at each thing the server
// reports about the window until the window is mapped, and let go on when this long passes
// without the map: the map was not in that batch, and the next report stops it again. The one
// just before the map comes in its batch, so the map happens while it is stopped.
constexpr auto longestHold = std::chrono::milliseconds (250);

bool hasWindowType (Display* display, Window window, const char* typeName)
{
    const auto property = XInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
    const auto wanted = XInternAtom (display, typeName, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty (display, window, property, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        for (unsigned long i = 0; i < count; ++i)
            found = found || reinterpret_cast<Atom*> (data)[i] == wanted;
        XFree (data);
    }
    return found;
}

// The process that says it made the window (_NET_WM_PID), 0 when it has not said so (yet).
int processOf (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int pid = 0;
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                            &type, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        if (count == 1)
            pid = (int) *reinterpret_cast<unsigned long*> (data);
        XFree (data);
    }
    return pid;
}
} // namespace

struct PopupWindowProbe::State
{
    int owner = 0;
    Display* display = nullptr;
    Window window = None;
    bool held = false, mapped = false, mappedWhileHeld = false, tooltip = false;
    std::chrono::steady_clock::time_point heldSince;
    juce::Rectangle<int> bounds;
    juce::Image undrawn;

    void hold()
    {
        if (held)
            return;
        held = ::kill (owner, SIGSTOP) == 0;
        heldSince = std::chrono::steady_clock::now();
    }

    void release()
    {
        if (held)
            ::kill (owner, SIGCONT);
        held = false;
    }

    // A new override-redirect window that may be the owner's (it may not have said whose it is
    // yet), or one of the owner's it shows again.
    bool isOwnersPopup (Window candidate, bool justCreated)
    {
        XWindowAttributes attributes {};
        if (! XGetWindowAttributes (display, candidate, &attributes) || ! attributes.override_redirect)
            return false;
        const auto pid = processOf (display, candidate);
        return pid == owner || (justCreated && pid == 0);
    }

    void onMapped()
    {
        XWindowAttributes attributes {};
        if (! XGetWindowAttributes (display, window, &attributes))
            return;
        mapped = true;
        mappedWhileHeld = held;
        tooltip = hasWindowType (display, window, "_NET_WM_WINDOW_TYPE_TOOLTIP");
        bounds = { attributes.x, attributes.y, attributes.width, attributes.height };
        // The server paints a window's own background, if it has one, as it maps the window.
        if (mappedWhileHeld)
            undrawn = ScreenAndProcessProbes::screenImage (bounds);
        release();
    }
};

PopupWindowProbe::PopupWindowProbe (int owner) : state (std::make_unique<State>())
{
    state->owner = owner;
    state->display = XOpenDisplay (nullptr);
    if (state->display != nullptr)
    {
        XSelectInput (state->display, DefaultRootWindow (state->display), SubstructureNotifyMask);
        XSync (state->display, False);
    }
}

PopupWindowProbe::~PopupWindowProbe()
{
    state->release();
    if (state->display != nullptr)
        XCloseDisplay (state->display);
}

bool PopupWindowProbe::poll()
{
    if (state->display == nullptr || state->mapped)
        return state->mapped;

    while (! state->mapped && XPending (state->display) > 0)
    {
        XEvent e;
        XNextEvent (state->display, &e);
        const auto about = e.type == CreateNotify    ? e.xcreatewindow.window
                         : e.type == ConfigureNotify ? e.xconfigure.window
                         : e.type == MapNotify       ? e.xmap.window
                         : e.type == DestroyNotify   ? e.xdestroywindow.window
                         : e.type == ClientMessage   ? e.xclient.window
                                                     : None;
        if (about == None)
            continue;
        if (state->window == None && e.type != MapNotify && e.type != DestroyNotify
            && state->isOwnersPopup (about, e.type == CreateNotify))
            state->window = about;
        if (about != state->window)
            continue;

        if (e.type == MapNotify)
            state->onMapped();
        else if (e.type == DestroyNotify)
        {
            // Gone before it was shown: the next one counts.
            state->release();
            state->window = None;
        }
        else
            state->hold();
    }

    if (state->held && std::chrono::steady_clock::now() - state->heldSince > longestHold)
        state->release();
    return state->mapped;
}

bool PopupWindowProbe::caught() const { return state->mapped; }
bool PopupWindowProbe::caughtBeforeDrawn() const { return state->mappedWhileHeld; }
bool PopupWindowProbe::isTooltip() const { return state->tooltip; }
juce::Rectangle<int> PopupWindowProbe::bounds() const { return state->bounds; }
juce::Image PopupWindowProbe::undrawn() const { return state->undrawn; }

/*
 * Test helpers that talk to the X server directly. One interns a fixed set of window-manager atoms
 * once per process, on a connection that stays open. The other sends a window the WM_DELETE_WINDOW
 * protocol message that a window manager sends on close.
 */
#include "EditorTestSupport.h"

#include <X11/Xlib.h>

namespace EditorTests
{
void internWindowManagerAtoms()
{
    // The static initialiser runs the lambda only once. If no display opens, the result stays
    // false and later calls do not retry.
    static const bool done = []
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS" })
            XInternAtom (display, name, False);
        // Kept open: the server forgets its atoms when its last client leaves.
        XFlush (display);
        return true;
    }();
    (void) done;
}

void closeAsTheWindowManagerWould (void* nativeWindow)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) nativeWindow;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask and no propagation, the event goes to the client that created the window.
    XSendEvent (display, (Window) nativeWindow, False, NoEventMask, &event);
    XCloseDisplay (display);   // flushes the event out
}
} // namespace EditorTests

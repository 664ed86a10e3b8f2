// Windows as a desktop and a host treat them: minimised and restored through the window
// manager, and shown and hidden by a host's own window above them. X11 stays here, away from
// the framework's and the test framework's names.

#include "EditorTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace EditorTests
{
namespace
{
// A connection of its own for each request, closed (and so flushed) when done.
struct Connection
{
    Display* display = XOpenDisplay (nullptr);
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};
} // namespace

bool windowManagerRuns()
{
    Connection x;
    if (x.display == nullptr)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto check = XInternAtom (x.display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found = XGetWindowProperty (x.display, DefaultRootWindow (x.display), check, 0, 1, False, XA_WINDOW,
                                           &type, &format, &count, &after, &data) == Success
                    && count == 1;
    if (data != nullptr)
        XFree (data);
    return found;
}

void minimiseAsTheUserWould (void* nativeWindow)
{
    Connection x;
    if (x.display != nullptr)
        XIconifyWindow (x.display, (Window) nativeWindow, DefaultScreen (x.display));
}

void restoreAsATaskbarWould (void* nativeWindow)
{
    Connection x;
    if (x.display == nullptr)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) nativeWindow;
    event.xclient.message_type = XInternAtom (x.display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;   // from a pager or taskbar
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (x.display, DefaultRootWindow (x.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool isViewable (void* nativeWindow)
{
    Connection x;
    XWindowAttributes attributes {};
    return x.display != nullptr && XGetWindowAttributes (x.display, (Window) nativeWindow, &attributes) != 0
        && attributes.map_state == IsViewable;
}

HostWindow::HostWindow (int width, int height)
    : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    auto* d = static_cast<Display*> (display);
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XStoreName (d, window, "Host's plug-in window");
    show();
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    auto* d = static_cast<Display*> (display);
    XDestroyWindow (d, window);
    XCloseDisplay (d);
}

void HostWindow::show()
{
    if (auto* d = static_cast<Display*> (display))
    {
        XMapWindow (d, window);
        XFlush (d);
    }
}

void HostWindow::hide()
{
    if (auto* d = static_cast<Display*> (display))
    {
        // A managed window is withdrawn by its owner with an unmap and a synthetic unmap to the root.
        XWithdrawWindow (d, window, DefaultScreen (d));
        XFlush (d);
    }
}
} // namespace EditorTests

#include "EditorTestSupport.h"

#include <X11/Xlib.h>

namespace EditorTests
{
void internWindowManagerAtoms()
{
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
} // namespace EditorTests

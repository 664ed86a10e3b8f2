#pragma once
// The pop-up windows (tooltips, menus: override-redirect windows on the root) that another
// process shows on this display, caught as they appear, and the pointer that makes them appear.
// X11 stays in the .cpp, away from the framework's and the test framework's names.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Moves the pointer to a point of the screen; the X server reports the motion to the windows
    under it, as it does for a user's mouse. */
void movePointerTo (juce::Point<int> screenPoint);

/** Catches the next pop-up window that a process creates, before that process can draw in it.

    The process is stopped (SIGSTOP) the moment its window is created, so the window is mapped
    while it is stopped: what the screen then shows there is what a person sees of the window
    for as long as its program takes to draw it, which a busy program makes long. Once the
    window is mapped and read, the process runs again. When the window is mapped only after the
    process went on (its program had not sent the map yet), it is caught all the same, without
    the picture from before it was drawn. */
class PopupWindowProbe
{
public:
    explicit PopupWindowProbe (int owner);
    ~PopupWindowProbe(); // the owner runs again

    /** Handles what the X server reported so far; true once a pop-up window has been mapped. */
    bool poll();

    bool caught() const;
    /** Whether it was mapped while its program was held, so that `undrawn` holds what the screen showed then. */
    bool caughtBeforeDrawn() const;
    /** Whether the window says it is a tooltip (_NET_WM_WINDOW_TYPE_TOOLTIP). */
    bool isTooltip() const;
    juce::Rectangle<int> bounds() const;
    juce::Image undrawn() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

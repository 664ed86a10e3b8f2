#pragma once
// A stand-in for the pages, and helpers to send page events, for the editor's tests.

#include "PageEventListeners.h"
#include "TesselQuillonEditor.h"
#include "json/JsonReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own pump for one message, as its dispatch loop uses it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace EditorTests
{
// Every event the editor sends, in order, with the page it was for.
struct RecordingSink : PageConnection::PageSink
{
    struct Sent
    {
        PageConnection::Page page;
        std::string event;
        juce::var payload;
    };
    std::vector<Sent> sent;

    void emit (PageConnection::Page page, const juce::Identifier& event, const juce::var& payload) override
    {
        sent.push_back ({ page, event.toString().toStdString(), payload });
    }

    // "e:pattern s:fullState ..." (e the editor's page, s the snapshot window's), then cleared.
    std::string take()
    {
        std::string text;
        for (auto& s : sent)
            text += (text.empty() ? "" : " ") + std::string (s.page == PageConnection::Page::editor ? "e:" : "s:") + s.event;
        sent.clear();
        return text;
    }
};

inline juce::var json (const std::string& text)
{
    juce::var v;
    EXPECT_TRUE (TesselJson::parse (text.data(), text.size(), v, { 1 << 20, 100, 16 })) << text;
    return v;
}

// The virtual display of the tests has no window manager, so the window-manager atoms a
// desktop always has do not exist, and the framework's query of a new window's WM_STATE
// fails fatally. Making them exists before the first window, as a window manager would.
void internWindowManagerAtoms();

// What a window manager sends when the user clicks a window's title-bar close button.
void closeAsTheWindowManagerWould (void* nativeWindow);

// A window manager runs on the display (tests that need one run under with-window-manager.sh).
bool windowManagerRuns();

// What a user's minimise button and a taskbar's restore ask of the window manager.
void minimiseAsTheUserWould (void* nativeWindow);
void restoreAsATaskbarWould (void* nativeWindow);

// Whether the X server shows the window: it and every window above it are mapped.
bool isViewable (void* nativeWindow);

// A host's own top-level window, into which a plug-in's editor goes (addToDesktop with its
// handle), and which the host shows and hides itself, as a host hides a closed plug-in window
// and keeps its editor.
class HostWindow
{
public:
    HostWindow (int width, int height);
    ~HostWindow();
    void* handle() const { return (void*) window; }
    void show();
    void hide();

private:
    void* display = nullptr;
    unsigned long window = 0;
};

// For fixtures: a first member that makes the atoms before the framework starts.
struct WindowManagerAtoms
{
    WindowManagerAtoms() { internWindowManagerAtoms(); }
};

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

inline void pumpFor (int ms) { pumpUntil ([] { return false; }, ms); }

// Calls the listeners a table registers under the name; false when it has none.
inline bool dispatch (const PageEventListeners::Table& table, const char* event, const juce::var& payload)
{
    bool found = false;
    for (auto& [name, listener] : table)
        if (name == juce::Identifier (event))
        {
            listener (payload);
            found = true;
        }
    return found;
}
} // namespace EditorTests

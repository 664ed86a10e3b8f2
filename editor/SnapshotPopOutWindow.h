#pragma once
// The snapshot sequencer in a narrow, always-on-top window of its own: the same page as the
// editor's, opened with "view=snapshot", in a web view that answers only the snapshot
// events. The editor owns the window and deletes it; everything here runs on the message
// thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include "PageConnection.h"

class TesselQuillonProcessor;
class TesselQuillonEditor;

class SnapshotPopOutWindow : public juce::DocumentWindow
{
public:
    // Visible, and loading its page, when it returns. `hooks` are the editor's.
    SnapshotPopOutWindow (TesselQuillonProcessor& processor, TesselQuillonEditor& editor, PageConnection::TestHooks hooks);
    ~SnapshotPopOutWindow() override;

    // The close button, and a delivered close message: the editor tells its page and
    // deletes the window later.
    void closeButtonPressed() override;

    // Posts a close message for this window; it does nothing if the window is gone by then.
    void postClose();

    // This page's "requestFullState": "fullState" and "pattern" to this window's page only.
    void answerFullStateRequest();

    PageConnection& getPage() noexcept { return page; }
    TesselPlatform::WebBrowserComponent& getWebView() noexcept { return page.getWebView(); }

    static const juce::Colour backgroundColour;

private:
    TesselQuillonEditor& editor;
    PageConnection page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotPopOutWindow)
};

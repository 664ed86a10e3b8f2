/*
 * Builds the pop-out window around its own page connection and shows that connection's web view
 * without owning it. A close request goes to the editor, which tells its own page and deletes the
 * window in a later message.
 */
#include "SnapshotPopOutWindow.h"

#include "PageEventListeners.h"
#include "TesselQuillonEditor.h"
#include "TesselQuillonProcessor.h"

using TesselPlatform::WebBrowserComponent;

const juce::Colour SnapshotPopOutWindow::backgroundColour { (juce::uint8) 0x0a, (juce::uint8) 0x08, (juce::uint8) 0x12 };

SnapshotPopOutWindow::SnapshotPopOutWindow (TesselQuillonProcessor& p, TesselQuillonEditor& e, PageConnection::TestHooks hooks)
    : juce::DocumentWindow ("CORVANE Snapshot Sequencer", backgroundColour, juce::DocumentWindow::allButtons, true),
      editor (e),
      page (PageConnection::Page::snapshot, p.core, std::move (hooks), PageEventListeners::forSnapshotWindow (p, *this))
{
    auto& webView = page.getWebView();
    webView.setColour (WebBrowserComponent::backgroundColourId, backgroundColour);
    // The view is not owned by the window: it belongs to `page`.
    setContentNonOwned (&webView, false);
    centreWithSize (360, 720);
    setResizable (true, true);
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setVisible (true);

    page.load ("?view=snapshot&v=");
}

SnapshotPopOutWindow::~SnapshotPopOutWindow()
{
    // Detaches the view before `page` and its view are destroyed, so the base window never refers
    // to a destroyed view.
    clearContentComponent();
}

void SnapshotPopOutWindow::closeButtonPressed()
{
    // The window does not close itself; the editor deletes it later.
    editor.snapshotWindowClosed();
}

void SnapshotPopOutWindow::postClose()
{
    // The SafePointer is null if the window was deleted before the message arrived.
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<SnapshotPopOutWindow> (this)]
    {
        if (window != nullptr)
            window->closeButtonPressed();
    });
}

void SnapshotPopOutWindow::answerFullStateRequest()
{
    page.answerFullStateRequest();
}

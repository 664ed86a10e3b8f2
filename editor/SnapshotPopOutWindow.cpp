#include "SnapshotPopOutWindow.h"

#include "PageEventListeners.h"
#include "TesselQuillonEditor.h"
#include "TesselQuillonProcessor.h"

using TesselPlatform::WebBrowserComponent;

const juce::Colour SnapshotPopOutWindow::backgroundColour { (juce::uint8) 0x0a, (juce::uint8) 0x08, (juce::uint8) 0x12 };

SnapshotPopOutWindow::SnapshotPopOutWindow (TesselQuillonProcessor& p, TesselQuillonEditor& e)
    : juce::DocumentWindow ("CORVANE Snapshot Sequencer", backgroundColour, juce::DocumentWindow::allButtons, true),
      processor (p),
      editor (e),
      webView (buildOptions (p, *this))
{
    webView.setColour (WebBrowserComponent::backgroundColourId, backgroundColour);
    setContentNonOwned (&webView, false);
    centreWithSize (360, 720);
    setResizable (true, true);
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setVisible (true);

    if (editor.loadsPages())
        webView.goToURL (TesselQuillonEditor::pageAddress ("?view=snapshot&v="));
}

SnapshotPopOutWindow::~SnapshotPopOutWindow()
{
    clearContentComponent();
}

WebBrowserComponent::Options SnapshotPopOutWindow::buildOptions (TesselQuillonProcessor& processor, SnapshotPopOutWindow& window)
{
    auto options = WebBrowserComponent::Options()
                       .withBackend (WebBrowserComponent::Options::Backend::webview2)
                       .withNativeIntegrationEnabled (true);
    for (auto& [event, listener] : PageEventListeners::forSnapshotWindow (processor, window))
        options = options.withEventListener (event, std::move (listener));
    return options.withResourceProvider (window.editor.resourceProvider(), WebBrowserComponent::getResourceProviderRoot());
}

void SnapshotPopOutWindow::closeButtonPressed()
{
    editor.snapshotWindowClosed();
}

void SnapshotPopOutWindow::postClose()
{
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<SnapshotPopOutWindow> (this)]
    {
        if (window != nullptr)
            window->closeButtonPressed();
    });
}

void SnapshotPopOutWindow::answerFullStateRequest()
{
    if (editor.sendFullStateAnswer (TesselQuillonEditor::Page::snapshot, webView, fullStateAnswerOnItsWay))
        editor.sendToPage (TesselQuillonEditor::Page::snapshot, webView, "pattern", processor.core.buildPatternArray());
}

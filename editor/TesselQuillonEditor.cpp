#include "TesselQuillonEditor.h"

#include "PageEventListeners.h"
#include "PerformanceLog.h"
#include "SnapshotPopOutWindow.h"
#include "TesselQuillonProcessor.h"
#include "webui/EmbeddedDocuments.h"
#include "webui/ResourceProvider.h"

using TesselPlatform::WebBrowserComponent;

const juce::Colour TesselQuillonEditor::backgroundColour { (juce::uint8) 0x16, (juce::uint8) 0x14, (juce::uint8) 0x0F };

namespace
{
const juce::Identifier fullStateEvent ("fullState");
const juce::Identifier patternEvent ("pattern");
const juce::Identifier transportEvent ("transport");
const juce::Identifier playheadEvent ("playhead");
const juce::Identifier snapshotWindowClosedEvent ("snapshotWindowClosed");

// Sends "transport" and "playhead" even when nothing changed, every this many ticks.
constexpr int forcedSendTicks = 50;
// A performance report every this many ticks.
constexpr int reportTicks = 16;

WebBrowserComponent::Options editorOptions (TesselQuillonProcessor& processor, TesselQuillonEditor& editor)
{
    auto options = WebBrowserComponent::Options()
                       .withBackend (WebBrowserComponent::Options::Backend::webview2)
                       .withNativeIntegrationEnabled (true);
    for (auto& [event, listener] : PageEventListeners::forEditor (processor, editor))
        options = options.withEventListener (event, std::move (listener));
    return options.withResourceProvider (editor.resourceProvider(), WebBrowserComponent::getResourceProviderRoot());
}
} // namespace

TesselQuillonEditor::TesselQuillonEditor (TesselQuillonProcessor& p)
    : TesselQuillonEditor (p, TestHooks {})
{
}

TesselQuillonEditor::TesselQuillonEditor (TesselQuillonProcessor& p, TestHooks testHooks)
    : juce::AudioProcessorEditor (p),
      sequencerProcessor (p),
      hooks (std::move (testHooks)),
      webView (editorOptions (p, *this))
{
    webView.setColour (WebBrowserComponent::backgroundColourId, backgroundColour);
    addAndMakeVisible (webView);

    setOpaque (true);
    setResizable (true, true);
    setResizeLimits (640, 320, 2560, 1280);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (2.0);
    setSize (1280, 640);

    if (loadsPages())
        webView.goToURL (pageAddress ("?v="));

    startTimer (60);
}

TesselQuillonEditor::~TesselQuillonEditor()
{
    stopTimer();
    // The page is not told that the pop-out goes: it goes with it.
    snapshotWindow.reset();
}

void TesselQuillonEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void TesselQuillonEditor::resized()
{
    webView.setBounds (0, 0, getWidth(), getHeight());
}

juce::String TesselQuillonEditor::pageAddress (const juce::String& query)
{
    auto root = WebBrowserComponent::getResourceProviderRoot();
    if (root.endsWithChar ('/'))
        root = root.dropLastCharacters (1);
    return root + "/index.html" + query + TesselWebUI::getBuildVersion();
}

WebBrowserComponent::ResourceProvider TesselQuillonEditor::resourceProvider() const
{
    if (hooks.resourceProvider)
        return hooks.resourceProvider;
    return [] (const juce::String& address) { return TesselWebUI::getResource (address); };
}

//==============================================================================
void TesselQuillonEditor::sendToPage (Page page, WebBrowserComponent& view, const juce::Identifier& event, const juce::var& payload)
{
    if (hooks.pageSink == nullptr)
        view.emitEventIfBrowserIsVisible (event, payload);
    else if (view.isVisible())
        hooks.pageSink->emit (page, event, payload);
}

void TesselQuillonEditor::sendToBothPages (const juce::Identifier& event, const juce::var& payload)
{
    sendToPage (Page::editor, webView, event, payload);
    if (snapshotWindow != nullptr)
        sendToPage (Page::snapshot, snapshotWindow->getWebView(), event, payload);
}

void TesselQuillonEditor::emitTransport (double bpm, bool playing)
{
    auto* object = new juce::DynamicObject();
    const juce::var payload (object);
    object->setProperty ("bpm", bpm);
    object->setProperty ("playing", playing);
    sendToBothPages (transportEvent, payload);
}

void TesselQuillonEditor::emitPlayhead (int cluster, int step, int partnerCluster, int partnerStep)
{
    auto* object = new juce::DynamicObject();
    const juce::var payload (object);
    object->setProperty ("cluster", cluster);
    object->setProperty ("step", step);
    object->setProperty ("partnerCluster", partnerCluster);
    object->setProperty ("partnerStep", partnerStep);
    sendToBothPages (playheadEvent, payload);
}

void TesselQuillonEditor::timerCallback()
{
    auto& core = sequencerProcessor.core;

    const int stateVersion = core.stateVersion.load();
    if (stateVersion != lastStateVersion)
    {
        lastStateVersion = stateVersion;
        if (stateVersion > 0)
            sendToBothPages (fullStateEvent, core.buildState());
    }

    const int patternVersion = core.patternVersion.load();
    if (patternVersion != lastPatternVersion)
    {
        lastPatternVersion = patternVersion;
        sendToBothPages (patternEvent, core.buildPatternArray());
    }

    const double bpm = core.bpm.load();
    const bool playing = core.playing.load();
    ++transportTicks;
    if (! (bpm == lastBpm) || playing != lastPlaying || transportTicks >= forcedSendTicks)   // NaN counts as a change
    {
        emitTransport (bpm, playing);
        lastBpm = bpm;
        lastPlaying = playing;
        if (transportTicks >= forcedSendTicks)
            transportTicks = 0;
    }

    const std::array<int, 4> playhead { core.playheadCluster.load(), core.playheadStep.load(),
                                        core.partnerCluster.load(), core.partnerStep.load() };
    ++playheadTicks;
    if (playhead != lastPlayhead || playheadTicks >= forcedSendTicks)
    {
        emitPlayhead (playhead[0], playhead[1], playhead[2], playhead[3]);
        lastPlayhead = playhead;
        if (playheadTicks >= forcedSendTicks)
            playheadTicks = 0;
    }

    if (++perfTicks >= reportTicks)
    {
        perfTicks = 0;
        PerformanceLog::report (sequencerProcessor);
    }
}

bool TesselQuillonEditor::sendFullStateAnswer (Page page, WebBrowserComponent& view, bool& answerOnItsWay)
{
    if (answerOnItsWay)
        return false;

    const auto state = sequencerProcessor.core.buildState();
    if (hooks.pageSink != nullptr)
    {
        if (view.isVisible())
            hooks.pageSink->emit (page, fullStateEvent, state);
        return true;
    }

    // The flag lives as long as the view (its owner's member), and the view never calls back
    // after it has gone.
    answerOnItsWay = true;
    view.emitEventIfBrowserIsVisible (fullStateEvent, state, [&answerOnItsWay] { answerOnItsWay = false; });
    return true;
}

void TesselQuillonEditor::answerFullStateRequest()
{
    // A flood of requests must not queue a state document (up to megabytes with its uiBlob)
    // for each; the answer on its way carries the transport and playhead too.
    if (! sendFullStateAnswer (Page::editor, webView, fullStateAnswerOnItsWay))
        return;

    auto& core = sequencerProcessor.core;
    // A page that asks for the state has only just registered its listeners, so it gets the
    // current pattern too rather than waiting for the pattern to change.
    sendToPage (Page::editor, webView, patternEvent, core.buildPatternArray());
    emitTransport (core.bpm.load(), core.playing.load());
    emitPlayhead (core.playheadCluster.load(), core.playheadStep.load(), core.partnerCluster.load(), core.partnerStep.load());
}

//==============================================================================
void TesselQuillonEditor::postOpenSnapshotWindow()
{
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<TesselQuillonEditor> (this)]
    {
        if (editor != nullptr)
            editor->openSnapshotWindow();
    });
}

void TesselQuillonEditor::postCloseSnapshotWindow()
{
    if (snapshotWindow != nullptr)
        snapshotWindow->postClose();
}

void TesselQuillonEditor::openSnapshotWindow()
{
    if (snapshotWindow != nullptr)
    {
        snapshotWindow->toFront (true);
        return;
    }
    snapshotWindow = std::make_unique<SnapshotPopOutWindow> (sequencerProcessor, *this);
}

void TesselQuillonEditor::snapshotWindowClosed()
{
    sendToPage (Page::editor, webView, snapshotWindowClosedEvent, juce::var());
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<TesselQuillonEditor> (this)]
    {
        if (editor != nullptr)
            editor->deleteSnapshotWindow();
    });
}

void TesselQuillonEditor::deleteSnapshotWindow()
{
    std::unique_ptr<SnapshotPopOutWindow> window (snapshotWindow.release());
    window.reset();
}

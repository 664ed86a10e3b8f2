/*
 * The plugin editor shows its page in a web view that fills the component, and a 60 ms timer
 * pushes the core's changes to that page and to the pop-out's page while the pop-out is open. Each
 * tick compares the state and pattern versions and the transport and playhead values with the last
 * ones sent, and it sends only changes, except that transport and playhead are sent again every 50
 * ticks. Every 16 ticks it writes a performance record. The pop-out is opened and deleted in
 * posted messages guarded by SafePointers, never inside the event call that asked for it.
 */
#include "TesselQuillonEditor.h"

#include "PageEventListeners.h"
#include "PerformanceLog.h"
#include "SnapshotPopOutWindow.h"
#include "TesselQuillonProcessor.h"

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
} // namespace

TesselQuillonEditor::TesselQuillonEditor (TesselQuillonProcessor& p)
    : TesselQuillonEditor (p, PageConnection::TestHooks {})
{
}

TesselQuillonEditor::TesselQuillonEditor (TesselQuillonProcessor& p, PageConnection::TestHooks hooks)
    : juce::AudioProcessorEditor (p),
      sequencerProcessor (p),
      page (PageConnection::Page::editor, p.core, std::move (hooks), PageEventListeners::forEditor (p, *this))
{
    auto& webView = page.getWebView();
    webView.setColour (WebBrowserComponent::backgroundColourId, backgroundColour);
    addAndMakeVisible (webView);

    setOpaque (true);
    setResizable (true, true);
    // Every limit, like the initial 1280 by 640, keeps the fixed 2:1 ratio.
    setResizeLimits (640, 320, 2560, 1280);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (2.0);
    setSize (1280, 640);

    page.load ("?v=");

    // At 60 ms, the forced sends come about every 3 s and the reports about every 0.96 s.
    startTimer (60);
}

TesselQuillonEditor::~TesselQuillonEditor()
{
    // The timer stops first, so no tick sends to a pop-out that is being destroyed.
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
    page.getWebView().setBounds (0, 0, getWidth(), getHeight());
}

//==============================================================================
void TesselQuillonEditor::sendToBothPages (const juce::Identifier& event, const juce::var& payload)
{
    page.send (event, payload);
    if (snapshotWindow != nullptr)
        snapshotWindow->getPage().send (event, payload);
}

void TesselQuillonEditor::emitTransport (double bpm, bool playing)
{
    // The var holds a reference to the object, so properties set after wrapping it are in the
    // payload and the object is freed with the last var.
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
        // A version of 0 or below is remembered but sends no state.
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
    // For example, with bpm and playing unchanged, the send comes at tick 50 and the counter
    // resets; a change at tick 30 sends at once but leaves the counter, so the forced send still
    // comes at tick 50.
    if (! (bpm == lastBpm) || playing != lastPlaying || transportTicks >= forcedSendTicks)   // NaN counts as a change
    {
        emitTransport (bpm, playing);
        lastBpm = bpm;
        lastPlaying = playing;
        if (transportTicks >= forcedSendTicks)
            transportTicks = 0;
    }

    // Four separate atomic loads, so the four values need not come from the same audio block.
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

void TesselQuillonEditor::answerFullStateRequest()
{
    // While an earlier answer is still on its way, the transport and playhead sent with it
    // serve this request too.
    if (! page.answerFullStateRequest())
        return;

    // Only a new answer is followed by transport and playhead, and these go to both pages, not
    // only the editor's.
    auto& core = sequencerProcessor.core;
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
    // A second open request brings the existing window to the front instead of making another.
    if (snapshotWindow != nullptr)
    {
        snapshotWindow->toFront (true);
        return;
    }
    // The pop-out gets the editor's test hooks, so both pages are served and reached the same way.
    snapshotWindow = std::make_unique<SnapshotPopOutWindow> (sequencerProcessor, *this, page.getTestHooks());
}

void TesselQuillonEditor::snapshotWindowClosed()
{
    // The editor's page is told before the window goes, and deletion is posted so that
    // closeButtonPressed() returns before its window is destroyed.
    page.send (snapshotWindowClosedEvent, juce::var());
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<TesselQuillonEditor> (this)]
    {
        if (editor != nullptr)
            editor->deleteSnapshotWindow();
    });
}

void TesselQuillonEditor::deleteSnapshotWindow()
{
    // `snapshotWindow` is null before the window's destructor runs, so anything reached from that
    // destructor sees no pop-out.
    std::unique_ptr<SnapshotPopOutWindow> window (snapshotWindow.release());
    window.reset();
}

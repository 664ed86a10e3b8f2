#pragma once
// The plug-in editor: the embedded page in a web view that fills the window, the native end
// of the bridge between page and engine. The page's events arrive at the listeners of
// PageEventListeners.h; a 60 ms timer pushes "fullState", "pattern", "transport" and
// "playhead" to the page (and to the snapshot pop-out's page while it is open) and writes
// the performance log. Everything here runs on the message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include "PageConnection.h"

#include <array>
#include <memory>

class TesselQuillonProcessor;
class SnapshotPopOutWindow;

class TesselQuillonEditor : public juce::AudioProcessorEditor,
                            private juce::Timer
{
public:
    explicit TesselQuillonEditor (TesselQuillonProcessor& processor);
    // `hooks` serve the pop-out's page too.
    TesselQuillonEditor (TesselQuillonProcessor& processor, PageConnection::TestHooks hooks);
    ~TesselQuillonEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One tick of the push timer; the timer calls it every 60 ms.
    void timerCallback() override;

    // "transport" and "playhead" to the editor's page, then to the pop-out's page when it exists.
    void emitTransport (double bpm, bool playing);
    void emitPlayhead (int cluster, int step, int partnerCluster, int partnerStep);

    // The editor page's "requestFullState": "fullState" and "pattern" to the editor's page,
    // then "transport" and "playhead" to both pages.
    void answerFullStateRequest();

    // Posted window operations: each runs later on the message thread and does nothing when
    // the editor or the window is gone by then.
    void postOpenSnapshotWindow();
    void postCloseSnapshotWindow();

    // Raises the pop-out, or creates it.
    void openSnapshotWindow();
    // The pop-out was closed: tells the editor's page and posts the window's deletion.
    void snapshotWindowClosed();
    void deleteSnapshotWindow();

    SnapshotPopOutWindow* getSnapshotWindow() const noexcept { return snapshotWindow.get(); }
    TesselPlatform::WebBrowserComponent& getWebView() noexcept { return page.getWebView(); }

    static const juce::Colour backgroundColour;

private:
    void sendToBothPages (const juce::Identifier& event, const juce::var& payload);

    TesselQuillonProcessor& sequencerProcessor;
    PageConnection page;

    double lastBpm = -1.0;
    bool lastPlaying = false;
    std::array<int, 4> lastPlayhead { -2, -2, -2, -2 };   // cluster, step, partner cluster, partner step
    int lastStateVersion = -1;
    int lastPatternVersion = -1;
    int perfTicks = 0;
    int transportTicks = 0;
    int playheadTicks = 0;

    std::unique_ptr<SnapshotPopOutWindow> snapshotWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselQuillonEditor)
};

// The snapshot pop-out window with stand-in pages: its listeners, the posted open, close and
// delete messages, and the timer's pushes to both pages. Needs a display for the window.

#include "EditorTestSupport.h"
#include "SnapshotPopOutWindow.h"
#include "TesselQuillonProcessor.h"

using namespace EditorTests;

namespace
{
class SnapshotWindow : public ::testing::Test
{
protected:
    WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juce;
    TesselQuillonProcessor processor;
    RecordingSink pages;
    std::unique_ptr<TesselQuillonEditor> editor = std::make_unique<TesselQuillonEditor> (processor, PageConnection::TestHooks { &pages, {} });
    PageEventListeners::Table editorEvents = PageEventListeners::forEditor (processor, *editor);

    SnapshotPopOutWindow& popOut()
    {
        dispatch (editorEvents, "popOutSnapshot", json ("{}"));
        EXPECT_EQ (editor->getSnapshotWindow(), nullptr);   // only once the message is delivered
        EXPECT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() != nullptr; }));
        return *editor->getSnapshotWindow();
    }
};

TEST_F (SnapshotWindow, OpensOnceAnswersItsSixteenEventsAndClosesThroughTheEditor)
{
    dispatch (editorEvents, "popOutSnapshot", json ("{}"));
    auto& window = popOut();
    pumpFor (50);
    EXPECT_EQ (editor->getSnapshotWindow(), &window);   // the second open only raised it
    EXPECT_EQ (window.getName(), "CORVANE Snapshot Sequencer");
    EXPECT_EQ (window.getContentComponent(), &window.getWebView());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_TRUE (window.isVisible());

    const auto table = PageEventListeners::forSnapshotWindow (processor, window);
    std::vector<std::string> names;
    for (auto& entry : table)
        names.push_back (entry.first.toString().toStdString());
    EXPECT_EQ (names, (std::vector<std::string> { "snapStore", "snapRecall", "snapClear", "snapSwap", "setSnapVelMask",
                                                  "setSnapVelAmount", "setSnapRepeats", "setSnapOffset", "setSnapAutoplay",
                                                  "setUiBlob", "setGlobalOverride", "setRest", "setDetPitch", "setDetGate",
                                                  "requestFullState", "closeSnapshot" }));

    EXPECT_FALSE (dispatch (table, "setSlotParam", json (R"({"slot": 0, "key": "density", "value": 0.9})")));
    EXPECT_TRUE (dispatch (table, "setRest", json (R"({"slot": 1, "step": 2, "value": 1})")));
    EXPECT_EQ (processor.core.restSteps[1][2], 1);

    // Each page's request is answered to that page; the editor's also sends the transport
    // and the playhead to both.
    pages.take();
    dispatch (table, "requestFullState", json ("{}"));
    EXPECT_EQ (pages.take(), "s:fullState s:pattern");
    dispatch (editorEvents, "requestFullState", json ("{}"));
    EXPECT_EQ (pages.take(), "e:fullState e:pattern e:transport s:transport e:playhead s:playhead");

    // The timer serves both pages, the editor's first. (The real timer has ticked too while
    // the messages were pumped, so only changes are sent here.)
    processor.core.bpm = 140.0;
    processor.core.playheadCluster = 1;
    processor.core.setSlotParam (0, "density", 0.95f);
    editor->timerCallback();
    EXPECT_EQ (pages.take(), "e:pattern s:pattern e:transport s:transport e:playhead s:playhead");
    window.getWebView().setVisible (false);
    processor.core.playheadStep = 3;
    editor->timerCallback();
    EXPECT_EQ (pages.take(), "e:playhead");
    window.getWebView().setVisible (true);

    // "closeSnapshot" from the pop-out's page: the editor's page is told, the window goes
    // once the delete message is delivered.
    dispatch (table, "closeSnapshot", json ("{}"));
    EXPECT_EQ (pages.take(), "");
    EXPECT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() == nullptr; }));
    EXPECT_EQ (pages.take(), "e:snapshotWindowClosed");
    editor->timerCallback();
    processor.core.playheadStep = 4;
    editor->timerCallback();
    EXPECT_EQ (pages.take(), "e:playhead");

    // A fresh window the next time; "closeSnapshot" from the editor's page closes it too, and
    // a second close while it is closing tells the page again but deletes only once.
    auto& second = popOut();
    dispatch (editorEvents, "closeSnapshot", json ("{}"));
    second.closeButtonPressed();
    EXPECT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() == nullptr; }));
    pumpFor (50);
    EXPECT_EQ (pages.take(), "e:snapshotWindowClosed e:snapshotWindowClosed");
}

TEST_F (SnapshotWindow, MessagesWhoseTargetIsGoneDoNothing)
{
    // The editor goes with its pop-out open and with open and close messages queued: the
    // page is not told, and the messages find nothing to act on.
    popOut();
    dispatch (editorEvents, "closeSnapshot", json ("{}"));
    dispatch (editorEvents, "popOutSnapshot", json ("{}"));
    editor->getSnapshotWindow()->postClose();
    pages.take();
    editor.reset();
    pumpFor (100);
    EXPECT_EQ (pages.take(), "");
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}
} // namespace

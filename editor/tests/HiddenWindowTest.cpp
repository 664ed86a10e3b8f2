// Windows nobody can see, on a display with a window manager (with-window-manager.sh): the
// editor and the pop-out minimised through the window manager, and the editor in a host's
// window that the host hides itself. Their pages then paint and animate nothing, so the
// program and everything it started use a small fraction of what the same windows cost shown,
// while the pages still receive the engine's changes. Shown again, each window shows its page
// within moments: the same page in the same web process, in the same state, with the engine's
// latest values, and with its endless animations on the page's clock.

#include "RealPageHarness.h"

using namespace EditorTests;
using ScreenAndProcessProbes::screenImage;

namespace
{
// What windows nobody sees cost is weighed against what the same windows cost shown, in the
// same run and under the same load. Hidden, a window that still paints costs about what it
// costs shown (the editor's page repaints about a core's worth), and one that paints nothing a
// small fraction of it: 3-6 % on a quiet machine and 4-10 % on two cores shared with another test
// run, while its share of one core doubles under such load. A third stays far from both. The quiet
// figures are editor-bench.sh's.
constexpr double hiddenShareOfShownCeiling = 1.0 / 3.0;
constexpr int shownCpuMs = 5000;
constexpr int hiddenCpuMs = 15000;

// Where a page's endless animations stand: how many run, how many are off the clock's grid of
// half beats (each listed), and how far the document's timeline has fallen behind the page's
// clock (it does not when animations only stop being painted). As "clock:N:OFF:LAG:details".
const std::string reportClock = R"JS(
(function () {
  var half = 6000 / 90 / 2, running = 0, off = [];
  document.getAnimations().forEach(function (a) {
    var t = a.effect && a.effect.getTiming();
    if (!t || t.iterations !== Infinity || a.playState !== 'running' || a.startTime == null) return;
    ++running;
    var phase = ((a.startTime + (t.delay || 0)) % half + half) % half;
    var miss = Math.min(phase, half - phase);
    if (miss > 1) off.push(a.animationName + ' ' + miss.toFixed(1));
  });
  var lag = Math.round(performance.now() - document.timeline.currentTime);
  __e2eReport('clock:' + running + ':' + off.length + ':' + lag + ':' + off.join(','));
})();
)JS";

struct Clock
{
    int running = 0, off = 0, lagMs = 0;
    std::string details;
};

class HiddenWindow : public EditorPage
{
protected:
    void SetUp() override
    {
        EditorPage::SetUp();
        ASSERT_TRUE (pumpUntil (windowManagerRuns, 20000)) << "no window manager: run under with-window-manager.sh";
    }

    std::optional<Clock> clockOf (const std::string& page)
    {
        const auto mark = pages.reports.size();
        pages.commands[page].push_back (reportClock);
        if (! pages.waitFor (page, "clock:", mark))
            return std::nullopt;
        const auto fields = juce::StringArray::fromTokens (juce::String (pages.find (page, "clock:", mark)->what), ":", "");
        return Clock { fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue(), fields[4].toStdString() };
    }

    // Stops the pages' asking for commands and measures what everything uses of one core over `ms`,
    // calling `tick` between messages meanwhile.
    double cpuOver (const char* what, int ms, const std::function<void()>& tick = {})
    {
        for (auto* page : { "editor", "snapshot" })
            pages.commands[page].push_back ("__e2eQuiet(" + std::to_string (ms + 3000) + ");");
        pumpFor (1500);   // each page has taken its command by now, and the last requests are answered
        const auto shares = cpuShares (ms, tick);
        std::printf ("%s: %.1f %% of one core over %d s (", what, totalPercent (shares), ms / 1000);
        for (auto& share : shares)
            std::printf (" %s %.1f", share.process.name.c_str(), share.percent);
        std::printf (" )\n");
        return totalPercent (shares);
    }

    double cpuWithPlayheadsMoving (const char* what, int ms)
    {
        const MovingPlayheads playheads (processor.core);
        return cpuOver (what, ms, std::ref (playheads));
    }

    // What the windows cost hidden, against what they cost shown.
    void expectHiddenCostsAFractionOfShown (double shownPercent, double hiddenPercent)
    {
        std::printf ("hidden: %.0f %% of what the same windows cost shown\n", 100.0 * hiddenPercent / shownPercent);
        EXPECT_LT (hiddenPercent, shownPercent * hiddenShareOfShownCeiling)
            << "hidden windows cost " << hiddenPercent << " % of one core, shown " << shownPercent << " %: they still paint";
    }

    // Where the editor's page shows an element (a selector written with double quotes only), on the screen.
    juce::Rectangle<int> onScreen (juce::Component& editor, const std::string& selector, int margin = 4)
    {
        const auto mark = pages.reports.size();
        pages.commands["editor"].push_back ("var r = document.querySelector('" + selector + "').getBoundingClientRect();"
                                            "__e2eReport('rect:' + [r.left, r.top, r.width, r.height].map(Math.round).join(':'));");
        if (! pages.waitFor ("editor", "rect:", mark))
            return {};
        const auto f = juce::StringArray::fromTokens (juce::String (pages.find ("editor", "rect:", mark)->what), ":", "");
        return juce::Rectangle<int> (f[1].getIntValue(), f[2].getIntValue(), f[3].getIntValue(), f[4].getIntValue())
            .expanded (margin) + editor.getScreenPosition();
    }

    // Where the editor's page shows the sequence length, on the screen.
    juce::Rectangle<int> seqLengthOnScreen (juce::Component& editor)
    {
        return onScreen (editor, R"([data-info-id="seq_len"] [data-value])");
    }

    // Counts, from now on, the playheads the editor's page takes and every change of its pads.
    bool startCountingPadDrawing()
    {
        const auto mark = pages.reports.size();
        pages.commands["editor"].push_back (R"JS(
window.__padDrawing = { playheads: 0, changes: 0 };
window.__padDrawing.onPlayhead = function () { ++window.__padDrawing.playheads; };
window.addEventListener('quillPlayhead', window.__padDrawing.onPlayhead);
window.__padDrawing.observer = new MutationObserver(function (changes) { window.__padDrawing.changes += changes.length; });
document.querySelectorAll('svg[data-cluster]').forEach(function (svg) {
  window.__padDrawing.observer.observe(svg, { subtree: true, childList: true, attributes: true, characterData: true });
});
__e2eReport('counting');
)JS");
        return pages.waitFor ("editor", "counting", mark);
    }

    struct PadDrawing
    {
        int playheads = 0, changes = 0;
    };

    // What was counted since startCountingPadDrawing, which stops counting.
    std::optional<PadDrawing> padDrawing()
    {
        const auto mark = pages.reports.size();
        pages.commands["editor"].push_back (R"JS(
window.__padDrawing.observer.disconnect();
window.removeEventListener('quillPlayhead', window.__padDrawing.onPlayhead);
__e2eReport('padDrawing:' + window.__padDrawing.playheads + ':' + window.__padDrawing.changes);
)JS");
        if (! pages.waitFor ("editor", "padDrawing:", mark))
            return std::nullopt;
        const auto f = juce::StringArray::fromTokens (juce::String (pages.find ("editor", "padDrawing:", mark)->what), ":", "");
        return PadDrawing { f[1].getIntValue(), f[2].getIntValue() };
    }

    // While the transport rolls with a playhead on every step (one every 125 ms) and nobody sees
    // the windows: they cost a fraction of what the same windows cost shown with the playheads
    // moving, and the editor's page takes the playheads but draws none of them. A page that drew
    // them would change its pads on every step, yet cost far less than shown all the same: the
    // pads tell the two apart. Counted while the transport plays on, not as it starts or stops,
    // which the page draws whether seen or not.
    void expectHiddenPagesTakePlayheadsAndDrawNone (const MovingPlayheads& playheads, double shownPercent, const char* what)
    {
        ASSERT_TRUE (pages.waitOnPage ("editor", "window.QuillTransport && QuillTransport.playing === true"));
        ASSERT_TRUE (startCountingPadDrawing());
        expectHiddenCostsAFractionOfShown (shownPercent, cpuOver (what, hiddenCpuMs, std::ref (playheads)));
        const auto drawing = padDrawing();
        ASSERT_TRUE (drawing.has_value());
        std::printf ("the hidden editor's page took %d playheads and changed its pads %d times\n", drawing->playheads, drawing->changes);
        EXPECT_GE (drawing->playheads, hiddenCpuMs / 125 / 3) << "the hidden page missed most of the playheads";
        EXPECT_EQ (drawing->changes, 0) << "the hidden page drew the playheads";
    }

    struct Shown
    {
        double viewableAt = 0.0;  // when the window was viewable again
        double pageMs = -1.0;     // from then to its page on the screen again
        double changeMs = -1.0;   // ... to the screen showing what changed meanwhile
    };

    // Shows the window again through `show`: when its page is on the screen again (see
    // shownAgain), and when `changed` (screen coordinates) no longer shows what `changedBefore`
    // held there.
    Shown showAgain (juce::Component& window, const juce::Image& windowBefore, const std::function<void()>& show,
                     juce::Rectangle<int> changed, const juce::Image& changedBefore)
    {
        Shown shown;
        shown.pageMs = shownAgain (window, windowBefore, show, &shown.viewableAt);
        if (shown.pageMs >= 0.0 && pumpUntil ([&] { return differingPixels (changedBefore, screenImage (changed)) > 10; }, 20000))
            shown.changeMs = juce::Time::getMillisecondCounterHiRes() - shown.viewableAt;
        return shown;
    }

    void expectSamePage (const std::string& page, WebBrowserComponent& view, int webProcess, size_t pageRequests)
    {
        SCOPED_TRACE (page);
        EXPECT_EQ (webProcessOf (view), webProcess);
        EXPECT_EQ (pages.pageRequests.size(), pageRequests) << "the page was loaded again";
        EXPECT_TRUE (pages.waitOnPage (page, "window.__kept === 'before hiding'"));
        EXPECT_TRUE (pages.waitOnPage (page, "window.QuillState && QuillState.seqLength === 7"));
        const auto clock = clockOf (page);
        ASSERT_TRUE (clock.has_value());
        EXPECT_GT (clock->running, 0);
        EXPECT_EQ (clock->off, 0) << clock->details;
        // The timeline moves on with each drawn frame, so it trails the clock by up to a frame,
        // long on a loaded machine; one that stood still while hidden would trail by all of it.
        EXPECT_LT (std::abs (clock->lagMs), 2000) << "the timeline stood still while the window was hidden";
    }

    // The logo's video plays on.
    void expectVideoPlays()
    {
        const std::string video = "document.querySelector('[data-logo-pill] video')";
        pages.commands["editor"].push_back ("window.__videoAt = " + video + ".currentTime;");
        EXPECT_TRUE (pages.waitOnPage ("editor", "!" + video + ".paused && " + video + ".currentTime !== window.__videoAt"));
    }

    // A new state in the engine, as when the host restores a setting: both pages get it.
    void engineMovesOn()
    {
        processor.core.setSeqLength (7);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
    }
};

TEST_F (HiddenWindow, MinimisedWindowsCostNothingAndComeBackAsTheyWere)
{
    auto editor = openEditorAndPopOut();
    ASSERT_NE (editor, nullptr);
    auto& popOut = *editor->getSnapshotWindow();
    ASSERT_TRUE (pages.waitOnPage ("editor", "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null"));
    ASSERT_TRUE (pages.waitOnPage ("snapshot", "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null"));
    // What a musician left open: the step mask's popup, and a mark of this page's life.
    ASSERT_TRUE (pages.click ("editor", R"([data-info-id="step_mask"])"));
    ASSERT_TRUE (pages.waitOnPage ("editor", R"(document.querySelector('[data-popup="step-mask"]') !== null)"));
    for (auto* page : { "editor", "snapshot" })
        ASSERT_TRUE (pages.waitOnPage (page, "(window.__kept = 'before hiding') !== null"));
    pumpFor (2000);
    const auto shownCpu = cpuOver ("editor and pop-out shown", shownCpuMs);
    const auto shownRollingCpu = cpuWithPlayheadsMoving ("editor and pop-out shown, a playhead on every step", shownCpuMs);
    const auto editorBefore = screenImage (*editor);
    const auto popOutBefore = screenImage (popOut);
    keepScreenshot (editor->getScreenBounds(), "hidden-editor-before.png");

    const auto seqLength = seqLengthOnScreen (*editor);
    ASSERT_FALSE (seqLength.isEmpty());
    const auto seqLengthBefore = screenImage (seqLength);
    const int editorProcess = webProcessOf (editor->getWebView());
    const int popOutProcess = webProcessOf (popOut.getWebView());
    const auto pageRequests = pages.pageRequests.size();

    minimiseAsTheUserWould (editor->getWindowHandle());
    minimiseAsTheUserWould (popOut.getWindowHandle());
    ASSERT_TRUE (pumpUntil ([&] { return ! isViewable (editor->getWindowHandle()) && ! isViewable (popOut.getWindowHandle()); }, 20000));
    for (auto* page : { "editor", "snapshot" })
        ASSERT_TRUE (pages.waitOnPage (page, "document.visibilityState === 'hidden'")) << page;
    // The component's own visibility is untouched: the pages still receive what the timer sends.
    EXPECT_TRUE (editor->getWebView().isVisible());
    expectHiddenCostsAFractionOfShown (shownCpu, cpuOver ("editor and pop-out minimised", hiddenCpuMs));
    {
        const MovingPlayheads playheads (processor.core);
        expectHiddenPagesTakePlayheadsAndDrawNone (playheads, shownRollingCpu, "editor and pop-out minimised, a playhead on every step");
    }
    engineMovesOn();
    for (auto* page : { "editor", "snapshot" })
        ASSERT_TRUE (pages.waitOnPage (page, "window.QuillState && QuillState.seqLength === 7 && document.visibilityState === 'hidden'")) << page;

    const auto editorShown = showAgain (*editor, editorBefore,
                                        [&] { restoreAsATaskbarWould (editor->getWindowHandle()); }, seqLength, seqLengthBefore);
    const auto popOutMs = shownAgain (popOut, popOutBefore, [&] { restoreAsATaskbarWould (popOut.getWindowHandle()); });
    std::printf ("restored: the page on the screen %.0f ms after the window showed, the new sequence length %.0f ms (editor); "
                 "the page %.0f ms (pop-out)\n", editorShown.pageMs, editorShown.changeMs, popOutMs);
    EXPECT_GE (editorShown.pageMs, 0.0);
    EXPECT_GE (editorShown.changeMs, 0.0);
    EXPECT_GE (popOutMs, 0.0);
    keepScreenshot (editor->getScreenBounds(), "hidden-editor-restored.png");

    expectSamePage ("editor", editor->getWebView(), editorProcess, pageRequests);
    expectSamePage ("snapshot", popOut.getWebView(), popOutProcess, pageRequests);
    EXPECT_TRUE (pages.waitOnPage ("editor", R"(document.querySelector('[data-popup="step-mask"]') !== null)"));
    expectVideoPlays();
    EXPECT_TRUE (pixelsChange (*editor, pageMs));
}

// As a host hides a closed plug-in window and keeps its editor: the window above the editor is
// unmapped by its owner, not by the window manager, and nothing tells the editor.
TEST_F (HiddenWindow, AnEditorWhoseHostHidesItsWindowCostsNothingAndComesBack)
{
    processor.core.setSeqLength (12);
    HostWindow host (1280, 640);
    auto editor = std::make_unique<TesselQuillonEditor> (processor, PageConnection::TestHooks { nullptr, pages.provider() });
    editor->addToDesktop (0, host.handle());
    editor->setVisible (true);
    ASSERT_TRUE (pages.waitFor ("editor", "fullState:12"));
    ASSERT_TRUE (pages.waitOnPage ("editor", "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null"));
    ASSERT_TRUE (pages.waitOnPage ("editor", "(window.__kept = 'before hiding') !== null"));
    ASSERT_TRUE (pumpUntil ([&] { return isViewable (editor->getWindowHandle()); }, 20000));
    pumpFor (2000);
    const auto shownCpu = cpuOver ("editor shown in its host window", shownCpuMs);
    const auto shownRollingCpu = cpuWithPlayheadsMoving ("editor shown in its host window, a playhead on every step", shownCpuMs);
    ASSERT_TRUE (pages.waitOnPage ("editor", "document.querySelector('svg[data-cluster] rect[data-playhead]') === null"));
    const auto windowBefore = screenImage (*editor);
    const auto seqLength = seqLengthOnScreen (*editor);
    ASSERT_FALSE (seqLength.isEmpty());
    const auto seqLengthBefore = screenImage (seqLength);
    const auto pad = onScreen (*editor, R"(svg[data-cluster="0"] rect[data-step="2"])", 8);
    ASSERT_FALSE (pad.isEmpty());
    const auto padBefore = screenImage (pad);
    const int webProcess = webProcessOf (editor->getWebView());
    const auto pageRequests = pages.pageRequests.size();

    host.hide();
    ASSERT_TRUE (pumpUntil ([&] { return ! isViewable (editor->getWindowHandle()); }, 20000));
    ASSERT_TRUE (pages.waitOnPage ("editor", "document.visibilityState === 'hidden'"));
    expectHiddenCostsAFractionOfShown (shownCpu, cpuOver ("editor in a hidden host window", hiddenCpuMs));

    // A minute hidden with the transport rolling (a closed editor in a host), while the engine
    // moves on; then the playhead stands on cluster 0 step 2. Shown again, the page shows that
    // playhead and the engine's state at once.
    {
        const auto rollingFrom = juce::Time::getMillisecondCounterHiRes();
        const MovingPlayheads playheads (processor.core);
        expectHiddenPagesTakePlayheadsAndDrawNone (playheads, shownRollingCpu, "editor in a hidden host window, a playhead on every step");
        engineMovesOn();
        pumpUntil ([&] { playheads(); return juce::Time::getMillisecondCounterHiRes() - rollingFrom > 60000; }, 60000);
        processor.core.playheadCluster = 0;
        processor.core.playheadStep = 2;
        ASSERT_TRUE (pages.waitOnPage ("editor", "window.QuillState && QuillState.seqLength === 7 && QuillTransport.playing === true"
                                                " && QuillPlayheadStore.getSnapshot().activeCluster === 0 && QuillPlayheadStore.getSnapshot().activeStep === 2"));

        const auto shown = showAgain (*editor, windowBefore, [&] { host.show(); }, seqLength, seqLengthBefore);
        const auto padLit = lookUntil ([&] { return differingPixels (padBefore, screenImage (pad)) > 10; }, 20000, 20);
        const auto padMs = juce::Time::getMillisecondCounterHiRes() - shown.viewableAt;
        std::printf ("shown again by its host after a minute with the playheads moving: the page on the screen %.0f ms, the new "
                     "sequence length %.0f ms, the playhead's pad %.0f ms after the window showed\n", shown.pageMs, shown.changeMs, padMs);
        EXPECT_GE (shown.pageMs, 0.0);
        EXPECT_GE (shown.changeMs, 0.0);
        EXPECT_TRUE (padLit) << "the pad under the playhead did not light";
        EXPECT_TRUE (pages.waitOnPage ("editor", "document.querySelector('svg[data-cluster=\"0\"] rect[data-playhead=\"2\"]') !== null"));
        keepScreenshot (editor->getScreenBounds(), "hidden-editor-shown-after-rolling.png");
    }
    expectSamePage ("editor", editor->getWebView(), webProcess, pageRequests);
    expectVideoPlays();
    EXPECT_TRUE (pixelsChange (*editor, pageMs));
}
} // namespace

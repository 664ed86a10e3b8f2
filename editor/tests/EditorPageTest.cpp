// The editor with the real web view and the real page: the page boots, asks for the state
// and applies it, changes the core through its own bridge, opens and closes the pop-out
// (also through the camera, a slot's store and the title-bar close), and editors opened and
// closed in quick succession leave nothing behind.

#include "RealPageHarness.h"
#include "CoreLimits.h"

#include <tuple>
#include <signal.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace EditorTests;
using ScreenAndProcessProbes::zombieChildren;
using namespace RecoveryTimes;

namespace
{

TEST_F (EditorPage, BootsAppliesTheStateChangesTheCoreAndDrivesThePopOut)
{
    processor.core.setSeqLength (12);   // a state version above 0, as after any edit
    auto editor = openEditor();

    // Boot: "requestFullState" answered with the state and the pattern, both applied.
    ASSERT_TRUE (pages.waitFor ("editor", "fullState:"));
    EXPECT_EQ (pages.find ("editor", "fullState:")->what, "fullState:12");
    ASSERT_TRUE (pages.waitFor ("editor", "pattern:"));
    EXPECT_EQ (pages.find ("editor", "pattern:")->what, "pattern:32");
    ASSERT_TRUE (pages.waitFor ("editor", "pads:"));
    EXPECT_EQ (pages.find ("editor", "pads:")->what, "pads:32");

    // The page's own bridge changes the core.
    pages.send ("editor", "setSeqLength", "{ len: 5 }");
    ASSERT_TRUE (pumpUntil ([&] { return processor.core.seqLength == 5; }, pageMs));

    // The pop-out opens on the page's request; its page boots and applies the state too.
    auto mark = pages.reports.size();
    pages.send ("editor", "popOutSnapshot");
    ASSERT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() != nullptr; }, pageMs));
    ASSERT_TRUE (pages.waitFor ("snapshot", "fullState:5", mark));

    // A new state in the engine (as when the host restores a setting) reaches both pages.
    mark = pages.reports.size();
    processor.core.setSeqLength (7);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (pages.waitFor ("editor", "fullState:7", mark));
    ASSERT_TRUE (pages.waitFor ("snapshot", "fullState:7", mark));

    // The pop-out's page closes its window; the editor's page is told.
    mark = pages.reports.size();
    pages.send ("snapshot", "closeSnapshot");
    ASSERT_TRUE (pages.waitFor ("editor", "snapshotWindowClosed", mark));
    ASSERT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() == nullptr; }, pageMs));

    // Open again, then destroy the editor with the pop-out open and a close message queued.
    pages.send ("editor", "popOutSnapshot");
    ASSERT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() != nullptr; }, pageMs));
    editor->getSnapshotWindow()->postClose();
    editor->postOpenSnapshotWindow();
    editor.reset();
    pumpFor (200);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_TRUE (pumpUntil ([] { return runningHelpers() == 0; }, pageMs)) << runningHelpers() << " helpers left";
}

// From the moment the window shows until the page draws, the window shows the editor's dark
// background (or, once it draws, the page), never the toolkit's near-white window colour.
TEST_F (EditorPage, TheWindowIsNeverNearWhiteBeforeThePageDraws)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    std::vector<juce::Colour> seen;
    auto sample = [&] (juce::Component& c)
    {
        const auto p = c.localPointToGlobal (c.getLocalBounds().getCentre());
        if (auto* image = XGetImage (display, DefaultRootWindow (display), p.x, p.y, 1, 1, AllPlanes, ZPixmap))
        {
            const auto pixel = XGetPixel (image, 0, 0);
            seen.push_back (juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
            XDestroyImage (image);
        }
    };
    auto nearWhite = [] (juce::Colour c) { return std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 0xc0; };

    for (const bool popOut : { false, true })
    {
        SCOPED_TRACE (popOut ? "pop-out" : "editor");
        seen.clear();
        auto editor = openEditor();
        juce::Component* window = editor.get();
        if (popOut)
        {
            ASSERT_TRUE (pages.waitFor ("editor", "pads:"));
            editor->openSnapshotWindow();
            window = editor->getSnapshotWindow();
        }
        const auto mark = pages.reports.size();
        ASSERT_TRUE (pumpUntil ([&] { sample (*window); return pages.find (popOut ? "snapshot" : "editor", "fullState:", mark).has_value(); }, 60000));
        ASSERT_FALSE (seen.empty());
        // Before the page draws, the window's own background shows.
        const auto background = popOut ? SnapshotPopOutWindow::backgroundColour : TesselQuillonEditor::backgroundColour;
        EXPECT_TRUE (std::any_of (seen.begin(), seen.end(), [&] (juce::Colour c) {
            return std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                 + std::abs (c.getBlue() - background.getBlue()) <= 6; }));
        const auto white = std::find_if (seen.begin(), seen.end(), nearWhite);
        EXPECT_EQ (white, seen.end()) << "near-white " << (white != seen.end() ? white->toDisplayString (false) : "")
                                      << " at look " << (white - seen.begin()) << " of " << seen.size();
    }
    XCloseDisplay (display);
}

// A page's web process that ends (here killed, as a crash would end it) comes back with the
// engine's state, in the editor and in the pop-out, and the engine does not notice.
TEST_F (EditorPage, APageWhoseProcessEndsComesBackWithTheEnginesState)
{
    processor.core.setSeqLength (12);
    auto editor = openEditor();
    ASSERT_TRUE (pages.waitFor ("editor", "fullState:12"));
    editor->openSnapshotWindow();
    ASSERT_TRUE (pages.waitFor ("snapshot", "fullState:12"));

    const auto stateVersion = processor.core.stateVersion.load();
    for (auto [page, view] : { std::pair<std::string, WebBrowserComponent*> { "editor", &editor->getWebView() },
                               std::pair<std::string, WebBrowserComponent*> { "snapshot", &editor->getSnapshotWindow()->getWebView() } })
    {
        SCOPED_TRACE (page);
        const int webProcess = webProcessOf (*view);
        ASSERT_GT (webProcess, 0);
        const auto mark = pages.reports.size();
        ::kill (webProcess, SIGKILL);

        ASSERT_TRUE (pages.waitFor (page, "fullState:12", mark, 60000));
        ASSERT_TRUE (pages.waitOnPage (page, "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null", 60000));
        EXPECT_NE (webProcessOf (*view), webProcess);
        EXPECT_TRUE (view->isHelperRunning());
    }
    EXPECT_EQ (processor.core.stateVersion.load(), stateVersion);
    EXPECT_EQ (processor.core.seqLength, 12);

    // Both pages still drive the engine.
    pages.commands["editor"].push_back ("QuillBridge.send('setSeqLength', { len: 6 });");
    ASSERT_TRUE (pumpUntil ([&] { return processor.core.seqLength == 6; }));
    pages.commands["snapshot"].push_back ("QuillBridge.send('snapStore', { idx: 1 });");
    ASSERT_TRUE (pumpUntil ([&] { return processor.core.snapHas[1] == 1; }));
}

// The pages of the editor and the pop-out whose web processes end again and again (both killed
// every 3 s): three reloads come at once; after the fourth stop each window shows, on its own
// background, that its page stopped and when it comes back; when that wait is over both pages
// come back with the engine's state, live, and drive the engine. The engine's state version
// does not move.
TEST_F (EditorPage, PagesThatKeepStoppingSayWhenTheyComeBackAndDo)
{
    auto editor = openEditorAndPopOut();
    ASSERT_NE (editor, nullptr);
    auto& popOut = *editor->getSnapshotWindow();
    ASSERT_TRUE (pages.waitOnPage ("editor", seqLengthShown + " === '12'"));
    ASSERT_TRUE (pixelsChange (*editor, pageMs));
    const auto bothWindows = editor->getScreenBounds().getUnion (popOut.getScreenBounds());
    keepScreenshot (bothWindows, "recovery-before.png");

    const auto stateVersion = processor.core.stateVersion.load();
    WebBrowserComponent* views[] { &editor->getWebView(), &popOut.getWebView() };
    const int helpers[] { views[0]->getHelperProcessId(), views[1]->getHelperProcessId() };
    int hits[] { 0, 0 };
    double lastKill = 0.0, fourthKill = 0.0;
    size_t mark = 0;
    for (int kill = 1; kill <= 5; ++kill)
    {
        for (int v = 0; v < 2; ++v)
            if (const int webProcess = webProcessOf (*views[v]); webProcess > 0)
                hits[v] += ::kill (webProcess, SIGKILL) == 0 ? 1 : 0;
        lastKill = juce::Time::getMillisecondCounterHiRes();
        mark = pages.reports.size();
        if (kill == 5)
            break;

        if (kill == 4)
        {
            fourthKill = lastKill;
            ASSERT_TRUE (pumpUntil ([&] { return views[0]->getWaitingMessage().isNotEmpty() && views[1]->getWaitingMessage().isNotEmpty(); }, stopNoticedMs));
            for (auto* view : views)
                EXPECT_TRUE (view->getWaitingMessage().startsWith ("The page stopped. Trying again in ")) << view->getWaitingMessage();
            // Away from the message, the windows show their own backgrounds, not a page, once
            // they have repainted.
            std::string notYet = "not looked at";
            const auto showBackgrounds = [&] {
                notYet.clear();
                for (auto [window, background] : { std::pair<juce::Component*, juce::Colour> { editor.get(), TesselQuillonEditor::backgroundColour },
                                                   std::pair<juce::Component*, juce::Colour> { &popOut, SnapshotPopOutWindow::backgroundColour } })
                {
                    const auto shot = screenImage (*window);
                    for (auto [fx, fy] : { std::pair { 0.1f, 0.1f }, std::pair { 0.5f, 0.2f }, std::pair { 0.9f, 0.3f },
                                           std::pair { 0.1f, 0.8f }, std::pair { 0.5f, 0.8f }, std::pair { 0.9f, 0.9f } })
                    {
                        const auto seen = shot.getPixelAt ((int) (fx * (float) shot.getWidth()), (int) (fy * (float) shot.getHeight()));
                        if (seen.getARGB() != background.withAlpha (1.0f).getARGB())
                            notYet += (seen.toDisplayString (false) + " at " + juce::String (fx) + "," + juce::String (fy) + "; ").toStdString();
                    }
                }
                return notYet.empty();
            };
            EXPECT_TRUE (lookUntil (showBackgrounds, stopNoticedMs, 100)) << notYet;
            keepScreenshot (bothWindows, "recovery-stopped.png");
        }
        else
        {
            for (auto* view : views)
                EXPECT_TRUE (view->getWaitingMessage().isEmpty()) << "kill " << kill;
        }
        // Three seconds between kills is what is tested.
        pumpUntil ([] { return false; }, msLeftOf (lastKill, 3000));
    }
    EXPECT_GE (hits[0], 4);
    EXPECT_GE (hits[1], 4);

    // The windows try again when the wait they showed is over (the fifth stop came during it);
    // the pages then take as long to boot as the machine lets them.
    ASSERT_TRUE (pumpUntil ([&] { return views[0]->getWaitingMessage().isEmpty() && views[1]->getWaitingMessage().isEmpty(); },
                            msLeftOf (fourthKill, slowTryLatestMs)))
        << "still waiting " << (juce::Time::getMillisecondCounterHiRes() - fourthKill) / 1000.0 << " s after the fourth stop";
    const auto triedAt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_GE (triedAt - fourthKill, slowTryEarliestMs) << "tried again before the wait was over";
    ASSERT_TRUE (pages.waitFor ("editor", "fullState:12", mark));
    ASSERT_TRUE (pages.waitFor ("snapshot", "fullState:12", mark));
    EXPECT_TRUE (pixelsChange (*editor, pageMs));
    std::printf ("five kills 3 s apart: tried again %.1f s after the fourth, both pages back and the editor's moving %.1f s after that\n",
                 (triedAt - fourthKill) / 1000.0, (juce::Time::getMillisecondCounterHiRes() - triedAt) / 1000.0);
    for (int v = 0; v < 2; ++v)
    {
        EXPECT_TRUE (views[v]->getWaitingMessage().isEmpty());
        EXPECT_EQ (views[v]->getHelperProcessId(), helpers[v]);
    }
    EXPECT_EQ (processor.core.stateVersion.load(), stateVersion);

    // The editor's page shows the engine's sequence length again (the screen follows its paint).
    EXPECT_EQ (processor.core.seqLength, 12);
    ASSERT_TRUE (pages.waitOnPage ("editor", seqLengthShown + " === '12'"));
    ASSERT_TRUE (pages.waitOnPage ("snapshot", "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null"));
    pumpFor (2000);
    keepScreenshot (bothWindows, "recovery-back.png");

    // Both pages still drive the engine; the pop-out's page redraws its stored slot.
    pages.commands["editor"].push_back ("QuillBridge.send('setSeqLength', { len: 6 });");
    ASSERT_TRUE (pumpUntil ([&] { return processor.core.seqLength == 6; }));
    const auto popOutBefore = screenImage (popOut);
    pages.commands["snapshot"].push_back ("QuillBridge.send('snapStore', { idx: 2 });");
    ASSERT_TRUE (pumpUntil ([&] { return processor.core.snapHas[2] == 1; }));
    EXPECT_TRUE (pumpUntil ([&] { return differingPixels (popOutBefore, screenImage (popOut)) > 100; }, pageMs));
}

// A helper killed under the editor, then one under the pop-out: each is reaped (no zombie
// child) and its window, without a wait, takes the spare helper the pool keeps ready and loads
// its page again, with the engine's state and live. The engine's state version does
// not move, and both pages drive the engine afterwards.
TEST_F (EditorPage, AKilledHelperIsReapedAndItsWindowComesBackOnTheSpare)
{
    auto editor = openEditorAndPopOut();
    ASSERT_NE (editor, nullptr);
    auto& popOut = *editor->getSnapshotWindow();
    const auto stateVersion = processor.core.stateVersion.load();

    for (auto [page, window, view] : { std::tuple<std::string, juce::Component*, WebBrowserComponent*> { "editor", editor.get(), &editor->getWebView() },
                                       std::tuple<std::string, juce::Component*, WebBrowserComponent*> { "snapshot", &popOut, &popOut.getWebView() } })
    {
        SCOPED_TRACE (page);
        ASSERT_TRUE (pumpUntil ([] { return TesselPlatform::HelperPool::getSpareProcessId() != 0; }, pageMs));
        const auto spare = TesselPlatform::HelperPool::getSpareProcessId();
        ASSERT_TRUE (pumpUntil ([&] { return webProcessOf (*view) > 0; }, pageMs));
        const auto helper = view->getHelperProcessId();

        const auto mark = pages.reports.size();
        const auto killed = juce::Time::getMillisecondCounterHiRes();
        ::kill (helper, SIGKILL);

        bool waited = false;
        ASSERT_TRUE (pumpUntil ([&] {
            waited = waited || view->getWaitingMessage().isNotEmpty();
            return pages.find (page, "fullState:12", mark).has_value();
        }, pageMs));
        EXPECT_FALSE (waited) << "the window waited to try again";
        EXPECT_EQ (view->getHelperProcessId(), spare);
        EXPECT_TRUE (view->getWaitingMessage().isEmpty());
        if (page == "editor")
        {
            EXPECT_TRUE (pixelsChange (*window, pageMs));
        }
        else
        {
            // The snapshot view holds still; it redraws what its own page stores.
            ASSERT_TRUE (pages.waitOnPage (page, "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null", pageMs));
            EXPECT_EQ (processor.core.stateVersion.load(), stateVersion);
            const auto before = screenImage (*window);
            pages.commands[page].push_back ("QuillBridge.send('snapStore', { idx: 3 });");
            ASSERT_TRUE (pumpUntil ([&] { return processor.core.snapHas[3] == 1; }, pageMs));
            EXPECT_TRUE (pumpUntil ([&] { return differingPixels (before, screenImage (*window)) > 100; }, pageMs));
        }
        std::printf ("%s: killed helper, the page back and live %.1f s later\n", page.c_str(),
                     (juce::Time::getMillisecondCounterHiRes() - killed) / 1000.0);
        EXPECT_TRUE (pumpUntil ([] { return zombieChildren().empty(); }, 5000)) << zombieChildren().size() << " zombies";
        EXPECT_FALSE (juce::File ("/proc/" + juce::String (helper)).exists());
    }

    // The editor's page drives the engine too.
    pages.commands["editor"].push_back ("QuillBridge.send('setSeqLength', { len: 6 });");
    ASSERT_TRUE (pumpUntil ([&] { return processor.core.seqLength == 6; }));
}

// A page that asks for the state over and over while a large one is on its way gets that one:
// the program does not queue a copy per request.
TEST_F (EditorPage, AFloodOfStateRequestsLeavesOneAnswerOnItsWay)
{
    const auto pad = std::string ((size_t) CoreLimits::maxUiBlobBytes - 64, 'x');
    processor.core.setUiBlob ("{\"v\":1,\"slots\":[null,null,null,null],\"pad\":\"" + pad + "\"}");
    processor.core.setSeqLength (11);
    auto editor = openEditor();
    ASSERT_TRUE (pages.waitOnPage ("editor", "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null", 60000));
    ASSERT_TRUE (pages.waitFor ("editor", "fullState:11"));
    pumpFor (500);

    const auto residentBefore = residentKilobytes();
    long residentMost = residentBefore;
    const auto mark = pages.reports.size();
    pages.commands["editor"].push_back ("for (var i = 0; i < 200; ++i) QuillBridge.send('requestFullState', {});"
                                        "setTimeout(function () { QuillBridge.send('setSeqLength', { len: 3 }); }, 0);");
    // The page sends its change after the flood: once the engine has it, every request has arrived.
    ASSERT_TRUE (pumpUntil ([&] { residentMost = std::max (residentMost, residentKilobytes()); return processor.core.seqLength == 3; }, 60000));
    // Once the answer on its way has arrived, a new request gets a new answer, with the change;
    // the page asks again now and then, since its request may come while that answer is still out.
    auto lastAsked = 0.0;
    ASSERT_TRUE (pumpUntil ([&] {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now - lastAsked > 1000.0)
        {
            pages.commands["editor"].push_back ("QuillBridge.send('requestFullState', {});");
            lastAsked = now;
        }
        return pages.find ("editor", "fullState:3", mark).has_value();
    }, 60000));

    size_t answers = 0;
    for (size_t i = mark; i < pages.reports.size(); ++i)
        answers += pages.reports[i].page == "editor" && pages.reports[i].what.rfind ("fullState:", 0) == 0;
    EXPECT_LT (answers, 50u) << "requests answered one by one";
    // Two hundred queued answers would hold 200 MiB and more.
    EXPECT_LT (residentMost - residentBefore, 60L * 1024) << "KiB more while answering";
}

// A snapshot taken as the musician takes one: the camera on the main page opens the pop-out,
// the pop-out's page stores into its first slot, the main page learns of it from the engine's
// next state, and the window's title-bar close returns the main page to closed.
TEST_F (EditorPage, TheCameraOpensThePopOutWhoseStoreReachesTheMainPageAndItsTitleBarClosesIt)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto editor = openEditor();
    // The main page's record of the window: the SNAPSHOT SEQUENCER button's run label, and the
    // rail's algorithm card, which gives way to the snapshot sequencer while the window is open.
    const std::string seqLabel = "document.querySelector('button[data-snap-seq-button]').getAttribute('data-label')";
    const std::string algoCardShown = "document.querySelector('[data-global-rail] [data-algo-info]') !== null";
    ASSERT_TRUE (pages.waitOnPage ("editor", "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null && "
                                                 + seqLabel + " === 'OPEN' && " + algoCardShown));

    ASSERT_TRUE (pages.click ("editor", R"(.snap-cam-wrap[role="button"][data-info-id="snap_shot"])"));
    ASSERT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() != nullptr; }));
    ASSERT_TRUE (pages.waitOnPage ("editor", seqLabel + " === 'IDLE' && !(" + algoCardShown + ")"));

    ASSERT_TRUE (pages.waitOnPage ("snapshot", "document.querySelector('[data-quill-scan][data-ready=\"1\"] "
                                               "[data-slot=\"0\"][data-filled=\"0\"]') !== null"));
    EXPECT_EQ (processor.core.snapHas[0], 0);
    ASSERT_TRUE (pages.click ("snapshot", R"([data-slot="0"])"));
    ASSERT_TRUE (pumpUntil ([&] { return processor.core.snapHas[0] == 1; }));
    ASSERT_TRUE (pages.waitOnPage ("editor", "window.QuillState.snapHas[0] === 1"));

    const auto mark = pages.reports.size();
    closeAsTheWindowManagerWould (editor->getSnapshotWindow()->getWindowHandle());
    ASSERT_TRUE (pumpUntil ([&] { return editor->getSnapshotWindow() == nullptr; }));
    ASSERT_TRUE (pages.waitFor ("editor", "snapshotWindowClosed", mark));
    // Closed again; IDLE now stands for the stored snapshot, not for an open window.
    ASSERT_TRUE (pages.waitOnPage ("editor", algoCardShown + " && " + seqLabel + " === 'IDLE'"));
    std::printf ("camera to stored snapshot and closed window: %.0f ms from opening the editor\n",
                 juce::Time::getMillisecondCounterHiRes() - start);
}

TEST_F (EditorPage, OpeningAndClosingManyTimesLeavesNothingBehind)
{
    juce::Random random (7);
    for (int i = 0; i < 20; ++i)
    {
        auto editor = openEditor();
        pumpFor (random.nextInt (60));
        if (i % 5 == 4)
            editor->postOpenSnapshotWindow();
        pumpFor (random.nextInt (30));
    }
    EXPECT_TRUE (pumpUntil ([] { return runningHelpers() == 0; }, pageMs)) << runningHelpers() << " helpers left";

    // The last one still works, on the helper the pool kept ready for it, also when the host
    // first made editors and deleted them without a window, as Ardour does to ask whether
    // there is one: those take no helper, so the spare is still there for the window.
    ASSERT_TRUE (pumpUntil ([] { return TesselPlatform::HelperPool::getSpareProcessId() != 0; }, pageMs));
    const auto spare = TesselPlatform::HelperPool::getSpareProcessId();
    for (int i = 0; i < 2; ++i)
    {
        TesselQuillonEditor asked (processor, PageConnection::TestHooks { nullptr, pages.provider() });
        EXPECT_FALSE (asked.getWebView().isHelperRunning());
    }
    EXPECT_EQ (TesselPlatform::HelperPool::getSpareProcessId(), spare);
    const auto mark = pages.reports.size();
    processor.core.setSeqLength (9);
    auto editor = openEditor();
    EXPECT_TRUE (pages.waitFor ("editor", "fullState:9", mark));
    EXPECT_EQ (editor->getWebView().getHelperProcessId(), spare);
}

// Figures for the notes: editor construction to the first "fullState" applied on its page,
// the same for the pop-out, and the cost of one timer tick.
TEST_F (EditorPage, Figures)
{
    processor.core.setSeqLength (12);
    std::vector<double> editorMs, popOutMs, editorPageMs, popOutPageMs;
    constexpr int openings = 4;
    for (int i = 0; i < openings; ++i)
    {
        auto mark = pages.reports.size();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto editor = openEditor();
        ASSERT_TRUE (pages.waitFor ("editor", "fullState:", mark));
        editorMs.push_back (pages.find ("editor", "fullState:", mark)->ms - start);
        editorPageMs.push_back (pages.find ("editor", "fullState:", mark)->ms - pages.pageRequests.back().ms);

        mark = pages.reports.size();
        const auto popOutStart = juce::Time::getMillisecondCounterHiRes();
        editor->openSnapshotWindow();
        ASSERT_TRUE (pages.waitFor ("snapshot", "fullState:", mark));
        popOutMs.push_back (pages.find ("snapshot", "fullState:", mark)->ms - popOutStart);
        popOutPageMs.push_back (pages.find ("snapshot", "fullState:", mark)->ms - pages.pageRequests.back().ms);

        if (i == openings - 1)
        {
            // Tick cost: nothing changed, and with a state document to build and send to both pages.
            constexpr int ticks = 2000;
            auto t0 = juce::Time::getMillisecondCounterHiRes();
            for (int t = 0; t < ticks; ++t)
                editor->timerCallback();
            const auto idleUs = (juce::Time::getMillisecondCounterHiRes() - t0) * 1000.0 / ticks;

            double fullStateUs = 0.0;
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            for (int t = 0; t < 20; ++t)
            {
                processor.setStateInformation (saved.getData(), (int) saved.getSize());   // a new state version
                t0 = juce::Time::getMillisecondCounterHiRes();
                editor->timerCallback();
                fullStateUs += (juce::Time::getMillisecondCounterHiRes() - t0) * 1000.0 / 20;
                pumpFor (5);
            }
            std::printf ("timer tick: %.2f us idle, %.0f us with a fullState to build and send to both pages\n", idleUs, fullStateUs);
        }
    }

    // The median of the reopenings (all but the first).
    auto median = [] (std::vector<double> v) { std::sort (v.begin() + 1, v.end()); return v[1 + (v.size() - 1) / 2]; };
    std::printf ("construction to fullState applied: editor first %.0f ms, reopened median %.0f ms; pop-out first %.0f ms, reopened median %.0f ms\n",
                 editorMs[0], median (editorMs), popOutMs[0], median (popOutMs));
    std::printf ("of which from the page's request to fullState applied: editor median %.0f ms, pop-out median %.0f ms\n",
                 median (editorPageMs), median (popOutPageMs));
    std::printf ("all editor openings (ms):");
    for (auto ms : editorMs) std::printf (" %.0f", ms);
    std::printf ("\nall pop-out openings (ms):");
    for (auto ms : popOutMs) std::printf (" %.0f", ms);
    std::printf ("\n");
}
} // namespace

// The editor with the real web view and the real page: the page boots, asks for the state
// and applies it, changes the core through its own bridge, opens and closes the pop-out
// (also through the camera, a slot's store and the title-bar close), and editors opened and
// closed in quick succession leave nothing behind. A test-only script, served into the page
// by a test resource provider, reports what the page received by asking for addresses under
// "__e2e/", and runs the commands the test queues.

#include "EditorTestSupport.h"
#include "CoreLimits.h"
#include "SnapshotPopOutWindow.h"
#include "TesselQuillonProcessor.h"
#include "platform/HelperPool.h"
#include "platform/HelperProcess.h"
#include "platform/tests/ScreenAndProcessProbes.h"
#include "webui/ResourceProvider.h"

#include <algorithm>
#include <deque>
#include <map>
#include <tuple>
#include <signal.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace EditorTests;
using TesselPlatform::WebBrowserComponent;

namespace
{
constexpr const char* testScript = R"JS(<script>
(function () {
  try { localStorage.setItem("corvane.quickstart.dismissed", "1"); } catch (e) {}
  var page = location.search.indexOf("view=snapshot") >= 0 ? "snapshot" : "editor";
  var n = 0;
  function load (path) {
    var s = document.createElement("script");
    s.src = path + "&n=" + (n++);
    s.onload = s.onerror = function () { s.remove(); };
    (document.head || document.documentElement).appendChild(s);
  }
  window.__e2eReport = function (what) { load("__e2e/report?page=" + page + "&what=" + encodeURIComponent(what)); };
  window.addEventListener("quillFullState", function (e) {
    var seqLength = e.detail && e.detail.seqLength;
    requestAnimationFrame(function () { window.__e2eReport("fullState:" + seqLength); });
  });
  window.addEventListener("quillPattern", function (e) {
    var cells = e.detail ? e.detail.length : -1;
    requestAnimationFrame(function () { window.__e2eReport("pattern:" + cells); });
  });
  var padsShown = setInterval(function () {
    var pads = document.querySelectorAll("svg[data-cluster] rect[data-step]").length;
    if (pads > 0) { clearInterval(padsShown); window.__e2eReport("pads:" + pads); }
  }, 20);
  window.addEventListener("quillSnapshotWindowClosed", function () { window.__e2eReport("snapshotWindowClosed"); });
  // Reports `tag` once the condition holds, asking again every 20 ms.
  window.__e2eWhen = function (tag, condition) {
    (function poll () {
      var met = false;
      try { met = !!condition(); } catch (e) {}
      if (met) window.__e2eReport(tag); else setTimeout(poll, 20);
    })();
  };
  // Clicks the element as soon as the page shows it, then reports `tag`.
  window.__e2eClick = function (tag, selector) {
    window.__e2eWhen(tag, function () {
      var element = document.querySelector(selector);
      if (element) element.click();
      return !!element;
    });
  };
  setInterval(function () { load("__e2e/command?page=" + page); }, 25);
})();
</script>)JS";

// A page boots in seconds, but in many more on a small, loaded machine: every wait for
// something a page does allows for that.
constexpr int pageMs = 60000;

// Serves the page with the test script in its head, records reports, hands out commands.
struct TestPages
{
    struct Report
    {
        std::string page, what;
        double ms;
    };
    std::vector<Report> reports;
    std::map<std::string, std::deque<std::string>> commands;
    std::vector<double> pageRequests;   // when each page document was asked for

    WebBrowserComponent::ResourceProvider provider()
    {
        return [this] (const juce::String& address) -> std::optional<WebBrowserComponent::Resource>
        {
            const auto path = address.fromFirstOccurrenceOf (WebBrowserComponent::getResourceProviderRoot(), false, false);
            if (path.startsWith ("index.html"))
                pageRequests.push_back (juce::Time::getMillisecondCounterHiRes());
            if (path.startsWith ("__e2e/"))
                return answer (path);

            auto resource = TesselWebUI::getResource (address);
            if (resource && resource->mimeType == "text/html")
            {
                auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (resource->data.data()), (int) resource->data.size());
                text = text.replaceFirstOccurrenceOf ("<head>", juce::String ("<head>") + testScript);
                const auto* bytes = reinterpret_cast<const std::byte*> (text.toRawUTF8());
                resource->data.assign (bytes, bytes + text.getNumBytesAsUTF8());
            }
            return resource;
        };
    }

    static std::string queryValue (const juce::String& path, const char* key)
    {
        const auto query = path.fromFirstOccurrenceOf ("?", false, false);
        for (const auto& part : juce::StringArray::fromTokens (query, "&", ""))
            if (part.upToFirstOccurrenceOf ("=", false, false) == key)
                return juce::URL::removeEscapeChars (part.fromFirstOccurrenceOf ("=", false, false)).toStdString();
        return {};
    }

    WebBrowserComponent::Resource answer (const juce::String& path)
    {
        std::string script;
        const auto page = queryValue (path, "page");
        if (path.startsWith ("__e2e/report"))
            reports.push_back ({ page, queryValue (path, "what"), juce::Time::getMillisecondCounterHiRes() });
        else if (auto& queue = commands[page]; ! queue.empty())
        {
            script = queue.front();
            queue.pop_front();
        }
        const auto* bytes = reinterpret_cast<const std::byte*> (script.data());
        return { std::vector<std::byte> (bytes, bytes + script.size()), "text/javascript" };
    }

    // The time of the first report from the page since `fromIndex` that starts with `prefix`.
    std::optional<Report> find (const std::string& page, const std::string& prefix, size_t fromIndex = 0) const
    {
        for (size_t i = fromIndex; i < reports.size(); ++i)
            if (reports[i].page == page && reports[i].what.rfind (prefix, 0) == 0)
                return reports[i];
        return std::nullopt;
    }

    bool waitFor (const std::string& page, const std::string& prefix, size_t fromIndex = 0, int timeoutMs = pageMs)
    {
        return pumpUntil ([&] { return find (page, prefix, fromIndex).has_value(); }, timeoutMs);
    }

    // Waits until the JavaScript expression holds on the page.
    bool waitOnPage (const std::string& page, const std::string& condition, int timeoutMs = pageMs)
    {
        return runAndWait (page, "__e2eWhen(TAG, function () { return " + condition + "; });", timeoutMs);
    }

    // Sends a page event through the page's own bridge once the page has booted (shows its
    // view ready). The caller waits for what the event does: the page that sent it may be
    // gone before it could report back.
    void send (const std::string& page, const std::string& event, const std::string& payload = "{}")
    {
        queue (page, "__e2eWhen(TAG, function () {"
                     " if (!window.QuillBridge || !document.querySelector('[data-quill-scan][data-ready=\"1\"]')) return false;"
                     " QuillBridge.send('" + event + "', " + payload + "); return true; });");
    }

    // Clicks the element the selector (written with double quotes only) finds on the page, once it is there.
    bool click (const std::string& page, const std::string& selector)
    {
        return runAndWait (page, "__e2eClick(TAG, '" + selector + "');");
    }

private:
    int checks = 0;

    // Queues the script with TAG standing for a fresh tag, which it returns.
    std::string queue (const std::string& page, const std::string& script)
    {
        const auto tag = "done#" + std::to_string (++checks) + "#";
        commands[page].push_back (juce::String (script).replace ("TAG", "'" + tag + "'").toStdString());
        return tag;
    }

    // Queues the script and waits for the page to report its tag.
    bool runAndWait (const std::string& page, const std::string& script, int timeoutMs = pageMs)
    {
        return waitFor (page, queue (page, script), 0, timeoutMs);
    }
};

// The helper processes this process started that are still running.
// Helpers this process runs for its windows; the one spare the pool keeps for the next window
// does not count.
int runningHelpers()
{
    int count = 0;
    const auto self = juce::String (getpid());
    const auto spare = juce::String (TesselPlatform::HelperPool::getSpareProcessId());
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto status = entry.getFile().getChildFile ("status").loadFileAsString();
        const auto name = status.fromFirstOccurrenceOf ("Name:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        const auto parent = status.fromFirstOccurrenceOf ("PPid:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        const auto state = status.fromFirstOccurrenceOf ("State:", false, false).trim();
        if (parent == self && juce::String (TesselPlatform::HelperProcess::executableName).startsWith (name) && ! state.startsWith ("Z")
            && entry.getFile().getFileName() != spare)
            ++count;
    }
    return count;
}

// This process and every process below it, with their names ("WebKitWebProces" for a page's).
std::vector<std::pair<int, juce::String>> descendants (int root)
{
    std::vector<std::pair<int, juce::String>> all, found;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto status = entry.getFile().getChildFile ("status").loadFileAsString();
        const auto field = [&] (const char* key) { return status.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf ("\n", false, false).trim(); };
        if (entry.getFile().getFileName().getIntValue() > 0 && ! field ("State:").startsWith ("Z"))
            all.emplace_back (field ("PPid:").getIntValue(), field ("Name:") + "|" + entry.getFile().getFileName());
    }
    std::vector<int> parents { root };
    for (size_t i = 0; i < parents.size(); ++i)
        for (auto& [parent, nameAndPid] : all)
            if (parent == parents[i])
            {
                const int pid = nameAndPid.fromLastOccurrenceOf ("|", false, false).getIntValue();
                parents.push_back (pid);
                found.emplace_back (pid, nameAndPid.upToLastOccurrenceOf ("|", false, false));
            }
    return found;
}

// The web process that renders a web view's page, or 0.
int webProcessOf (WebBrowserComponent& view)
{
    for (auto& [pid, name] : descendants (view.getHelperProcessId()))
        if (name.startsWith ("WebKitWebProces"))
            return pid;
    return 0;
}

using ScreenAndProcessProbes::screenImage;
using ScreenAndProcessProbes::zombieChildren;

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); y += 2)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); x += 2)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// Runs the message loop until the window's pixels on the screen differ from what they were
// when this was called, in more than a few places.
bool pixelsChange (juce::Component& window, int timeoutMs)
{
    const auto before = screenImage (window);
    auto nextLook = juce::Time::getMillisecondCounterHiRes() + 200.0;
    return pumpUntil ([&] {
        if (juce::Time::getMillisecondCounterHiRes() < nextLook)
            return false;
        nextLook = juce::Time::getMillisecondCounterHiRes() + 200.0;
        return differingPixels (before, screenImage (window)) > 100;
    }, timeoutMs);
}

// Keeps what the screen shows of the windows when TESSEL_SCREENSHOT_DIR names a folder.
void keepScreenshot (juce::Rectangle<int> area, const char* name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("TESSEL_SCREENSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    const auto file = juce::File (folder).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (screenImage (area), out);
}

// The sequence length the editor's page shows.
const std::string seqLengthShown = "document.querySelector('[data-info-id=\"seq_len\"] [data-value]').textContent";

// The pages are brought back within this long of the stop that the test waits out.
constexpr int recoveryMs = 20000;

int msLeftOf (double startMs, int budgetMs)
{
    return std::max (1, budgetMs - (int) (juce::Time::getMillisecondCounterHiRes() - startMs));
}

long residentKilobytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("VmRSS:", false, false).trim().getLargeIntValue();
}

class EditorPage : public ::testing::Test
{
protected:
    WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile dataHome { "xdg" };
    TesselQuillonProcessor processor;
    TestPages pages;

    void SetUp() override
    {
        dataHome.getFile().getChildFile ("data").createDirectory();
        dataHome.getFile().getChildFile ("cache").createDirectory();
        setenv ("XDG_DATA_HOME", dataHome.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CACHE_HOME", dataHome.getFile().getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
        TesselPlatform::HelperProcess::setExecutableOverride (juce::File (TESSEL_WEBVIEW_HELPER));
    }

    void TearDown() override
    {
        TesselPlatform::HelperProcess::setExecutableOverride ({});
        pumpUntil ([] { return runningHelpers() == 0; }, pageMs);
        dataHome.getFile().deleteRecursively();
    }

    std::unique_ptr<TesselQuillonEditor> openEditor()
    {
        auto editor = std::make_unique<TesselQuillonEditor> (processor, TesselQuillonEditor::TestHooks { nullptr, pages.provider() });
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        return editor;
    }

    // The editor and its pop-out side by side, both pages showing the engine's state with a
    // sequence length of 12; nothing when a page does not get there.
    std::unique_ptr<TesselQuillonEditor> openEditorAndPopOut()
    {
        processor.core.setSeqLength (12);
        auto editor = openEditor();
        if (! pages.waitFor ("editor", "fullState:12"))
            return {};
        editor->openSnapshotWindow();
        editor->getSnapshotWindow()->setTopLeftPosition (1300, 0);
        if (! pages.waitFor ("snapshot", "fullState:12"))
            return {};
        return editor;
    }
};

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
// background, that its page stopped and when it comes back; then both pages come back with the
// engine's state, live, and drive the engine. The engine's state version does not move.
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
    double lastKill = 0.0;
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
            ASSERT_TRUE (pumpUntil ([&] { return views[0]->getWaitingMessage().isNotEmpty() && views[1]->getWaitingMessage().isNotEmpty(); }, 2500));
            for (auto* view : views)
                EXPECT_TRUE (view->getWaitingMessage().startsWith ("The page stopped. Trying again in ")) << view->getWaitingMessage();
            pumpFor (300);
            keepScreenshot (bothWindows, "recovery-stopped.png");
            // Away from the message, the windows show their own backgrounds, not a page.
            for (auto [window, background] : { std::pair<juce::Component*, juce::Colour> { editor.get(), TesselQuillonEditor::backgroundColour },
                                               std::pair<juce::Component*, juce::Colour> { &popOut, SnapshotPopOutWindow::backgroundColour } })
            {
                const auto shot = screenImage (*window);
                for (auto [fx, fy] : { std::pair { 0.1f, 0.1f }, std::pair { 0.5f, 0.2f }, std::pair { 0.9f, 0.3f },
                                       std::pair { 0.1f, 0.8f }, std::pair { 0.5f, 0.8f }, std::pair { 0.9f, 0.9f } })
                {
                    const auto seen = shot.getPixelAt ((int) (fx * (float) shot.getWidth()), (int) (fy * (float) shot.getHeight()));
                    EXPECT_EQ (seen.getARGB(), background.withAlpha (1.0f).getARGB()) << seen.toDisplayString (false) << " at " << fx << "," << fy;
                }
            }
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

    ASSERT_TRUE (pages.waitFor ("editor", "fullState:12", mark, msLeftOf (lastKill, recoveryMs)));
    ASSERT_TRUE (pages.waitFor ("snapshot", "fullState:12", mark, msLeftOf (lastKill, recoveryMs)));
    EXPECT_TRUE (pixelsChange (*editor, msLeftOf (lastKill, recoveryMs)));
    std::printf ("five kills 3 s apart: both pages back, the editor's moving, %.1f s after the last\n",
                 (juce::Time::getMillisecondCounterHiRes() - lastKill) / 1000.0);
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
// child) and its window takes the spare helper the pool keeps ready and loads its page again,
// with the engine's state and live, within 20 s. The engine's state version does not move, and
// both pages drive the engine afterwards.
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

        ASSERT_TRUE (pages.waitFor (page, "fullState:12", mark, recoveryMs));
        EXPECT_EQ (view->getHelperProcessId(), spare);
        EXPECT_TRUE (view->getWaitingMessage().isEmpty());
        if (page == "editor")
        {
            EXPECT_TRUE (pixelsChange (*window, msLeftOf (killed, recoveryMs)));
        }
        else
        {
            // The snapshot view holds still; it redraws what its own page stores.
            ASSERT_TRUE (pages.waitOnPage (page, "document.querySelector('[data-quill-scan][data-ready=\"1\"]') !== null", msLeftOf (killed, recoveryMs)));
            EXPECT_EQ (processor.core.stateVersion.load(), stateVersion);
            const auto before = screenImage (*window);
            pages.commands[page].push_back ("QuillBridge.send('snapStore', { idx: 3 });");
            ASSERT_TRUE (pumpUntil ([&] { return processor.core.snapHas[3] == 1; }, msLeftOf (killed, recoveryMs)));
            EXPECT_TRUE (pumpUntil ([&] { return differingPixels (before, screenImage (*window)) > 100; }, msLeftOf (killed, recoveryMs)));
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
        TesselQuillonEditor asked (processor, TesselQuillonEditor::TestHooks { nullptr, pages.provider() });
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
        editorPageMs.push_back (pages.find ("editor", "fullState:", mark)->ms - pages.pageRequests.back());

        mark = pages.reports.size();
        const auto popOutStart = juce::Time::getMillisecondCounterHiRes();
        editor->openSnapshotWindow();
        ASSERT_TRUE (pages.waitFor ("snapshot", "fullState:", mark));
        popOutMs.push_back (pages.find ("snapshot", "fullState:", mark)->ms - popOutStart);
        popOutPageMs.push_back (pages.find ("snapshot", "fullState:", mark)->ms - pages.pageRequests.back());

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

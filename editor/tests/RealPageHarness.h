#pragma once
// The editor with the real web view and the real page, for the tests that open it. A test-only
// script, served into the page by a test resource provider, reports what the page received by
// asking for addresses under "__e2e/", and runs the commands the test queues.

#include "EditorTestSupport.h"
#include "SnapshotPopOutWindow.h"
#include "TesselQuillonProcessor.h"
#include "platform/HelperPool.h"
#include "platform/HelperProcess.h"
#include "platform/tests/RecoveryTimes.h"
#include "platform/tests/ScreenAndProcessProbes.h"
#include "webui/ResourceProvider.h"

#include <algorithm>
#include <deque>
#include <map>
#include <functional>
#include <optional>
#include <unistd.h>

namespace EditorTests
{
using TesselPlatform::WebBrowserComponent;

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
  // The snapshot view draws no pads, so only the editor's page looks for them.
  var padsShown = page !== "editor" ? null : setInterval(function () {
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
  // Asks for commands every 25 ms; __e2eQuiet (ms) stops asking for a while, so that what the
  // page itself costs can be measured.
  var asking = null;
  function ask () { asking = setInterval(function () { load("__e2e/command?page=" + page); }, 25); }
  window.__e2eQuiet = function (ms) { clearInterval(asking); setTimeout(ask, ms); };
  ask();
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
    struct PageRequest
    {
        std::string page;
        double ms;
    };
    std::vector<PageRequest> pageRequests;   // each page document asked for, and when
    // When each page's test script last asked for anything (every 25 ms while it runs), to say
    // where a page stands when a wait for it fails.
    std::map<std::string, double> lastHeardFrom;

    WebBrowserComponent::ResourceProvider provider()
    {
        return [this] (const juce::String& address) -> std::optional<WebBrowserComponent::Resource>
        {
            const auto path = address.fromFirstOccurrenceOf (WebBrowserComponent::getResourceProviderRoot(), false, false);
            if (path.startsWith ("index.html"))
                pageRequests.push_back ({ path.contains ("view=snapshot") ? "snapshot" : "editor", juce::Time::getMillisecondCounterHiRes() });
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
        lastHeardFrom[page] = juce::Time::getMillisecondCounterHiRes();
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
        if (pumpUntil ([&] { return find (page, prefix, fromIndex).has_value(); }, timeoutMs))
            return true;
        std::printf ("no \"%s\" from the %s page within %.1f s: %s\n", prefix.c_str(), page.c_str(), timeoutMs / 1000.0,
                     whereIs (page).c_str());
        return false;
    }

    // Whether the page's document was served, whether its script still runs, what it last said.
    std::string whereIs (const std::string& page) const
    {
        const auto served = std::count_if (pageRequests.begin(), pageRequests.end(), [&] (auto& request) { return request.page == page; });
        std::string text = "its document served " + std::to_string (served) + " times";
        if (const auto heard = lastHeardFrom.find (page); heard != lastHeardFrom.end())
            text += ", its script last heard from " + std::to_string ((int) (juce::Time::getMillisecondCounterHiRes() - heard->second)) + " ms ago";
        else
            text += ", its script never heard from";
        for (auto report = reports.rbegin(); report != reports.rend(); ++report)
            if (report->page == page)
                return text + ", its last report \"" + report->what + "\"";
        return text + ", no report yet";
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
inline int runningHelpers()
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

// The web process that renders a web view's page, or 0.
inline int webProcessOf (WebBrowserComponent& view)
{
    const auto found = ScreenAndProcessProbes::webProcessesBelow (view.getHelperProcessId());
    return found.empty() ? 0 : found.front();
}

using ScreenAndProcessProbes::screenImage;

inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); y += 2)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); x += 2)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// Runs the message loop until a condition that is costly to look at (a screenshot) holds,
// looking every `everyMs` rather than between every two messages.
inline bool lookUntil (const std::function<bool()>& condition, int timeoutMs, int everyMs = 200)
{
    auto nextLook = juce::Time::getMillisecondCounterHiRes() + everyMs;
    return pumpUntil ([&] {
        if (juce::Time::getMillisecondCounterHiRes() < nextLook)
            return false;
        nextLook = juce::Time::getMillisecondCounterHiRes() + everyMs;
        return condition();
    }, timeoutMs);
}

// Runs the message loop until the window's pixels on the screen differ from what they were
// when this was called, in more than a few places.
inline bool pixelsChange (juce::Component& window, int timeoutMs)
{
    const auto before = screenImage (window);
    return lookUntil ([&] { return differingPixels (before, screenImage (window)) > 100; }, timeoutMs);
}

// Keeps what the screen shows of the windows when TESSEL_SCREENSHOT_DIR names a folder.
inline void keepScreenshot (juce::Rectangle<int> area, const char* name)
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
inline const std::string seqLengthShown = "document.querySelector('[data-info-id=\"seq_len\"] [data-value]').textContent";

// What this process and each process below it used of one core (%) over `ms`, with the message
// loop running and `tick` called between messages. The loop blocks for each next message (the
// editor's timer posts one every 60 ms) rather than polling, so that it costs nothing itself.
struct CpuShare
{
    ScreenAndProcessProbes::Process process;
    double percent;
};

inline std::vector<CpuShare> cpuShares (int ms, const std::function<void()>& tick = {})
{
    using namespace ScreenAndProcessProbes;
    std::vector<std::pair<Process, double>> before;
    for (auto& process : thisProgram())
        before.emplace_back (process, cpuSeconds (process.pid));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < ms)
    {
        if (tick)
            tick();
        juce::dispatchNextMessageOnSystemQueue (false);
    }
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    std::vector<CpuShare> shares;
    for (auto& [process, used] : before)
        shares.push_back ({ process, std::max (0.0, cpuSeconds (process.pid) - used) / seconds * 100.0 });   // 0 once gone
    return shares;
}

inline double totalPercent (const std::vector<CpuShare>& shares)
{
    double total = 0.0;
    for (auto& share : shares)
        total += share.percent;
    return total;
}

// A playhead on every step at 120 BPM, as a rolling transport moves it: a step is a sixteenth
// (125 ms), the four clusters of eight steps in turn. The transport plays while this lives; call
// it between messages (cpuShares' tick, given as std::ref: a copy would stop the transport when
// it goes).
class MovingPlayheads
{
public:
    explicit MovingPlayheads (SequencerCore& coreIn) : core (coreIn) { core.playing = true; }

    ~MovingPlayheads()
    {
        core.playing = false;
        core.playheadCluster = -1;
        core.playheadStep = -1;
    }

    void operator()() const
    {
        const auto step = (int) ((juce::Time::getMillisecondCounterHiRes() - start) / 125.0) % 32;
        core.playheadCluster = step / 8;
        core.playheadStep = step % 8;
    }

private:
    SequencerCore& core;
    const double start = juce::Time::getMillisecondCounterHiRes();

    JUCE_DECLARE_NON_COPYABLE (MovingPlayheads)
};

// The share of a grid of pixels that look alike in two pictures of one window: a window that
// shows its page again looks mostly as it did, but for what animates and what changed.
inline double likeness (const juce::Image& a, const juce::Image& b)
{
    int alike = 0, all = 0;
    for (int y = 2; y < std::min (a.getHeight(), b.getHeight()); y += 8)
        for (int x = 2; x < std::min (a.getWidth(), b.getWidth()); x += 8, ++all)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            alike += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) <= 24;
        }
    return all > 0 ? (double) alike / all : 0.0;
}

// Shows a hidden window again through `show` and returns the milliseconds from the window being
// viewable (stored in `viewableAt`, when given) to its page being on the screen again: the
// window looking mostly as in `before`, taken while it showed, but for what animates and what
// changed meanwhile. -1 when it does not come back.
inline double shownAgain (juce::Component& window, const juce::Image& before, const std::function<void()>& show,
                          double* viewableAt = nullptr)
{
    show();
    auto* handle = window.getWindowHandle();
    if (! pumpUntil ([&] { return isViewable (handle); }, 20000))
        return -1.0;
    const auto viewable = juce::Time::getMillisecondCounterHiRes();
    if (viewableAt != nullptr)
        *viewableAt = viewable;
    if (! pumpUntil ([&] { return likeness (before, screenImage (window)) >= 0.7; }, 20000))
        return -1.0;
    return juce::Time::getMillisecondCounterHiRes() - viewable;
}

inline int msLeftOf (double startMs, int budgetMs)
{
    return std::max (1, budgetMs - (int) (juce::Time::getMillisecondCounterHiRes() - startMs));
}

inline long residentKilobytes()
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
        auto editor = std::make_unique<TesselQuillonEditor> (processor, PageConnection::TestHooks { nullptr, pages.provider() });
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
} // namespace EditorTests

// Opening times, idle and playing CPU, and memory per process of the editor with the real web
// view and page. Run under a display (scripts/editor-bench.sh starts one); not a test.
//
// Opening: from the window's construction to the page's first script (the head of its
// document), to the first frame after the page applied a "fullState", and to the first frame
// after the page marked itself ready (data-ready="1"), as the page reports them by asking for
// an address under "__bench/". Where the time goes: when the page's document was asked for,
// when its last script had run and when React mounted the view. The first opening in this
// process counts as cold; the rest are reopenings.
// CPU: the share of one core that this program and every process it started used over the
// window, idle (transport stopped) on the first start with its workflow tour showing, idle
// with the tour dismissed, then with a playhead on every step at 120 BPM.
// Drawing, in the same windows: the screen updates a second as the X server records them
// (ScreenDamage.h), the share of the window each drew, and how often each region where the
// page animates something endlessly (as the page reports them) was drawn on.
// Memory: RSS and PSS of each process (smaps_rollup), with the editor open, then with the
// pop-out open as well, then with no window open.

#include "RealPageHarness.h"
#include "ScreenDamage.h"
#include "SnapshotPopOutWindow.h"
#include "TesselQuillonProcessor.h"
#include "platform/HelperProcess.h"
#include "webui/ResourceProvider.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace EditorTests;
using TesselPlatform::WebBrowserComponent;
using ScreenAndProcessProbes::screenImage;

namespace
{
constexpr const char* benchScript = R"JS(<script>
(function () {
  var page = location.search.indexOf("view=snapshot") >= 0 ? "snapshot" : "editor";
  function report (what) {
    var s = document.createElement("script");
    s.src = "__bench/report?page=" + page + "&what=" + what;
    s.onload = s.onerror = function () { s.remove(); };
    (document.head || document.documentElement).appendChild(s);
  }
  report("head");
  document.addEventListener("load", function (e) {
    if (e.target.tagName === "SCRIPT" && e.target.src.indexOf("compiled/app.js") >= 0) report("scripts");
  }, true);
  new MutationObserver(function (changes, observer) {
    if (!document.querySelector("[data-quill-scan]")) return;
    observer.disconnect();
    report("mounted");
  }).observe(document, { childList: true, subtree: true });
  try {
    if (__TOUR__) localStorage.removeItem("corvane.quickstart.dismissed");
    else localStorage.setItem("corvane.quickstart.dismissed", "1");
  } catch (e) {}
  var stateSeen = false;
  window.addEventListener("quillFullState", function () {
    if (stateSeen) return;
    stateSeen = true;
    requestAnimationFrame(function () { requestAnimationFrame(function () { report("fullState"); }); });
  });
  (function waitReady () {
    if (document.querySelector('[data-quill-scan][data-ready="1"]'))
      requestAnimationFrame(function () {
        requestAnimationFrame(function () { report("ready"); setTimeout(reportRegions, 2000); });
      });
    else
      requestAnimationFrame(waitReady);
  })();
  // Where the endless animations are, as "name:x,y,w,h;..." in the view's pixels.
  function reportRegions () {
    var list = [];
    function add (name, el) {
      if (!el) return;
      var r = el.getBoundingClientRect();
      list.push(name + ":" + [r.left, r.top, r.width, r.height].map(Math.round).join(","));
    }
    document.querySelectorAll(".corvane-pillow").forEach(function (el) {
      var name = el.hasAttribute("data-logo-pill") ? "logo pill"
        : el.querySelector("[data-presets-open]") ? "presets tab"
        : el.querySelector("[data-workflow-pill]") ? "workflow pill"
        : (el.getAttribute("data-info-id") || "pillow");
      add(name, el);
    });
    add("? button", document.querySelector('[data-info-id="popup_info"]'));
    add("tour highlight", document.querySelector("[data-tour-highlight]"));
    report("regions&list=" + encodeURIComponent(list.join(";")));
  }
})();
</script>)JS";

struct Pages
{
    bool tour = false;                    // the first start's workflow tour shows
    std::map<std::string, double> seen;   // "editor:fullState" -> when
    std::vector<EditorBench::Region> regions;

    WebBrowserComponent::ResourceProvider provider()
    {
        return [this] (const juce::String& address) -> std::optional<WebBrowserComponent::Resource>
        {
            const auto path = address.fromFirstOccurrenceOf (WebBrowserComponent::getResourceProviderRoot(), false, false);
            if (path.startsWith ("__bench/"))
            {
                const auto page = path.fromFirstOccurrenceOf ("page=", false, false).upToFirstOccurrenceOf ("&", false, false);
                const auto what = path.fromFirstOccurrenceOf ("what=", false, false).upToFirstOccurrenceOf ("&", false, false);
                if (what == "regions")
                    regions = parseRegions (juce::URL::removeEscapeChars (path.fromFirstOccurrenceOf ("list=", false, false)));
                seen.emplace ((page + ":" + what).toStdString(), juce::Time::getMillisecondCounterHiRes());
                return WebBrowserComponent::Resource { {}, "text/javascript" };
            }
            auto resource = TesselWebUI::getResource (address);
            if (resource && resource->mimeType == "text/html")
            {
                const auto page = path.contains ("view=snapshot") ? "snapshot" : "editor";
                seen.emplace (std::string (page) + ":document", juce::Time::getMillisecondCounterHiRes());
                auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (resource->data.data()), (int) resource->data.size());
                const auto script = juce::String (benchScript).replace ("__TOUR__", tour ? "true" : "false");
                text = text.replaceFirstOccurrenceOf ("<head>", "<head>" + script);
                const auto* bytes = reinterpret_cast<const std::byte*> (text.toRawUTF8());
                resource->data.assign (bytes, bytes + text.getNumBytesAsUTF8());
            }
            return resource;
        };
    }

    static std::vector<EditorBench::Region> parseRegions (const juce::String& list)
    {
        std::vector<EditorBench::Region> out;
        for (const auto& item : juce::StringArray::fromTokens (list, ";", ""))
        {
            const auto numbers = juce::StringArray::fromTokens (item.fromLastOccurrenceOf (":", false, false), ",", "");
            if (numbers.size() == 4)
                out.push_back ({ item.upToLastOccurrenceOf (":", false, false).toStdString(),
                                 { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(), numbers[3].getIntValue() } });
        }
        return out;
    }

    // Milliseconds from `start` to the page's report, or -1 when it did not come.
    double waitFor (const std::string& key, double start, int timeoutMs = 60000)
    {
        if (! pumpUntil ([&] { return seen.count (key) > 0; }, timeoutMs))
            return -1.0;
        return seen[key] - start;
    }
};

//==============================================================================
long rollupKilobytes (int pid, const std::string& field)
{
    std::ifstream rollup ("/proc/" + std::to_string (pid) + "/smaps_rollup");
    std::string line;
    while (std::getline (rollup, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stol (line.substr (field.size() + 1));
    return 0;
}

void printMemory (const char* title)
{
    std::printf ("memory, %s (MB):\n", title);
    long totalPss = 0;
    for (const auto& p : ScreenAndProcessProbes::thisProgram())
    {
        const auto rss = rollupKilobytes (p.pid, "Rss"), pss = rollupKilobytes (p.pid, "Pss");
        totalPss += pss;
        std::printf ("  %-24s pid %-7d RSS %6.1f  PSS %6.1f\n", p.name.c_str(), p.pid, rss / 1024.0, pss / 1024.0);
    }
    std::printf ("  %-24s              PSS %6.1f\n", "all", totalPss / 1024.0);
}

// Share of one core per process over `seconds`, running `tick` on the message thread meanwhile.
// Given the windows' web views, also what those used: each one's helper and everything it
// started, which is what measuring a plug-in's editor in a host counts (not the host's own
// process, where the program's timers run, nor the pool's spare).
double printCpu (const char* title, int seconds, const std::function<void()>& tick = {},
                 const std::vector<WebBrowserComponent*>& views = {})
{
    std::vector<int> ofViews;
    for (auto* view : views)
    {
        ofViews.push_back (view->getHelperProcessId());
        for (auto& process : ScreenAndProcessProbes::descendants (view->getHelperProcessId()))
            ofViews.push_back (process.pid);
    }

    const auto shares = cpuShares (seconds * 1000, tick);
    std::printf ("CPU, %s over %d s (%% of one core):\n", title, seconds);
    double viewsPercent = 0.0;
    for (auto& share : shares)
    {
        std::printf ("  %-24s %6.1f\n", share.process.name.c_str(), share.percent);
        if (std::find (ofViews.begin(), ofViews.end(), share.process.pid) != ofViews.end())
            viewsPercent += share.percent;
    }
    std::printf ("  %-24s %6.1f\n", "all", totalPercent (shares));
    if (! views.empty())
        std::printf ("  %-24s %6.1f\n", views.size() > 1 ? "the windows' web views" : "the window's web view", viewsPercent);
    return totalPercent (shares);
}
} // namespace

//==============================================================================
// What windows nobody sees cost, and how soon each shows its page again: the editor shown,
// minimised through the window manager, and hidden by a host's window above it (as a host hides
// a closed plug-in window and keeps its editor); then, with the editor hidden, the pop-out shown
// and minimised. Each but the pop-out shown with the transport standing and then with a playhead
// on every step at 120 BPM. Minimising needs a window manager (scripts/editor-bench.sh runs openbox).
TesselQuillonEditor* openIn (std::unique_ptr<TesselQuillonEditor>& editor, TesselQuillonProcessor& processor, Pages& pages,
                             void* hostWindow)
{
    editor = std::make_unique<TesselQuillonEditor> (processor, PageConnection::TestHooks { nullptr, pages.provider() });
    if (hostWindow != nullptr)
    {
        editor->addToDesktop (0, hostWindow);
    }
    else
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    }
    editor->setVisible (true);
    pages.waitFor ("editor:ready", juce::Time::getMillisecondCounterHiRes());
    pumpFor (3000);
    return editor.get();
}

void printShownAgain (const char* what, double ms)
{
    if (ms < 0.0)
        std::printf ("%s: the page did not show again within 20 s\n", what);
    else
        std::printf ("%s: the page on the screen %.0f ms after the window showed\n", what, ms);
}

void measureHiddenWindows (TesselQuillonProcessor& processor)
{
    constexpr int seconds = 15;
    const bool managed = pumpUntil (windowManagerRuns, 10000);   // it starts beside this program
    std::printf ("windows nobody sees%s\n", managed ? "" : " (no window manager: the minimised states are left out)");

    // Each state with the transport standing, then with a playhead on every step at 120 BPM.
    const auto standingAndRolling = [&] (const std::string& state, const std::vector<WebBrowserComponent*>& views)
    {
        printCpu (state.c_str(), seconds, {}, views);
        const MovingPlayheads playheads (processor.core);
        printCpu ((state + ", a playhead on every step at 120 BPM").c_str(), seconds, std::ref (playheads), views);
    };

    Pages pages;
    std::unique_ptr<TesselQuillonEditor> editor;
    openIn (editor, processor, pages, nullptr);
    standingAndRolling ("the editor shown", { &editor->getWebView() });
    if (managed)
    {
        const auto before = screenImage (*editor);
        minimiseAsTheUserWould (editor->getWindowHandle());
        pumpUntil ([&] { return ! isViewable (editor->getWindowHandle()); }, 20000);
        pumpFor (1000);
        standingAndRolling ("the editor minimised", { &editor->getWebView() });
        printShownAgain ("the editor restored", shownAgain (*editor, before, [&] { restoreAsATaskbarWould (editor->getWindowHandle()); }));
    }
    editor.reset();
    pumpFor (1000);

    HostWindow host (1280, 640);
    pages = Pages {};
    openIn (editor, processor, pages, host.handle());
    {
        const auto before = screenImage (*editor);
        host.hide();
        pumpUntil ([&] { return ! isViewable (editor->getWindowHandle()); }, 20000);
        pumpFor (1000);
        standingAndRolling ("the editor hidden by its host", { &editor->getWebView() });
        printShownAgain ("the editor shown again by its host", shownAgain (*editor, before, [&] { host.show(); }));
    }

    if (managed)
    {
        editor->openSnapshotWindow();
        auto& popOut = *editor->getSnapshotWindow();
        pages.waitFor ("snapshot:ready", juce::Time::getMillisecondCounterHiRes());
        pumpFor (3000);
        host.hide();
        pumpUntil ([&] { return ! isViewable (editor->getWindowHandle()); }, 20000);
        pumpFor (1000);
        printCpu ("the pop-out shown, the editor hidden by its host", seconds, {}, { &editor->getWebView(), &popOut.getWebView() });
        const auto before = screenImage (popOut);
        minimiseAsTheUserWould (popOut.getWindowHandle());
        pumpUntil ([&] { return ! isViewable (popOut.getWindowHandle()); }, 20000);
        pumpFor (1000);
        standingAndRolling ("the pop-out minimised, the editor hidden by its host", { &editor->getWebView(), &popOut.getWebView() });
        printShownAgain ("the pop-out restored", shownAgain (popOut, before, [&] { restoreAsATaskbarWould (popOut.getWindowHandle()); }));
    }
    editor.reset();
    pumpFor (1000);
}

// Usage: editor_bench [--paint | --hidden] [helper program, default the one built beside it]
// --paint measures only what an open editor burns and paints, without the openings and memory;
// --hidden only what windows nobody sees cost and how soon they show again.
int main (int argc, char** argv)
{
    const bool paintOnly = argc > 1 && juce::String (argv[1]) == "--paint";
    const bool hiddenOnly = argc > 1 && juce::String (argv[1]) == "--hidden";
    if (paintOnly || hiddenOnly)
    {
        --argc;
        ++argv;
    }
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;

    juce::TemporaryFile dataHome { "xdg" };
    dataHome.getFile().getChildFile ("data").createDirectory();
    dataHome.getFile().getChildFile ("cache").createDirectory();
    setenv ("XDG_DATA_HOME", dataHome.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", dataHome.getFile().getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    TesselPlatform::HelperProcess::setExecutableOverride (juce::File (argc > 1 ? argv[1] : TESSEL_WEBVIEW_HELPER));

    TesselQuillonProcessor processor;
    processor.core.setSeqLength (12);

    auto openEditor = [&] (Pages& pages)
    {
        auto editor = std::make_unique<TesselQuillonEditor> (processor, PageConnection::TestHooks { nullptr, pages.provider() });
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        return editor;
    };

    if (hiddenOnly)
    {
        measureHiddenWindows (processor);
        TesselPlatform::HelperProcess::setExecutableOverride ({});
        dataHome.getFile().deleteRecursively();
        return 0;
    }

    const int openings = paintOnly ? 0 : 4;
    std::unique_ptr<TesselQuillonEditor> editor;
    std::printf ("opening (ms), from the window's construction to the page's first script / fullState applied / ready,\n"
                 "and when its document was asked for, its scripts had run and its view was mounted\n");
    for (int i = 0; i < openings; ++i)
    {
        // A reopening comes a few seconds after the close, as a musician's would; by then the
        // pool has a spare helper ready.
        editor.reset();
        pumpFor (i == 0 ? 300 : 5000);
        Pages pages;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor = openEditor (pages);
        const auto editorHead = pages.waitFor ("editor:head", start);
        const auto editorState = pages.waitFor ("editor:fullState", start);
        const auto editorReady = pages.waitFor ("editor:ready", start);
        pumpFor (5000);

        const auto popOutStart = juce::Time::getMillisecondCounterHiRes();
        editor->openSnapshotWindow();
        const auto popOutHead = pages.waitFor ("snapshot:head", popOutStart);
        const auto popOutState = pages.waitFor ("snapshot:fullState", popOutStart);
        const auto popOutReady = pages.waitFor ("snapshot:ready", popOutStart);
        std::printf ("  %-8s editor %5.0f / %5.0f / %5.0f   pop-out %5.0f / %5.0f / %5.0f\n", i == 0 ? "first" : "reopen",
                     editorHead, editorState, editorReady, popOutHead, popOutState, popOutReady);
        const auto where = [&] (const std::string& page, double from)
        {
            return juce::String::formatted ("document %5.0f, scripts run %5.0f, view mounted %5.0f",
                                            pages.waitFor (page + ":document", from, 0), pages.waitFor (page + ":scripts", from, 0),
                                            pages.waitFor (page + ":mounted", from, 0));
        };
        std::printf ("           editor: %s; pop-out: %s\n", where ("editor", start).toRawUTF8(), where ("snapshot", popOutStart).toRawUTF8());
        editor->deleteSnapshotWindow();
        pumpFor (300);
    }

    // What an open editor burns and paints: the first start with its workflow tour showing,
    // then (reopened) with the tour dismissed, idle and with a playhead on every step.
    EditorBench::ScreenDamage damage;
    auto measure = [&] (const char* title, Pages& shown, const std::function<void()>& tick)
    {
        constexpr int seconds = 30;
        damage.restart();
        printCpu (title, seconds, tick);
        if (damage.isWorking())
        {
            const auto bounds = editor->getScreenBounds();
            printScreenUpdates (damage.updates(), seconds, { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() },
                                shown.regions);
        }
    };

    Pages pages;
    auto openForMeasuring = [&] (bool tour)
    {
        editor.reset();
        pumpFor (300);
        pages = Pages {};
        pages.tour = tour;
        editor = openEditor (pages);
        pages.waitFor ("editor:ready", juce::Time::getMillisecondCounterHiRes());
        pumpUntil ([&] { return ! pages.regions.empty(); }, 10000);
        pumpFor (3000);
    };

    openForMeasuring (true);
    measure ("idle, the first start with its workflow tour showing", pages, [] {});

    openForMeasuring (false);
    if (! paintOnly)
        printMemory ("editor open");
    measure ("idle, the tour dismissed", pages, [] {});

    {
        const MovingPlayheads playheads (processor.core);
        measure ("a playhead on every step at 120 BPM", pages, std::ref (playheads));
    }

    if (paintOnly)
    {
        editor.reset();
        TesselPlatform::HelperProcess::setExecutableOverride ({});
        dataHome.getFile().deleteRecursively();
        return 0;
    }

    editor->openSnapshotWindow();
    pumpFor (8000);
    printMemory ("editor and pop-out open");
    editor.reset();
    measureHiddenWindows (processor);
    editor = openEditor (pages);
    editor->openSnapshotWindow();
    pumpFor (8000);

    editor.reset();
    pumpFor (6000);
    printMemory ("no window open (what the pool keeps for the next)");

    TesselPlatform::HelperProcess::setExecutableOverride ({});
    dataHome.getFile().deleteRecursively();
    return 0;
}

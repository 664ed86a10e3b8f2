// The web view component in a real window, with the real helper and WebKit. Needs an X
// display (CI runs it under xvfb-run).

#include "platform/HelperPool.h"
#include "platform/HelperProcess.h"
#include "platform/WebBrowserComponent.h"
#include "platform/tests/PopupWindowProbe.h"
#include "platform/tests/RecoveryTimes.h"
#include "platform/tests/ScreenAndProcessProbes.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <fcntl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

extern char** environ;

namespace juce
{
// The framework's own pump for one message, as its dispatch loop uses it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using TesselPlatform::WebBrowserComponent;
using Clock = std::chrono::steady_clock;

namespace
{
//==============================================================================
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Page storage of this run goes to a folder of its own.
        dataHome = juce::File::createTempFile ("webview-data");
        dataHome.createDirectory();
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CACHE_HOME", dataHome.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);

        // Outside a JUCEApplication the framework leaves X error handling to its host, as a
        // plug-in does; this program plays the host. Errors are not fatal; those about
        // windows that do not exist are counted. (Without a window manager the framework
        // also asks for properties it has no atom for; those are BadAtom and ignored.)
        XSetErrorHandler ([] (Display*, XErrorEvent* e) {
            if (e->error_code == BadWindow || e->error_code == BadDrawable)
                ++xWindowErrors;
            return 0;
        });
        juce::initialiseJuce_GUI();
    }

    void TearDown() override
    {
        juce::shutdownJuce_GUI();
        dataHome.deleteRecursively();
    }

    juce::File dataHome;
    static inline std::atomic<int> xWindowErrors { 0 };
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());

// A web view boots in a second or two, but in many more on a small, loaded machine: waits
// for what the helper or its page does allow for that.
constexpr int viewMs = 60000;

/** Runs the message loop until the condition holds or the time is up. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (Clock::now() > deadline)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    return true;
}

void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto* object = new juce::DynamicObject();
    for (auto& f : fields)
        object->setProperty (f.first, f.second);
    return juce::var (object);
}

juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String::fromUTF8 (json));
}

/** Compares by value, as JSON would: numbers by value whatever their stored type. */
bool sameValue (const juce::var& a, const juce::var& b)
{
    if (a.isArray() || b.isArray())
    {
        if (! a.isArray() || ! b.isArray() || a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (! sameValue (a[i], b[i]))
                return false;
        return true;
    }
    if (a.getDynamicObject() != nullptr || b.getDynamicObject() != nullptr)
    {
        auto* x = a.getDynamicObject();
        auto* y = b.getDynamicObject();
        if (x == nullptr || y == nullptr || x->getProperties().size() != y->getProperties().size())
            return false;
        for (auto& p : x->getProperties())
            if (! y->hasProperty (p.name) || ! sameValue (p.value, y->getProperty (p.name)))
                return false;
        return true;
    }
    const bool aNumber = a.isInt() || a.isInt64() || a.isDouble();
    const bool bNumber = b.isInt() || b.isInt64() || b.isDouble();
    if (aNumber || bNumber)
        return aNumber && bNumber && (double) a == (double) b;
    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b;
    if (a.isVoid() || b.isVoid())
        return a.isVoid() && b.isVoid();
    return a.toString() == b.toString();
}

//==============================================================================
// The test page: reports its address, echoes what it is sent, follows instructions.
const char* const testPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>test</title></head>
<body style="margin:0; background:#2080c0">
<script>
const backend = window.__JUCE__.backend;
const send = (name, payload) => backend.emitEvent (name, payload);

backend.addEventListener ("ping", p => send ("pong", p));
backend.addEventListener ("burst", p => send ("burstEcho", p));
backend.addEventListener ("emitMany", p => { for (let i = 0; i < p.count; ++i) send ("seq", { i: i }); });
backend.addEventListener ("say", p => send (p.name, p.payload));
backend.addEventListener ("stall", p => { const end = Date.now() + p; while (Date.now() < end) {} });
backend.addEventListener ("go", p => { location.href = p.href; setTimeout (() => send ("stillHere", {}), 300); });
backend.addEventListener ("openWindow", p => { const w = window.open (p.href); send ("opened", { gotWindow: w != null }); });
backend.addEventListener ("store", p => { localStorage.setItem (p.key, p.value); send ("stored", {}); });
backend.addEventListener ("load", p => send ("storedValue", { value: localStorage.getItem (p.key) }));
backend.addEventListener ("fetch", p => fetch (p.path).then (r => r.text().then (t => send ("fetched", { status: r.status, type: r.headers.get ("content-type"), body: t })),
                                                          e => send ("fetched", { status: -1, error: String (e) })));
const removable = backend.addEventListener ("once", p => { send ("onceSeen", p); removable.remove(); });

// "?live": a box in the top left corner changes its colour ten times a second.
if (location.search.indexOf ("live") >= 0) {
    const box = document.createElement ("div");
    box.style.cssText = "position:fixed; left:0; top:0; width:60px; height:60px";
    document.body.appendChild (box);
    let shade = 0;
    setInterval (() => { shade = (shade + 37) % 256; box.style.background = "rgb(" + shade + ",200,40)"; }, 100);
}

send ("loaded", { search: location.search, href: location.href });
</script></body></html>)HTML";

// A page with a `title` on one element, over stripes that no box of one colour could pass for.
const char* const tooltipPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>tooltip</title></head>
<body style="margin:0; height:100vh; background:repeating-linear-gradient(#16140f 0 3px, #4a4236 3px 6px)">
<div style="position:absolute; left:40px; top:40px; width:260px; height:60px; background:#2a251c"
     title="Permanently dismiss this workflow tour &#8212; re-open it anytime with the floating ? WORKFLOW button"></div>
<script>window.__JUCE__.backend.emitEvent ("loaded", { search: location.search, href: location.href });</script>
</body></html>)HTML";

struct Harness
{
    explicit Harness (juce::String tagIn = "page", juce::Colour background = juce::Colour (0xff16140f))
        : tag (tagIn)
    {
        auto options = WebBrowserComponent::Options {}
                           .withBackend (WebBrowserComponent::Options::Backend::webview2)
                           .withNativeIntegrationEnabled()
                           .withResourceProvider ([this] (const juce::String& address) { return serve (address); },
                                                  WebBrowserComponent::getResourceProviderRoot());

        for (auto name : { "loaded", "pong", "burstEcho", "seq", "stillHere", "opened", "stored", "storedValue",
                           "fetched", "onceSeen", "alpha", "beta" })
            options = options.withEventListener (name, [this, name = juce::String (name)] (const juce::var& payload) {
                received.push_back ({ name, payload });
            });

        // A second listener under one name: both hear the event, in the order registered.
        options = options.withEventListener ("beta", [this] (const juce::var& payload) {
            received.push_back ({ "beta#2", payload });
        });

        browser = std::make_unique<WebBrowserComponent> (options);
        browser->setColour (WebBrowserComponent::backgroundColourId, background);

        window.setOpaque (true);
        window.setBounds (40, 40, 320, 240);
        window.addAndMakeVisible (*browser);
        browser->setBounds (window.getLocalBounds());
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }

    std::optional<WebBrowserComponent::Resource> serve (const juce::String& address)
    {
        requested.add (address);
        const auto root = WebBrowserComponent::getResourceProviderRoot();
        auto path = address.startsWith (root) ? address.substring (root.length()) : address;
        path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

        auto bytesOf = [] (const juce::String& text, const char* mime) {
            WebBrowserComponent::Resource r;
            auto* p = reinterpret_cast<const std::byte*> (text.toRawUTF8());
            r.data.assign (p, p + text.getNumBytesAsUTF8());
            r.mimeType = mime;
            return r;
        };

        if (path == "index.html" || path == "second.html")
            return bytesOf (testPage, "text/html");
        if (path == "tooltip.html")
            return bytesOf (tooltipPage, "text/html");
        if (path == "data.json")
            return bytesOf ("{\"tag\":\"" + tag + "\"}", "application/json");
        return std::nullopt;
    }

    void load (const juce::String& query = "")
    {
        browser->goToURL (WebBrowserComponent::getResourceProviderRoot() + "index.html" + query);
    }

    int count (const juce::String& name) const
    {
        return (int) std::count_if (received.begin(), received.end(), [&] (auto& e) { return e.first == name; });
    }

    bool waitFor (const juce::String& name, int howMany = 1, int timeoutMs = viewMs)
    {
        return pumpUntil ([&] { return count (name) >= howMany; }, timeoutMs);
    }

    juce::var last (const juce::String& name) const
    {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->first == name)
                return it->second;
        return {};
    }

    std::vector<juce::var> all (const juce::String& name) const
    {
        std::vector<juce::var> out;
        for (auto& e : received)
            if (e.first == name)
                out.push_back (e.second);
        return out;
    }

    void emit (const char* name, const juce::var& payload) { browser->emitEventIfBrowserIsVisible (name, payload); }

    juce::String tag;
    juce::StringArray requested;
    std::vector<std::pair<juce::String, juce::var>> received;
    juce::Component window;
    std::unique_ptr<WebBrowserComponent> browser;
};

/** The colour the X server shows at a point of the component, read back from the screen. */
juce::Colour screenColourAt (juce::Component& c, juce::Point<int> local)
{
    const auto p = c.localPointToGlobal (local);
    return ScreenAndProcessProbes::screenImage ({ p.x, p.y, 1, 1 }).getPixelAt (0, 0);
}

bool processExists (int pid)
{
    return juce::File ("/proc/" + juce::String (pid)).exists();
}

/** A field of /proc/<pid>/status in KiB: "VmRSS" (all resident pages, shared library code
    included) or "RssAnon" (the process's own memory). */
long residentKilobytes (int pid, const std::string& field = "VmRSS")
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stol (line.substr (field.size() + 1));
    return 0;
}

using ScreenAndProcessProbes::childrenOf;
using ScreenAndProcessProbes::zombieChildren;
using ScreenAndProcessProbes::webProcessesBelow;

const juce::Colour pageBlue (0x20, 0x80, 0xc0);

bool closeTo (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
        && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

/** Kills the page's web process below the helper; returns how many it found. */
int killWebProcesses (int helper)
{
    int killed = 0;
    for (auto pid : webProcessesBelow (helper))
        killed += ::kill (pid, SIGKILL) == 0 ? 1 : 0;
    return killed;
}

/** Runs the message loop until the "?live" page's box has changed colour on the screen a few
    times: the page runs and reaches the screen. */
bool pageIsLive (juce::Component& c, int timeoutMs)
{
    juce::Colour last;
    int changes = 0;
    auto nextLook = Clock::now();
    return pumpUntil ([&] {
        if (Clock::now() < nextLook)
            return false;
        nextLook = Clock::now() + std::chrono::milliseconds (40);
        const auto now = screenColourAt (c, { 30, 30 });
        const bool isBox = std::abs (now.getGreen() - 200) <= 2 && std::abs (now.getBlue() - 40) <= 2;
        if (isBox && now != last)
            ++changes;
        last = now;
        return changes >= 4;
    }, timeoutMs);
}

/** Loads the "?live" page and waits until it runs and reaches the screen. */
bool loadLivePage (Harness& h)
{
    h.load ("?live");
    return h.waitFor ("loaded") && pageIsLive (*h.browser, viewMs);
}

/** True when the screen shows the component's background with text on it: the page's
    corner box is gone, and the middle band holds pixels far from the background. */
bool showsMessageOnBackground (juce::Component& c, juce::Colour background)
{
    if (! closeTo (screenColourAt (c, { 30, 30 }), background))
        return false;

    const auto band = ScreenAndProcessProbes::screenImage (c.localAreaToGlobal (juce::Rectangle<int> (0, c.getHeight() / 2 - 12, c.getWidth(), 24)));
    const auto backgroundBrightness = background.getRed() + background.getGreen() + background.getBlue();
    int textPixels = 0;
    for (int y = 0; y < band.getHeight(); ++y)
        for (int x = 0; x < band.getWidth(); ++x)
        {
            const auto p = band.getPixelAt (x, y);
            textPixels += std::abs (p.getRed() + p.getGreen() + p.getBlue() - backgroundBrightness) > 150 ? 1 : 0;
        }
    return textPixels > 40;
}

/** Points the component at another helper file while it lives. */
struct HelperOverride
{
    explicit HelperOverride (const juce::File& file) { TesselPlatform::HelperProcess::setExecutableOverride (file); }
    ~HelperOverride() { end(); }
    void end() { TesselPlatform::HelperProcess::setExecutableOverride ({}); }
};

/** The share of pixels of two images of one size that are the same, give or take a shade. */
double shareAlike (const juce::Image& a, const juce::Image& b)
{
    int same = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            same += closeTo (a.getPixelAt (x, y), b.getPixelAt (x, y)) ? 1 : 0;
    return (double) same / std::max (1, a.getWidth() * a.getHeight());
}

juce::Colour mostCommonColour (const juce::Image& image)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    const auto most = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; });
    return most != counts.end() ? juce::Colour (most->first) : juce::Colour();
}

/** The contrast ratio of two colours as the web's accessibility guidelines define it (1 to 21;
    4.5 is what they ask of text). */
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c) {
        const auto linear = [] (juce::uint8 v) {
            const auto s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** Pixels readable as text on `background`: their contrast with it is at least 4.5, and, when
    `lighter`, they are lighter than it (a light text on a dark background). */
int textPixels (const juce::Image& image, juce::Colour background, bool lighter = false)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            count += contrastRatio (p, background) >= 4.5 && (! lighter || p.getPerceivedBrightness() > background.getPerceivedBrightness()) ? 1 : 0;
        }
    return count;
}

double secondsSince (Clock::time_point t)
{
    return std::chrono::duration<double> (Clock::now() - t).count();
}
} // namespace

//==============================================================================
TEST (WebBrowserComponent, LoadsThePageWithItsQueryAndShowsIt)
{
    Harness h;
    h.load ("?view=snapshot&v=Jun__5_2026_20_51_43");
    ASSERT_TRUE (h.waitFor ("loaded"));

    EXPECT_EQ (h.last ("loaded")["search"].toString(), "?view=snapshot&v=Jun__5_2026_20_51_43");
    EXPECT_EQ (h.last ("loaded")["href"].toString(), "juce://juce.backend/index.html?view=snapshot&v=Jun__5_2026_20_51_43");
    EXPECT_TRUE (h.requested.contains ("juce://juce.backend/index.html?view=snapshot&v=Jun__5_2026_20_51_43"));
    EXPECT_TRUE (h.browser->isHelperRunning());

    // The page itself reaches the screen inside the component.
    EXPECT_TRUE (pumpUntil ([&] { return closeTo (screenColourAt (*h.browser, { 160, 120 }), pageBlue); }, viewMs))
        << screenColourAt (*h.browser, { 160, 120 }).toDisplayString (false);
}

TEST (WebBrowserComponent, EventsCrossInBothDirectionsWithTheirPayloads)
{
    Harness h;
    h.load();
    ASSERT_TRUE (h.waitFor ("loaded"));

    const std::vector<juce::var> payloads {
        parse (R"({"slot":3,"key":"density","value":0.625})"),
        parse (R"([{"on":1,"raw":0.5},{"on":0,"raw":0}])"),
        juce::var (juce::String::fromUTF8 ("text \xe2\x82\xac \xf0\x9f\x8e\xb9 \"quoted\" \\ \n\t\x01")),
        parse (R"({"nested":{"deep":[1,[2,[3]]]},"flag":true,"none":null,"big":1234567890123})"),
        juce::var (-2.5e-7),
        juce::var (false),
    };

    // Native to page and back again, each value unchanged.
    for (auto& p : payloads)
        h.emit ("ping", p);
    ASSERT_TRUE (h.waitFor ("pong", (int) payloads.size()));
    const auto pongs = h.all ("pong");
    for (std::size_t i = 0; i < payloads.size(); ++i)
        EXPECT_TRUE (sameValue (pongs[i], payloads[i])) << i << ": " << juce::JSON::toString (pongs[i], true);

    // Page events reach the listener registered under their name, and no other.
    h.emit ("say", makeObject ({ { "name", "alpha" }, { "payload", payloads[0] } }));
    h.emit ("say", makeObject ({ { "name", "beta" }, { "payload", payloads[1] } }));
    h.emit ("say", makeObject ({ { "name", "nobodyListens" }, { "payload", 1 } }));
    h.emit ("say", makeObject ({ { "name", "alpha" } }));
    ASSERT_TRUE (h.waitFor ("alpha", 2));
    ASSERT_TRUE (h.waitFor ("beta"));
    const auto alphas = h.all ("alpha");
    EXPECT_TRUE (sameValue (alphas[0], payloads[0]));
    EXPECT_TRUE (alphas[1].isVoid()); // a page event without payload
    EXPECT_TRUE (sameValue (h.last ("beta"), payloads[1]));
    ASSERT_EQ (h.count ("beta#2"), 1);
    EXPECT_TRUE (sameValue (h.last ("beta#2"), payloads[1]));
    const auto betaAt = std::find_if (h.received.begin(), h.received.end(), [] (auto& e) { return e.first == "beta"; });
    ASSERT_NE (betaAt + 1, h.received.end());
    EXPECT_EQ ((betaAt + 1)->first, "beta#2");

    // A listener that removed itself hears only the first event.
    h.emit ("once", 1);
    h.emit ("once", 2);
    h.emit ("ping", "after");
    ASSERT_TRUE (h.waitFor ("pong", (int) payloads.size() + 1));
    EXPECT_EQ (h.count ("onceSeen"), 1);
    EXPECT_EQ ((int) h.last ("onceSeen"), 1);
}

TEST (WebBrowserComponent, MissingDocumentsAre404AndOthersKeepTheirType)
{
    Harness h;
    h.load();
    ASSERT_TRUE (h.waitFor ("loaded"));

    h.emit ("fetch", makeObject ({ { "path", "missing.js" } }));
    ASSERT_TRUE (h.waitFor ("fetched"));
    EXPECT_EQ ((int) h.last ("fetched")["status"], 404);
    EXPECT_TRUE (h.requested.contains ("juce://juce.backend/missing.js"));

    h.emit ("fetch", makeObject ({ { "path", "data.json?x=1" } }));
    ASSERT_TRUE (h.waitFor ("fetched", 2));
    EXPECT_EQ ((int) h.last ("fetched")["status"], 200);
    EXPECT_TRUE (h.last ("fetched")["type"].toString().startsWith ("application/json")) << h.last ("fetched")["type"].toString();
    EXPECT_EQ (h.last ("fetched")["body"].toString(), "{\"tag\":\"page\"}");
}

TEST (WebBrowserComponent, WherePageDrawsNothingTheBackgroundColourShows)
{
    const juce::Colour background (0xff40c060);
    Harness h ("page", background);
    h.browser->goToURL (WebBrowserComponent::getResourceProviderRoot() + "nothere.html");

    ASSERT_TRUE (pumpUntil ([&] { return h.requested.contains ("juce://juce.backend/nothere.html"); }, viewMs));
    ASSERT_TRUE (h.browser->isHelperRunning());
    pumpFor (1500);
    EXPECT_TRUE (closeTo (screenColourAt (*h.browser, { 160, 120 }), background))
        << screenColourAt (*h.browser, { 160, 120 }).toDisplayString (false);
}

// A `title` on the page shows in the helper's own GTK tooltip window: on the page's background
// colour, in a text colour readable on it. Until the helper has drawn that window, the screen
// there shows what the X server paints when it maps it; that must not be a box of one colour
// without text, which is what a person sees for as long as a busy helper takes to draw. So the
// helper is held (stopped) while it maps the window (PopupWindowProbe), and the screen there
// must still show the page.
TEST (WebBrowserComponent, ATitleShowsInATooltipOfThePageColoursAndNeverAsABoxWithoutText)
{
    const juce::Colour background (0xff16140f), stripe (0xff4a4236);
    Harness h ("page", background);
    h.window.setBounds (60, 60, 640, 360);
    h.browser->setBounds (h.window.getLocalBounds());
    h.browser->goToURL (WebBrowserComponent::getResourceProviderRoot() + "tooltip.html");
    ASSERT_TRUE (h.waitFor ("loaded"));
    ASSERT_TRUE (pumpUntil ([&] {
        const auto strip = ScreenAndProcessProbes::screenImage (h.browser->localAreaToGlobal (juce::Rectangle<int> (400, 200, 1, 6)));
        bool sawBackground = false, sawStripe = false;
        for (int y = 0; y < strip.getHeight(); ++y)
        {
            sawBackground = sawBackground || closeTo (strip.getPixelAt (0, y), background);
            sawStripe = sawStripe || closeTo (strip.getPixelAt (0, y), stripe);
        }
        return sawBackground && sawStripe;
    }, viewMs)) << "the page never showed";

    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto before = ScreenAndProcessProbes::screenImage (screen);
    const auto titled = h.browser->localPointToGlobal (juce::Point<int> (170, 70));

    // Rests of the pointer on the element, until one tooltip is caught before it was drawn
    // (a window the helper mapped only after it went on again is drawn by then).
    std::unique_ptr<PopupWindowProbe> probe;
    for (int rest = 0; rest < 4 && (probe == nullptr || ! probe->caughtBeforeDrawn()); ++rest)
    {
        movePointerTo (h.browser->localPointToGlobal (juce::Point<int> (500, 300)));
        pumpFor (300);
        probe = std::make_unique<PopupWindowProbe> (h.browser->getHelperProcessId());
        movePointerTo (titled);
        pumpFor (50);
        movePointerTo (titled + juce::Point<int> (1, 0));
        pumpUntil ([&] { return probe->poll(); }, 10000);
    }
    ASSERT_TRUE (probe->caught()) << "no tooltip showed";
    ASSERT_TRUE (probe->caughtBeforeDrawn()) << "no tooltip was caught before the helper drew it";
    EXPECT_TRUE (probe->isTooltip());
    const auto area = probe->bounds();
    ASSERT_TRUE (screen.contains (area)) << area.toString();

    const auto beneath = before.getClippedImage (area - screen.getPosition());
    const auto alike = shareAlike (probe->undrawn(), beneath);
    EXPECT_GT (alike, 0.95) << "before the helper drew it, the " << area.toString() << " tooltip showed "
                            << mostCommonColour (probe->undrawn()).toDisplayString (false) << " over "
                            << juce::roundToInt ((1.0 - alike) * 100) << "% of it instead of the page beneath";

    // Drawn: the page's background, and readable text lighter than it.
    juce::Image drawn;
    ASSERT_TRUE (pumpUntil ([&] { drawn = ScreenAndProcessProbes::screenImage (area); return textPixels (drawn, mostCommonColour (drawn)) >= 200; }, 20000))
        << "the tooltip never showed text; mostly " << mostCommonColour (drawn).toDisplayString (false);
    const auto fill = mostCommonColour (drawn);
    EXPECT_TRUE (closeTo (fill, background)) << fill.toDisplayString (false);
    const auto readable = textPixels (drawn, fill), light = textPixels (drawn, fill, true);
    EXPECT_EQ (light, readable) << "text darker than the background";
    std::printf ("tooltip %s: %d text pixels on %s\n", area.toString().toRawUTF8(), readable, fill.toDisplayString (false).toRawUTF8());

    movePointerTo ({ 0, 0 });
}

TEST (WebBrowserComponent, BurstsKeepTheirOrderBothWays)
{
    Harness h;
    h.load();
    ASSERT_TRUE (h.waitFor ("loaded"));

    constexpr int n = 3000;
    for (int i = 0; i < n; ++i)
        h.emit ("burst", makeObject ({ { "i", i } }));
    h.emit ("emitMany", makeObject ({ { "count", n } }));

    ASSERT_TRUE (h.waitFor ("burstEcho", n));
    ASSERT_TRUE (h.waitFor ("seq", n));

    const auto echoes = h.all ("burstEcho");
    const auto seq = h.all ("seq");
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ ((int) echoes[(size_t) i]["i"], i);
        ASSERT_EQ ((int) seq[(size_t) i]["i"], i);
    }

    // The native burst was sent first, so all its echoes precede the page's own burst.
    const auto firstSeq = std::find_if (h.received.begin(), h.received.end(), [] (auto& e) { return e.first == "seq"; });
    EXPECT_EQ (std::count_if (firstSeq, h.received.end(), [] (auto& e) { return e.first == "burstEcho"; }), 0);
}

TEST (WebBrowserComponent, OnlyTheResourceRootIsReachable)
{
    Harness h;
    h.load();
    ASSERT_TRUE (h.waitFor ("loaded"));

    h.emit ("openWindow", makeObject ({ { "href", "https://example.com/" } }));
    ASSERT_TRUE (h.waitFor ("opened"));
    EXPECT_FALSE ((bool) h.last ("opened")["gotWindow"]);

    for (auto* away : { "https://example.com/", "file:///etc/passwd", "juce://other.host/index.html" })
    {
        const auto before = h.count ("stillHere");
        h.emit ("go", makeObject ({ { "href", away } }));
        ASSERT_TRUE (h.waitFor ("stillHere", before + 1)) << away;
    }
    EXPECT_EQ (h.count ("loaded"), 1);

    // Documents of another host under the same scheme are not asked of the provider.
    h.emit ("fetch", makeObject ({ { "path", "juce://other.host/data.json" } }));
    ASSERT_TRUE (h.waitFor ("fetched"));
    EXPECT_NE ((int) h.last ("fetched")["status"], 200);
    EXPECT_FALSE (h.requested.contains ("juce://other.host/index.html"));
    EXPECT_FALSE (h.requested.contains ("juce://other.host/data.json"));

    // Within the root, navigation works.
    h.emit ("go", makeObject ({ { "href", "second.html?n=2" } }));
    ASSERT_TRUE (h.waitFor ("loaded", 2));
    EXPECT_EQ (h.last ("loaded")["search"].toString(), "?n=2");
}

TEST (WebBrowserComponent, HiddenComponentDropsEvents)
{
    Harness h;
    h.load();
    ASSERT_TRUE (h.waitFor ("loaded"));

    h.browser->setVisible (false);
    h.emit ("ping", "while hidden");
    h.browser->setVisible (true);
    h.emit ("ping", "while shown");

    ASSERT_TRUE (h.waitFor ("pong"));
    pumpFor (300);
    ASSERT_EQ (h.count ("pong"), 1);
    EXPECT_EQ (h.last ("pong").toString(), "while shown");
}

TEST (WebBrowserComponent, DeliveryIsConfirmedOnceThePageListenersRanOrCannotRun)
{
    Harness h;
    h.load();
    ASSERT_TRUE (h.waitFor ("loaded"));

    // Shown: confirmed after the page's listener ran (its answer came first).
    int pongsWhenConfirmed = -1;
    h.browser->emitEventIfBrowserIsVisible ("ping", "confirm me", [&] { pongsWhenConfirmed = h.count ("pong"); });
    EXPECT_EQ (pongsWhenConfirmed, -1);
    ASSERT_TRUE (pumpUntil ([&] { return pongsWhenConfirmed >= 0; }));
    EXPECT_EQ (pongsWhenConfirmed, 1);

    // Hidden: dropped, so confirmed at once.
    bool confirmed = false;
    h.browser->setVisible (false);
    h.browser->emitEventIfBrowserIsVisible ("ping", "hidden", [&] { confirmed = true; });
    EXPECT_TRUE (confirmed);
    h.browser->setVisible (true);

    // The helper gone while the page is busy with the event: confirmed when that is known.
    confirmed = false;
    h.browser->emitEventIfBrowserIsVisible ("stall", 3000, [&] { confirmed = true; });
    pumpFor (100);
    ::kill (h.browser->getHelperProcessId(), SIGKILL);
    EXPECT_TRUE (pumpUntil ([&] { return confirmed; }, 10000));
}

TEST (WebBrowserComponent, APageWhoseWebProcessEndsIsLoadedAgain)
{
    Harness h;
    h.load ("?first");
    ASSERT_TRUE (h.waitFor ("loaded"));

    ASSERT_EQ (killWebProcesses (h.browser->getHelperProcessId()), 1);

    ASSERT_TRUE (h.waitFor ("loaded", 2, 30000));
    EXPECT_EQ (h.last ("loaded")["search"].toString(), "?first");
    h.emit ("ping", 5);
    ASSERT_TRUE (h.waitFor ("pong"));
    EXPECT_TRUE (h.browser->isHelperRunning());
}

// A page whose web process ends again and again (killed every 3 s): the first three stops are
// reloaded at once; the fourth within 30 s waits 10 s, and meanwhile the component shows, on its
// own background, that the page stopped and when it comes back, instead of the dead page's
// last frame. When that wait is over the page comes back, in the same helper.
TEST (WebBrowserComponent, APageThatKeepsStoppingWaitsBetweenTriesAndSaysSo)
{
    const juce::Colour background (0xff16140f);
    Harness h ("page", background);
    ASSERT_TRUE (loadLivePage (h));
    const auto helper = h.browser->getHelperProcessId();

    int hits = 0;
    bool messageWhileFast = false;
    Clock::time_point lastKill, fourthKill;
    for (int kill = 1; kill <= 5; ++kill)
    {
        hits += killWebProcesses (helper);
        lastKill = Clock::now();
        if (kill == 5)
            break;

        const auto nextKill = lastKill + std::chrono::seconds (3);
        if (kill == 4)
        {
            fourthKill = lastKill;
            // The screen shows the message on the background, not the page's last frame.
            ASSERT_TRUE (pumpUntil ([&] { return h.browser->getWaitingMessage().isNotEmpty(); }, RecoveryTimes::stopNoticedMs));
            EXPECT_TRUE (h.browser->getWaitingMessage().startsWith ("The page stopped. Trying again in ")) << h.browser->getWaitingMessage();
            EXPECT_TRUE (pumpUntil ([&] { return showsMessageOnBackground (*h.browser, background); }, RecoveryTimes::stopNoticedMs));
        }
        // Three seconds between kills is what is tested; the message loop runs meanwhile.
        pumpUntil ([&] {
            messageWhileFast = messageWhileFast || (kill < 4 && h.browser->getWaitingMessage().isNotEmpty());
            return Clock::now() >= nextKill;
        }, 4000);
    }
    EXPECT_GE (hits, 4) << "each of the first four kills found a web process";
    EXPECT_FALSE (messageWhileFast) << "a message while the page was still reloaded at once";

    // Tried again when the wait it showed is over (the fifth stop came during it): the message
    // gone, then the page loaded again and drawing.
    const auto loadsBefore = h.count ("loaded");
    ASSERT_TRUE (pumpUntil ([&] { return h.browser->getWaitingMessage().isEmpty(); },
                            std::max (1, RecoveryTimes::slowTryLatestMs - (int) (secondsSince (fourthKill) * 1000))))
        << "still waiting " << secondsSince (fourthKill) << " s after the fourth stop";
    const auto triedAfter = secondsSince (fourthKill);
    EXPECT_GE (triedAfter * 1000, RecoveryTimes::slowTryEarliestMs) << "tried again before the wait was over";
    ASSERT_TRUE (h.waitFor ("loaded", loadsBefore + 1));
    EXPECT_TRUE (pageIsLive (*h.browser, viewMs));
    std::printf ("five web process kills 3 s apart: tried again %.1f s after the fourth, the page live again %.1f s after that\n",
                 triedAfter, secondsSince (fourthKill) - triedAfter);
    EXPECT_TRUE (h.browser->getWaitingMessage().isEmpty());
    EXPECT_EQ (h.browser->getHelperProcessId(), helper);
    h.emit ("ping", 1);
    EXPECT_TRUE (h.waitFor ("pong"));
}

// The pool: no spare before a view opened; then one, whose page process already runs, which
// the next view takes with its own background colour; none once the last keeper has gone.
TEST (HelperPool, TheNextViewTakesTheSpareWhichEndsWithTheLastKeeper)
{
    namespace Pool = TesselPlatform::HelperPool;
    auto keeper = std::make_unique<Pool::Keeper>();
    pumpFor (200);
    EXPECT_EQ (Pool::getSpareProcessId(), 0);

    {
        Harness first ("first", juce::Colour (0xff16140f));
        first.load();
        ASSERT_TRUE (first.waitFor ("loaded"));
    }
    ASSERT_TRUE (pumpUntil ([] { return Pool::getSpareProcessId() != 0; }, viewMs));
    const auto spare = Pool::getSpareProcessId();
    EXPECT_TRUE (pumpUntil ([&] { return ! webProcessesBelow (spare).empty(); }, viewMs)) << "the spare's page process never started";

    {
        const juce::Colour background (0xff40c060);
        Harness next ("next", background);
        next.browser->goToURL (WebBrowserComponent::getResourceProviderRoot() + "nothere.html");
        EXPECT_EQ (next.browser->getHelperProcessId(), spare);
        ASSERT_TRUE (pumpUntil ([&] { return next.requested.contains ("juce://juce.backend/nothere.html"); }, viewMs));
        EXPECT_TRUE (pumpUntil ([&] { return closeTo (screenColourAt (*next.browser, { 160, 120 }), background); }, viewMs))
            << screenColourAt (*next.browser, { 160, 120 }).toDisplayString (false);

        next.load();
        ASSERT_TRUE (next.waitFor ("loaded"));
        next.emit ("ping", 1);
        EXPECT_TRUE (next.waitFor ("pong"));
    }

    ASSERT_TRUE (pumpUntil ([&] { return Pool::getSpareProcessId() != 0; }, viewMs));
    const auto nextSpare = Pool::getSpareProcessId();
    EXPECT_NE (nextSpare, spare);
    keeper.reset();
    EXPECT_EQ (Pool::getSpareProcessId(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return ! processExists (nextSpare); }, viewMs)) << "the spare outlived the last keeper";
}

// A helper whose connection is gone before its main loop runs (a spare that a closing host never
// used, or a window closed at once) ends at once, and says nothing into the host's log.
TEST (HelperProcess, AHelperWhoseConnectionClosesAtOnceEndsQuietly)
{
    for (const bool spare : { false, true })
    {
        SCOPED_TRACE (spare ? "spare" : "window");
        int ends[2];
        int log[2];
        ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);   // the helper gets only its dups
        ASSERT_EQ (::pipe2 (log, O_CLOEXEC), 0);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, ends[1], 3);
        posix_spawn_file_actions_adddup2 (&actions, log[1], 2);
        const auto path = TesselPlatform::HelperProcess::findExecutable().getFullPathName().toStdString();
        std::vector<std::string> words { path, "--fd", "3", "--native-integration" };
        if (spare)
            words.push_back ("--spare");
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);
        pid_t pid = 0;
        const int started = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        ::close (ends[1]);
        ::close (log[1]);
        ::close (ends[0]);   // gone before the helper could start its loop
        ASSERT_EQ (started, 0);

        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = ::read (log[0], buffer, sizeof (buffer))) > 0;)
            said.append (buffer, (size_t) n);
        ::close (log[0]);
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
        EXPECT_EQ (said.find ("CRITICAL"), std::string::npos) << said;
    }
}

// A host may make a view only to ask whether there is one and delete it at once, before it
// reaches a window (Ardour does so before each opening of an editor it has deleted). Such a
// view starts no helper and leaves the spare to the next view, which takes it once it is put
// in a window after its page was asked for.
TEST (HelperPool, AViewOutsideAWindowStartsNoHelperAndLeavesTheSpare)
{
    namespace Pool = TesselPlatform::HelperPool;
    auto keeper = std::make_unique<Pool::Keeper>();
    {
        Harness first ("first");
        first.load();
        ASSERT_TRUE (first.waitFor ("loaded"));
    }
    ASSERT_TRUE (pumpUntil ([] { return Pool::getSpareProcessId() != 0; }, viewMs));
    const auto spare = Pool::getSpareProcessId();

    const auto outOfItsWindow = [] (Harness& h) { h.window.removeChildComponent (h.browser.get()); };
    for (int i = 0; i < 3; ++i)
    {
        Harness probe ("probe");
        outOfItsWindow (probe);
        probe.load();
        EXPECT_FALSE (probe.browser->isHelperRunning());
    }
    pumpFor (300);
    EXPECT_EQ (Pool::getSpareProcessId(), spare);
    EXPECT_TRUE (processExists (spare)) << "the spare was ended by a view that never reached a window";

    Harness next ("next");
    outOfItsWindow (next);
    next.load ("?second");
    EXPECT_FALSE (next.browser->isHelperRunning());
    next.window.addAndMakeVisible (*next.browser);
    EXPECT_EQ (next.browser->getHelperProcessId(), spare);
    ASSERT_TRUE (next.waitFor ("loaded"));
    EXPECT_EQ (next.last ("loaded")["search"].toString(), "?second");
    next.emit ("ping", 1);
    EXPECT_TRUE (next.waitFor ("pong"));
    keeper.reset();
}

TEST (WebBrowserComponent, TwoComponentsWorkIndependently)
{
    Harness a ("first"), b ("second");
    a.load ("?who=a");
    b.load ("?who=b");
    ASSERT_TRUE (a.waitFor ("loaded"));
    ASSERT_TRUE (b.waitFor ("loaded"));
    EXPECT_EQ (a.last ("loaded")["search"].toString(), "?who=a");
    EXPECT_EQ (b.last ("loaded")["search"].toString(), "?who=b");
    EXPECT_NE (a.browser->getHelperProcessId(), b.browser->getHelperProcessId());

    a.emit ("ping", "to a");
    b.emit ("fetch", makeObject ({ { "path", "data.json" } }));
    ASSERT_TRUE (a.waitFor ("pong"));
    ASSERT_TRUE (b.waitFor ("fetched"));
    pumpFor (200);
    EXPECT_EQ (b.count ("pong"), 0);
    EXPECT_EQ (a.count ("fetched"), 0);
    EXPECT_EQ (b.last ("fetched")["body"].toString(), "{\"tag\":\"second\"}");

    // One going away leaves the other working.
    const auto pidA = a.browser->getHelperProcessId();
    a.browser.reset();
    b.emit ("ping", "to b");
    ASSERT_TRUE (b.waitFor ("pong"));
    EXPECT_TRUE (pumpUntil ([&] { return ! processExists (pidA); }));
}

TEST (WebBrowserComponent, DestroyedWhileEventsAreInFlight)
{
    int callsAfterDestruction = 0;
    bool destroyed = false;
    int pid = 0;
    {
        Harness h;
        h.browser.reset(); // rebuilt with a listener that notices late calls
        auto options = WebBrowserComponent::Options {}
                           .withNativeIntegrationEnabled()
                           .withResourceProvider ([&h] (const juce::String& a) { return h.serve (a); })
                           .withEventListener ("loaded", [&] (const juce::var&) { h.received.push_back ({ "loaded", {} }); })
                           .withEventListener ("seq", [&] (const juce::var&) { callsAfterDestruction += destroyed ? 1 : 0; })
                           .withEventListener ("pong", [&] (const juce::var&) { callsAfterDestruction += destroyed ? 1 : 0; });
        h.browser = std::make_unique<WebBrowserComponent> (options);
        h.window.addAndMakeVisible (*h.browser);
        h.browser->setBounds (h.window.getLocalBounds());
        h.load();
        ASSERT_TRUE (h.waitFor ("loaded"));
        pid = h.browser->getHelperProcessId();

        h.emit ("emitMany", makeObject ({ { "count", 5000 } }));
        for (int i = 0; i < 2000; ++i)
            h.emit ("ping", i);
        pumpFor (30); // some answers are on their way, some already queued for delivery
        h.browser.reset();
        destroyed = true;
    }

    pumpFor (500);
    EXPECT_EQ (callsAfterDestruction, 0);
    EXPECT_TRUE (pumpUntil ([&] { return ! processExists (pid); })) << "helper " << pid << " still there";
}

// A helper killed from outside: it is reaped at once (no zombie), and the component takes a
// new helper and loads its page again. Letting go of the dead helper's window raises no X
// error in the host's handler.
TEST (WebBrowserComponent, AKilledHelperIsReapedAndItsPageComesBackInANewOne)
{
    const juce::Colour background (0xff30a050);
    Harness h ("page", background);
    ASSERT_TRUE (loadLivePage (h));

    const auto pid = h.browser->getHelperProcessId();
    ASSERT_GT (pid, 0);
    const int xErrorsBefore = JuceEnvironment::xWindowErrors;
    ::kill (pid, SIGKILL);
    const auto killed = Clock::now();

    // Tried again at once, without a wait, in a new helper.
    bool waited = false;
    ASSERT_TRUE (pumpUntil ([&] { waited = waited || h.browser->getWaitingMessage().isNotEmpty(); return h.count ("loaded") >= 2; }, viewMs));
    EXPECT_FALSE (waited) << "the view waited to try again";
    EXPECT_EQ (h.last ("loaded")["search"].toString(), "?live");
    EXPECT_TRUE (pageIsLive (*h.browser, viewMs));
    std::printf ("killed helper: the page live again %.1f s later\n", secondsSince (killed));
    EXPECT_TRUE (h.browser->isHelperRunning());
    EXPECT_NE (h.browser->getHelperProcessId(), pid);
    EXPECT_TRUE (h.browser->getWaitingMessage().isEmpty());
    h.emit ("ping", 1);
    EXPECT_TRUE (h.waitFor ("pong"));

    EXPECT_TRUE (pumpUntil ([] { return zombieChildren().empty(); }, 5000)) << zombieChildren().size() << " zombies";
    EXPECT_FALSE (processExists (pid));
    EXPECT_EQ (JuceEnvironment::xWindowErrors, xErrorsBefore);
}

// The helper's end of its channel to this process is the helper's alone. The processes WebKit
// starts for it (the page's web process, the network process) hold neither that nor any other
// socket or pipe of this process: one that held the channel would keep it open after the
// helper died, and the view would learn of the death only when that process ended as well.
// This process's standard input is a pipe here, as a host's may be; only its standard output
// and error (its log) may be passed on.
TEST (WebBrowserComponent, OnlyTheHelperHoldsItsChannel)
{
    using ScreenAndProcessProbes::descriptorsOf;
    struct PipeAsInput
    {
        PipeAsInput()
        {
            saved = ::fcntl (STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
            if (::pipe2 (ends, O_CLOEXEC) == 0)
                ::dup2 (ends[0], STDIN_FILENO);
        }
        ~PipeAsInput()
        {
            ::dup2 (saved, STDIN_FILENO);
            for (auto fd : { saved, ends[0], ends[1] })
                ::close (fd);
        }
        int saved = -1, ends[2] { -1, -1 };
    } input;
    ASSERT_EQ (descriptorsOf ((int) getpid())[STDIN_FILENO].rfind ("pipe:[", 0), 0u);

    Harness h;
    ASSERT_TRUE (loadLivePage (h));
    const auto helper = h.browser->getHelperProcessId();
    const auto channel = descriptorsOf (helper)[3];
    ASSERT_EQ (channel.rfind ("socket:[", 0), 0u) << "the helper's fd 3 is " << channel;

    const auto socketOrPipe = [] (const std::string& target) { return target.rfind ("socket:[", 0) == 0 || target.rfind ("pipe:[", 0) == 0; };
    std::set<std::string> ours { channel };
    for (auto& [fd, target] : descriptorsOf ((int) getpid()))
        if (fd != STDOUT_FILENO && fd != STDERR_FILENO && socketOrPipe (target))
            ours.insert (target);

    ASSERT_FALSE (webProcessesBelow (helper).empty());
    std::vector<ScreenAndProcessProbes::Process> others { { helper, "helper" } };
    for (auto& process : ScreenAndProcessProbes::descendants (helper))
        others.push_back (process);
    for (auto& process : others)
        for (auto& [fd, target] : descriptorsOf (process.pid))
            if (! (process.pid == helper && target == channel))
                EXPECT_EQ (ours.count (target), 0u) << process.name << " (" << process.pid << ") holds " << target << " at fd " << fd
                                                     << (target == channel ? ", the helper's channel" : "");
}

// A helper that dies while its page's web process is still starting (here the one it started
// after the last was killed, held where it stands) is seen gone at once: it is reaped, and the
// page comes back in a new helper as soon as any page boots, whatever that web process does.
TEST (WebBrowserComponent, AHelperKilledWhileItsWebProcessStartsIsReapedAtOnce)
{
    Harness h;
    ASSERT_TRUE (loadLivePage (h));
    const auto helper = h.browser->getHelperProcessId();
    const auto first = webProcessesBelow (helper);
    ASSERT_EQ (first.size(), 1u);
    ASSERT_EQ (::kill (first.front(), SIGKILL), 0);

    int starting = 0;
    ASSERT_TRUE (pumpUntil ([&] {
        for (auto pid : webProcessesBelow (helper))
            if (pid != first.front())
                starting = pid;
        return starting != 0;
    }, viewMs)) << "the helper did not start its page's web process again";

    struct Held   // ended whatever the test's outcome: nothing else would end it
    {
        int pid;
        ~Held() { ::kill (pid, SIGKILL); }
    } held { starting };
    ::kill (starting, SIGSTOP);
    const auto loadsBefore = h.count ("loaded");
    ::kill (helper, SIGKILL);
    const auto killed = Clock::now();

    ASSERT_TRUE (pumpUntil ([&] { return ! processExists (helper) && h.browser->getHelperProcessId() != helper; },
                            RecoveryTimes::stopNoticedMs))
        << "the dead helper was not reaped and replaced within " << RecoveryTimes::stopNoticedMs << " ms";
    const auto reapedAfter = secondsSince (killed);
    ASSERT_TRUE (h.waitFor ("loaded", loadsBefore + 1));
    EXPECT_TRUE (pageIsLive (*h.browser, viewMs));
    std::printf ("helper killed while its web process started: reaped and replaced %.2f s later, the page live again %.1f s after the kill\n",
                 reapedAfter, secondsSince (killed));
    EXPECT_NE (h.browser->getHelperProcessId(), 0);
    EXPECT_TRUE (zombieChildren().empty()) << zombieChildren().size() << " zombies";
}

// A helper that dies and cannot be started again for a while (here its file is gone): after
// the tries at once, the component shows its message on its background colour, drops what is
// sent meanwhile, and keeps trying at the slower pace until a helper starts again.
TEST (WebBrowserComponent, AHelperThatCannotStartAgainIsTriedUntilItCan)
{
    const juce::Colour background (0xff603010);
    Harness h ("page", background);
    ASSERT_TRUE (loadLivePage (h));

    HelperOverride missing (juce::File ("/nonexistent/tessel-webview-helper"));
    ::kill (h.browser->getHelperProcessId(), SIGKILL);

    ASSERT_TRUE (pumpUntil ([&] { return h.browser->getWaitingMessage().isNotEmpty(); }, viewMs));
    EXPECT_FALSE (h.browser->isHelperRunning());
    EXPECT_EQ (h.browser->getHelperProcessId(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return showsMessageOnBackground (*h.browser, background); }, 5000));
    EXPECT_TRUE (closeTo (h.browser->createComponentSnapshot (h.browser->getLocalBounds()).getPixelAt (10, 10), background));

    h.emit ("ping", 1);
    h.browser->setBounds (0, 0, 300, 220);
    pumpFor (200);
    EXPECT_EQ (h.count ("pong"), 0);

    // The next try, at most one wait later, starts a helper: the message goes, the page comes back.
    missing.end();
    const auto helperBack = Clock::now();
    ASSERT_TRUE (pumpUntil ([&] { return h.browser->getWaitingMessage().isEmpty(); }, RecoveryTimes::slowTryLatestMs))
        << "still waiting " << secondsSince (helperBack) << " s after the helper's file came back";
    const auto triedAfter = secondsSince (helperBack);
    ASSERT_TRUE (h.waitFor ("loaded", 2));
    EXPECT_TRUE (pageIsLive (*h.browser, viewMs));
    std::printf ("helper file back: tried again %.1f s later, the page live again %.1f s after that\n",
                 triedAfter, secondsSince (helperBack) - triedAfter);
    EXPECT_TRUE (h.browser->getWaitingMessage().isEmpty());
    EXPECT_TRUE (pumpUntil ([] { return zombieChildren().empty(); }, 5000)) << zombieChildren().size() << " zombies";
}

TEST (WebBrowserComponent, MissingHelperLeavesTheBackgroundColour)
{
    TesselPlatform::HelperProcess::setExecutableOverride (juce::File ("/nonexistent/tessel-webview-helper"));
    const juce::Colour background (0xff603010);
    Harness h ("page", background);
    h.load();
    h.emit ("ping", 1);
    pumpFor (300);
    TesselPlatform::HelperProcess::setExecutableOverride ({});

    EXPECT_FALSE (h.browser->isHelperRunning());
    EXPECT_EQ (h.browser->getHelperProcessId(), 0);
    EXPECT_TRUE (h.received.empty());
    EXPECT_TRUE (closeTo (screenColourAt (*h.browser, { 100, 100 }), background))
        << screenColourAt (*h.browser, { 100, 100 }).toDisplayString (false);
}

TEST (WebBrowserComponent, PageStoragePersistsForTheNextComponent)
{
    {
        Harness first;
        first.load();
        ASSERT_TRUE (first.waitFor ("loaded"));
        first.emit ("store", makeObject ({ { "key", "corvane.presets" }, { "value", "[1,2,3]" } }));
        ASSERT_TRUE (first.waitFor ("stored"));
    }

    Harness second;
    second.load();
    ASSERT_TRUE (second.waitFor ("loaded"));
    second.emit ("load", makeObject ({ { "key", "corvane.presets" } }));
    ASSERT_TRUE (second.waitFor ("storedValue"));
    EXPECT_EQ (second.last ("storedValue")["value"].toString(), "[1,2,3]");
}

//==============================================================================
// Figures for the record: one page event's round trip and the helper's memory.
TEST (WebBrowserComponentFigures, RoundTripAndResidentMemory)
{
    Harness h;
    h.load();
    ASSERT_TRUE (h.waitFor ("loaded"));
    pumpFor (300);

    std::vector<double> micros;
    for (int i = 0; i < 1000; ++i)
    {
        const auto start = Clock::now();
        h.emit ("ping", makeObject ({ { "i", i } }));
        ASSERT_TRUE (h.waitFor ("pong", i + 1));
        micros.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
    }
    std::sort (micros.begin(), micros.end());

    const auto pid = h.browser->getHelperProcessId();
    const long helperKb = residentKilobytes (pid), helperAnonKb = residentKilobytes (pid, "RssAnon");
    long childrenKb = 0, childrenAnonKb = 0;
    for (auto child : childrenOf (pid))
    {
        childrenKb += residentKilobytes (child);
        childrenAnonKb += residentKilobytes (child, "RssAnon");
    }

    std::printf ("round trip: median %.0f us, 90th percentile %.0f us\n", micros[500], micros[900]);
    std::printf ("resident memory: helper %ld KiB (own %ld KiB), its WebKit processes %ld KiB (own %ld KiB)\n",
                 helperKb, helperAnonKb, childrenKb, childrenAnonKb);
    RecordProperty ("roundTripMedianMicroseconds", (int) micros[500]);
    RecordProperty ("helperResidentKiB", (int) helperKb);
    EXPECT_GT (helperKb, 0);
}

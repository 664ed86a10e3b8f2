// The stand-alone program shows the page: started on the virtual display, every part of its
// window holds many colours after start-up, not just the editor's background colour. The screenshot is
// kept as standalone-screenshot.png in the test's working folder for a person to look at.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>
#include <thread>

namespace
{
juce::Image grabScreen()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    auto* x = XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    if (x != nullptr)
    {
        for (int py = 0; py < attributes.height; ++py)
            for (int px = 0; px < attributes.width; ++px)
            {
                const auto p = XGetPixel (x, px, py);
                image.setPixelAt (px, py, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
            }
        XDestroyImage (x);
    }
    XCloseDisplay (display);
    return image;
}

TEST (Standalone, ShowsThePageAfterStartUp)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile home ("home");
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getFile().getChildFile ("cache").getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (TESSEL_STANDALONE, 0));

    // The page has drawn when every ninth of the window (a 3 x 3 grid) holds many distinct
    // colours: the page fills the whole window with controls, text and textured background, so
    // each part shows hundreds to thousands of colours, and still does under the guided tour's
    // dimming or whatever frame the logo video shows. A window showing only its background
    // holds a handful, the title bar a hundred or two, and the loading splash draws its logo in
    // the middle only, over a plain gradient of a few dozen shades.
    juce::Image shot;
    juce::Rectangle<int> window;
    std::array<int, 9> coloursPerPart {};
    const auto pageShown = [&] { return *std::min_element (coloursPerPart.begin(), coloursPerPart.end()) >= 400; };
    const auto describe = [&] {
        juce::String text = "window " + window.toString() + ", distinct colours per ninth:";
        for (auto n : coloursPerPart)
            text << " " << n;
        return text;
    };
    // The program starts its web view helper and the page boots in it: seconds, but many more
    // on a small, loaded machine. The screen is looked at twice a second until then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (90);
    while (! pageShown() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        shot = grabScreen();
        ASSERT_TRUE (shot.isValid());

        // The program's window: everything that is not the black root window.
        int left = shot.getWidth(), top = shot.getHeight(), right = 0, bottom = 0;
        for (int y = 0; y < shot.getHeight(); y += 2)
            for (int x = 0; x < shot.getWidth(); x += 2)
                if (shot.getPixelAt (x, y).getARGB() != 0xff000000)
                {
                    left = std::min (left, x); right = std::max (right, x);
                    top = std::min (top, y); bottom = std::max (bottom, y);
                }
        if (right <= left || bottom <= top)
            continue;
        window = { left, top, right - left, bottom - top };

        for (int part = 0; part < 9; ++part)
        {
            const auto column = part % 3, row = part / 3;
            const auto x0 = window.getX() + window.getWidth() * column / 3, x1 = window.getX() + window.getWidth() * (column + 1) / 3;
            const auto y0 = window.getY() + window.getHeight() * row / 3, y1 = window.getY() + window.getHeight() * (row + 1) / 3;
            std::vector<juce::uint32> colours;
            colours.reserve ((size_t) ((x1 - x0) * (y1 - y0)));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    colours.push_back (shot.getPixelAt (x, y).getARGB());
            std::sort (colours.begin(), colours.end());
            coloursPerPart[(size_t) part] = (int) (std::unique (colours.begin(), colours.end()) - colours.begin());
        }
    }

    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File::getCurrentWorkingDirectory().getChildFile ("standalone-screenshot.png"));
    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (shot, out);
    }

    program.kill();
    EXPECT_TRUE (pageShown()) << describe() << ": some part shows no page";
    EXPECT_GT (window.getWidth(), 640);
}
} // namespace

// The stand-alone program shows the page: started on the virtual display, its window holds
// many colours after start-up, not just the editor's background colour. The screenshot is
// kept as standalone-screenshot.png in the test's working folder for a person to look at.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <map>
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

    // The page has drawn when the window's most common colour no longer covers most of it and
    // bright pixels (pads, rails, labels) make up a visible part of it: the loading splash is a
    // dark gradient with one faint line of text, which passes the first test but not the second.
    juce::Image shot;
    double largestShare = 1.0, brightShare = 0.0;
    juce::Rectangle<int> window;
    const auto pageShown = [&] { return largestShare <= 0.5 && brightShare >= 0.03; };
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

        std::map<juce::uint32, int> counts;
        int total = 0, bright = 0;
        for (int y = window.getY(); y < window.getBottom(); y += 2)
            for (int x = window.getX(); x < window.getRight(); x += 2)
            {
                const auto colour = shot.getPixelAt (x, y);
                ++counts[colour.getARGB()];
                bright += std::max ({ colour.getRed(), colour.getGreen(), colour.getBlue() }) >= 160 ? 1 : 0;
                ++total;
            }
        int most = 0;
        for (auto& c : counts)
            most = std::max (most, c.second);
        largestShare = (double) most / total;
        brightShare = (double) bright / total;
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
    EXPECT_LT (largestShare, 0.5) << "window " << window.toString() << " is mostly one colour";
    EXPECT_GE (brightShare, 0.03) << "window " << window.toString() << " shows no page beyond the loading splash";
    EXPECT_GT (window.getWidth(), 640);
}
} // namespace

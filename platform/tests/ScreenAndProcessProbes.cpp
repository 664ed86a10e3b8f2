#include "platform/tests/ScreenAndProcessProbes.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace ScreenAndProcessProbes
{
juce::Image screenImage (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return image;
    if (auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int px = 0; px < area.getWidth(); ++px)
            {
                const auto p = XGetPixel (x, px, y);
                pixels.setPixelColour (px, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
            }
        XDestroyImage (x);
    }
    XCloseDisplay (display);
    return image;
}

juce::Image screenImage (juce::Component& c)
{
    return screenImage (c.getScreenBounds());
}

std::vector<int> childrenOf (int parent, char state)
{
    std::vector<int> out;
    if (auto* dir = opendir ("/proc"))
    {
        while (auto* entry = readdir (dir))
        {
            const int candidate = std::atoi (entry->d_name);
            if (candidate <= 0)
                continue;
            std::ifstream stat ("/proc/" + std::to_string (candidate) + "/stat");
            std::string text;
            std::getline (stat, text);
            // The name in parentheses may hold spaces and parentheses itself: read after the last.
            const auto close = text.rfind (')');
            if (close == std::string::npos)
                continue;
            int parentSeen = 0;
            char stateSeen = 0;
            if (std::sscanf (text.c_str() + close + 1, " %c %d", &stateSeen, &parentSeen) == 2 && parentSeen == parent
                && (state == 0 || stateSeen == state))
                out.push_back (candidate);
        }
        closedir (dir);
    }
    return out;
}

std::vector<int> zombieChildren()
{
    return childrenOf ((int) getpid(), 'Z');
}
} // namespace ScreenAndProcessProbes

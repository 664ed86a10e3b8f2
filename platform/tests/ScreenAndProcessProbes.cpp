/*
 * Reads an area of the screen into an image and inspects processes through /proc. Every call reads
 * afresh from the X server or /proc and keeps nothing between calls. Each process is known by its
 * stat line, which gives its name, state, parent and CPU time. The other functions filter all
 * processes by parent into children, descendants, processes named like the web engine's, and
 * zombies, or list a process's open descriptors.
 */
#include "platform/tests/ScreenAndProcessProbes.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace ScreenAndProcessProbes
{
juce::Image screenImage (juce::Rectangle<int> area)
{
    // The image is cleared and at least one pixel each way. When no display opens or the grab
    // fails, that blank image is returned.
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
                // The pixel value is split into red at bits 16–23, green at 8–15 and blue at 0–7.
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

namespace
{
struct Stat
{
    std::string name;
    char state = 0;
    int parent = 0;
    double cpuSeconds = 0.0;
};

// One process's /proc/PID/stat; nothing once it has gone.
std::optional<Stat> readStat (int pid)
{
    // For a process that has gone, the file does not open, the text stays empty and no parenthesis
    // is found.
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (file, text);
    // The name in parentheses may hold spaces and parentheses itself: read after the last.
    const auto open = text.find ('('), close = text.rfind (')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;

    Stat stat;
    stat.name = text.substr (open + 1, close - open - 1);
    unsigned long long user = 0, system = 0;
    // After the name: state, parent, then ten more fields before the user and system times.
    if (std::sscanf (text.c_str() + close + 1, " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                     &stat.state, &stat.parent, &user, &system) != 4)
        return std::nullopt;
    // Clock ticks become seconds, e.g. 250 ticks at 100 per second give 2.5 s.
    stat.cpuSeconds = double (user + system) / (double) sysconf (_SC_CLK_TCK);
    return stat;
}

std::vector<std::pair<int, Stat>> allProcesses()
{
    std::vector<std::pair<int, Stat>> out;
    if (auto* dir = opendir ("/proc"))
    {
        // Entries like "self" have no number and give 0, so they are skipped, as is a process that
        // exits before its stat is read.
        while (auto* entry = readdir (dir))
            if (const int pid = std::atoi (entry->d_name); pid > 0)
                if (auto stat = readStat (pid))
                    out.emplace_back (pid, std::move (*stat));
        closedir (dir);
    }
    return out;
}
} // namespace

std::vector<int> childrenOf (int parent, char state)
{
    std::vector<int> out;
    for (auto& [pid, stat] : allProcesses())
        if (stat.parent == parent && (state == 0 || stat.state == state))
            out.push_back (pid);
    return out;
}

// Walks breadth-first as parents grows, e.g. root 10 with child 11 and grandchild 12 gives 11 then
// 12. Zombies are left out and their children are not followed.
std::vector<Process> descendants (int root)
{
    const auto all = allProcesses();
    std::vector<Process> found;
    std::vector<int> parents { root };
    for (size_t i = 0; i < parents.size(); ++i)
        for (auto& [pid, stat] : all)
            if (stat.parent == parents[i] && stat.state != 'Z')
            {
                parents.push_back (pid);
                found.push_back ({ pid, stat.name });
            }
    return found;
}

std::vector<Process> thisProgram()
{
    auto all = descendants ((int) getpid());
    // The calling process comes first, under the name "program".
    all.insert (all.begin(), { (int) getpid(), "program" });
    return all;
}

std::vector<int> webProcessesBelow (int helper)
{
    std::vector<int> found;
    for (auto& process : descendants (helper))
        if (process.name == "WebKitWebProces")
            found.push_back (process.pid);
    return found;
}

std::map<int, std::string> descriptorsOf (int pid)
{
    std::map<int, std::string> out;
    const auto folder = "/proc/" + std::to_string (pid) + "/fd";
    if (auto* dir = opendir (folder.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            const int fd = std::atoi (entry->d_name);
            if (fd == 0 && std::string (entry->d_name) != "0")
                continue;   // "." and ".."
            char target[4096];
            // The target is not zero-terminated, so the string is built from the returned length;
            // longer targets are cut at 4095 bytes.
            const auto n = readlink ((folder + "/" + entry->d_name).c_str(), target, sizeof (target) - 1);
            if (n > 0)
                out[fd] = std::string (target, (size_t) n);
        }
        closedir (dir);
    }
    return out;
}

double cpuSeconds (int pid)
{
    const auto stat = readStat (pid);
    // A process that has gone counts as 0 s.
    return stat ? stat->cpuSeconds : 0.0;
}

std::vector<int> zombieChildren()
{
    // Children of this process that have exited but have not been waited for.
    return childrenOf ((int) getpid(), 'Z');
}
} // namespace ScreenAndProcessProbes

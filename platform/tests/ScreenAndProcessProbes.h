#pragma once
// What the tests of web views and windows look at from outside: the pixels the X server shows,
// and the processes below this one. For the platform's and the editor's tests; X11 stays in
// the .cpp, away from the framework's and the test framework's names.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

namespace ScreenAndProcessProbes
{
/** What the screen shows in an area of the root window (screen coordinates). */
juce::Image screenImage (juce::Rectangle<int> area);

/** What the screen shows of a component. */
juce::Image screenImage (juce::Component& c);

/** The processes whose parent is `parent` and, when `state` is not 0, whose state letter it is
    ('Z' for one that ended and was not reaped). */
std::vector<int> childrenOf (int parent, char state = 0);

/** This process's children that have ended and were not reaped. */
std::vector<int> zombieChildren();

struct Process
{
    int pid;
    std::string name;   // as /proc shows it: "WebKitWebProces" for a page's web process
};

/** Every living process below `root`, children before grandchildren. */
std::vector<Process> descendants (int root);

/** This process (named "program") and every living process below it. */
std::vector<Process> thisProgram();

/** The page's web processes (WebKit's, named "WebKitWebProces") below a web view's helper. */
std::vector<int> webProcessesBelow (int helper);

/** What each of a process's open descriptors refers to, by number, as /proc shows it
    ("socket:[123]", "pipe:[45]", "/dev/null"); nothing once it has gone. A socket or pipe is
    one object wherever its text is the same; other texts (a file's name, "anon_inode:[eventfd]")
    may name objects that differ. */
std::map<int, std::string> descriptorsOf (int pid);

/** CPU time a process has used so far (user and system), in seconds; 0 once it has gone. */
double cpuSeconds (int pid);
} // namespace ScreenAndProcessProbes

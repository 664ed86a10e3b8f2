#pragma once
// What reaches the screen, as the X server records it: every rectangle drawn on the display
// (XDamage on the root window, raw rectangles), grouped into screen updates. Drawing that
// lands within 3 ms of server time counts as one update, since one repaint of the web view
// arrives as a burst of rectangles.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace EditorBench
{
struct Box
{
    int x = 0, y = 0, w = 0, h = 0;

    long area() const { return (long) w * h; }
    bool intersects (const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    Box clippedTo (const Box& o) const;
};

struct ScreenUpdate
{
    unsigned long time = 0;   // server milliseconds of its first rectangle
    std::vector<Box> rects;
};

// The area covered by the union of the boxes.
long unionArea (const std::vector<Box>& boxes);

class ScreenDamage
{
public:
    ScreenDamage();
    ~ScreenDamage();

    bool isWorking() const { return working; }

    // Forgets what was drawn so far.
    void restart();

    // The updates since the last restart().
    std::vector<ScreenUpdate> updates();

private:
    void run();

    struct Pending;
    std::unique_ptr<Pending> pending;
    std::atomic<bool> stopping { false };
    std::atomic<bool> working { true };   // false once the reader found no display or no XDamage
    std::thread reader;
};

struct Region
{
    std::string name;
    Box box;
};

// Prints updates per second, the mean share of the window that each update drew (its
// rectangles' union), the mean number of rectangles per update, and for each region how
// many updates a second drew on it.
void printScreenUpdates (const std::vector<ScreenUpdate>& updates, double seconds, const Box& window,
                         const std::vector<Region>& regions);
} // namespace EditorBench

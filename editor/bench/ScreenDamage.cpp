/*
 * Records what the X server draws and summarises it per window. The constructor starts a reader
 * thread in run(), which opens its own display connection, asks XDamage for raw rectangles on the
 * root window and groups them into updates. restart() and updates() share that list with the
 * reader under Pending's mutex. printScreenUpdates clips each update to the window and measures
 * its union, so overlapping rectangles count once. The destructor sets stopping and joins; the 100
 * ms poll bounds that wait.
 */
#include "ScreenDamage.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <poll.h>

namespace EditorBench
{
// Boxes that only touch or miss give an empty box: {0,0,10,10} clipped to {5,5,10,10} is
// {5,5,5,5}, but clipped to {10,0,5,5} is {}.
Box Box::clippedTo (const Box& o) const
{
    const int left = std::max (x, o.x), top = std::max (y, o.y);
    const int right = std::min (x + w, o.x + o.w), bottom = std::min (y + h, o.y + o.h);
    if (right <= left || bottom <= top)
        return {};
    return { left, top, right - left, bottom - top };
}

// Example: {0,0,10,10} and {5,0,10,10} give xs 0,5,10,15 and ys 0,10, so three 50-pixel cells are
// covered: 150, not 200. The work grows with the cube of the box count.
long unionArea (const std::vector<Box>& boxes)
{
    // Cut the plane at every edge; a cell counts when any box covers it. An update has a few
    // dozen rectangles at most.
    std::vector<int> xs, ys;
    for (const auto& b : boxes)
    {
        xs.insert (xs.end(), { b.x, b.x + b.w });
        ys.insert (ys.end(), { b.y, b.y + b.h });
    }
    std::sort (xs.begin(), xs.end());
    std::sort (ys.begin(), ys.end());
    xs.erase (std::unique (xs.begin(), xs.end()), xs.end());
    ys.erase (std::unique (ys.begin(), ys.end()), ys.end());
    long area = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j)
        {
            const Box cell { xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j] };
            // Every cell lies wholly inside or outside each box, since its edges come from the
            // boxes, so the strict intersects test is exact.
            if (std::any_of (boxes.begin(), boxes.end(), [&] (const Box& b) { return b.intersects (cell); }))
                area += cell.area();
        }
    return area;
}

struct ScreenDamage::Pending
{
    std::mutex lock;
    std::vector<ScreenUpdate> updates;
};

ScreenDamage::ScreenDamage() : pending (std::make_unique<Pending>())
{
    reader = std::thread ([this] { run(); });
}

ScreenDamage::~ScreenDamage()
{
    // The reader checks this at least every 100 ms, so the join returns soon after.
    stopping = true;
    reader.join();
}

void ScreenDamage::restart()
{
    std::lock_guard<std::mutex> hold (pending->lock);
    pending->updates.clear();
}

std::vector<ScreenUpdate> ScreenDamage::updates()
{
    std::lock_guard<std::mutex> hold (pending->lock);
    return pending->updates;
}

void ScreenDamage::run()
{
    auto* display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0;
    if (display == nullptr || ! XDamageQueryExtension (display, &eventBase, &errorBase))
    {
        // isWorking() then reports false, and the callers print no drawing figures.
        working = false;
        if (display != nullptr)
            XCloseDisplay (display);
        return;
    }
    // With raw rectangles each drawn rectangle arrives as its own notify event.
    const auto damage = XDamageCreate (display, DefaultRootWindow (display), XDamageReportRawRectangles);
    XFlush (display);

    constexpr unsigned long burstMs = 3;
    while (! stopping)
    {
        pollfd fd { ConnectionNumber (display), POLLIN, 0 };
        // Xlib may already hold read events, so poll only when its queue is empty; a timeout just
        // loops back to check stopping.
        if (XPending (display) == 0 && poll (&fd, 1, 100) <= 0)
            continue;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&> (event);
            const Box box { notify.area.x, notify.area.y, notify.area.width, notify.area.height };
            std::lock_guard<std::mutex> hold (pending->lock);
            auto& list = pending->updates;
            // An update opens when a rectangle comes more than 3 ms after the current update's
            // first one: rectangles at 1000, 1002 and 1004 ms make two updates.
            if (list.empty() || notify.timestamp - list.back().time > burstMs)
                list.push_back ({ notify.timestamp, {} });
            list.back().rects.push_back (box);
        }
    }
    XDamageDestroy (display, damage);
    XCloseDisplay (display);
}

void printScreenUpdates (const std::vector<ScreenUpdate>& updates, double seconds, const Box& window,
                         const std::vector<Region>& regions)
{
    double shareSum = 0.0, rectSum = 0.0;
    int counted = 0;
    std::vector<int> touching (regions.size(), 0);
    for (const auto& update : updates)
    {
        std::vector<Box> inside;
        for (const auto& r : update.rects)
            if (const auto c = r.clippedTo (window); c.area() > 0)
                inside.push_back (c);
        if (inside.empty())
            continue;
        ++counted;
        shareSum += (double) unionArea (inside) / (double) window.area();
        rectSum += (double) inside.size();
        // A region counts once per update, however many rectangles touch it.
        for (size_t i = 0; i < regions.size(); ++i)
            if (std::any_of (inside.begin(), inside.end(), [&] (const Box& b) { return b.intersects (regions[i].box); }))
                ++touching[i];
    }
    // The means are over updates that drew inside the window only, and are zero when there were
    // none.
    std::printf ("  screen updates %5.1f /s, each drawing %4.1f %% of the window in %4.1f rectangles (mean)\n",
                 counted / seconds, counted > 0 ? 100.0 * shareSum / counted : 0.0, counted > 0 ? rectSum / counted : 0.0);
    for (size_t i = 0; i < regions.size(); ++i)
    {
        const auto& b = regions[i].box;
        std::printf ("    drawn on %-16s (%4d,%4d %4dx%-4d) %5.1f /s\n", regions[i].name.c_str(), b.x, b.y, b.w, b.h, touching[i] / seconds);
    }
}
} // namespace EditorBench

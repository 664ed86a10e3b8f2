/*
 * Keeps at most one helper process started ahead of the next web view. A single Pool behind a
 * mutex counts the live Keepers, holds the spare, and remembers the background and bridge last
 * asked for. take hands out the spare when it still runs and matches, otherwise it starts a fresh
 * helper. It then schedules startSpare after a delay through the message thread's timer. A
 * generation counter voids that scheduled start if a later take, or the last Keeper's destruction,
 * has moved the counter on.
 */
#include "platform/HelperPool.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <unistd.h>

namespace TesselPlatform::HelperPool
{

namespace
{
    // How long after a window took a helper the next spare starts: long enough that it does
    // not compete with that window's page for a small machine's cores while the page boots.
    constexpr int spareDelayMs = 3000;

    // Records the executable and bridge flag the spare was started with, so take can refuse a
    // spare that no longer matches its request.
    struct Spare
    {
        HelperProcess::Running running;
        juce::File executable;
        bool nativeIntegration = false;
    };

    struct Pool
    {
        std::mutex lock;
        int keepers = 0;
        std::optional<Spare> spare;
        // Compared against the value captured when startSpare was scheduled.
        std::uint64_t generation = 0;          // a scheduled start is void once this moves on

        // What the last window asked for; the next spare is made alike.
        juce::Colour background;
        bool nativeIntegration = false;
    };

    Pool& pool()
    {
        static Pool instance;
        return instance;
    }

    // For example, background RGB (10, 20, 30) with both flags set gives "--fd 3 --background
    // 10,20,30 --native-integration --spare". The alpha channel is not passed.
    juce::StringArray argumentsFor (juce::Colour background, bool nativeIntegration, bool spare)
    {
        juce::StringArray arguments { "--fd", "3", "--background",
                                      juce::String (background.getRed()) + "," + juce::String (background.getGreen())
                                          + "," + juce::String (background.getBlue()) };
        if (nativeIntegration)
            arguments.add ("--native-integration");
        if (spare)
            arguments.add ("--spare");
        return arguments;
    }

    /** Ends a spare nobody will take: closing its socket makes it quit. */
    void discard (Spare& spare)
    {
        ::close (spare.running.socket);
        HelperProcess::release (spare.running.pid);
    }

    // Does nothing if the generation moved after scheduling, if no Keeper is left, or if a spare
    // already exists. The start itself happens while the lock is held.
    void startSpare (std::uint64_t scheduledAs)
    {
        auto& p = pool();
        std::lock_guard<std::mutex> guard (p.lock);
        if (p.generation != scheduledAs || p.keepers == 0 || p.spare)
            return;

        const auto executable = HelperProcess::findExecutable();
        if (auto running = HelperProcess::start (executable, argumentsFor (p.background, p.nativeIntegration, true)))
            p.spare = Spare { *running, executable, p.nativeIntegration };
    }
} // namespace

Keeper::Keeper()
{
    auto& p = pool();
    std::lock_guard<std::mutex> guard (p.lock);
    // Only counts. A spare is not started until take is called.
    ++p.keepers;
}

Keeper::~Keeper()
{
    auto& p = pool();
    std::lock_guard<std::mutex> guard (p.lock);
    // Only the last Keeper ends the pool. Bumping the generation voids any pending startSpare, and
    // the spare is discarded.
    if (--p.keepers > 0)
        return;

    ++p.generation;
    if (p.spare)
    {
        discard (*p.spare);
        p.spare.reset();
    }
}

std::optional<HelperProcess::Running> take (juce::Colour background, bool nativeIntegration)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& p = pool();
    std::optional<HelperProcess::Running> taken;
    const auto executable = HelperProcess::findExecutable();

    {
        std::lock_guard<std::mutex> guard (p.lock);

        if (p.spare)
        {
            // Moved out and reset first, so the pool holds no spare whichever branch follows.
            auto spare = std::move (*p.spare);
            p.spare.reset();

            // hasEnded has already reaped an ended spare, so only its socket is closed and it is
            // never released.
            if (HelperProcess::hasEnded (spare.running.pid))
                ::close (spare.running.socket);
            else if (spare.executable == executable && spare.nativeIntegration == nativeIntegration)
                taken = spare.running;
            else
                discard (spare);
        }

        // Stored even when the spare was taken, so the next spare matches this latest request.
        p.background = background;
        p.nativeIntegration = nativeIntegration;
    }

    // A fresh start is made without "--spare".
    if (! taken)
        taken = HelperProcess::start (executable, argumentsFor (background, nativeIntegration, false));

    if (taken)
    {
        std::uint64_t scheduledAs = 0;
        {
            std::lock_guard<std::mutex> guard (p.lock);
            // With no Keeper left, no spare is scheduled.
            if (p.keepers == 0)
                return taken;
            // Each take supersedes any earlier scheduled start, so a burst of windows leads to at
            // most one spare start.
            scheduledAs = ++p.generation;
        }
        juce::Timer::callAfterDelay (spareDelayMs, [scheduledAs] { startSpare (scheduledAs); });
    }

    return taken;
}

int getSpareProcessId()
{
    auto& p = pool();
    std::lock_guard<std::mutex> guard (p.lock);
    return p.spare ? (int) p.spare->running.pid : 0;
}

} // namespace TesselPlatform::HelperPool

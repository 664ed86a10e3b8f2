#pragma once

// When a web view's page that stopped is tried again, and what its window says meanwhile.
// Plain C++17, no framework, so that the rule is tested on its own.

#include <array>
#include <cstdint>
#include <string>

namespace TesselPlatform
{

/** The pace of a web view's tries to bring back its page after the page stopped (its web
    process ended, or its whole helper did). The first tries come at once; once `fastTries`
    tries fall within `fastWindowMs`, a page that stops again is tried `slowIntervalMs` after
    it stopped, for as long as it keeps stopping that often, so that a page that crashes as it
    starts costs little but still comes back when it can. Times are milliseconds on one steady
    clock. One instance per web view; not thread-safe. */
class RecoveryPace
{
public:
    static constexpr int fastTries = 3;
    static constexpr std::int64_t fastWindowMs = 30000;
    static constexpr std::int64_t slowIntervalMs = 10000;

    /** The page stopped at `nowMs`: returns when to try again, `nowMs` itself for a try at
        once. That try counts from then on. */
    std::int64_t nextTry (std::int64_t nowMs);

    /** What the window shows while its page waits to be tried again, `msLeft` before the try. */
    static std::string waitingMessage (std::int64_t msLeft);

private:
    std::array<std::int64_t, fastTries> recentTries {};   // a ring of the last tries' times
    int triesRecorded = 0;                                  // up to fastTries
    int oldest = 0;                                         // the ring's oldest entry once full
};

} // namespace TesselPlatform

#include "platform/RecoveryPace.h"

#include <algorithm>

namespace TesselPlatform
{

std::int64_t RecoveryPace::nextTry (std::int64_t nowMs)
{
    const bool budgetSpent = triesRecorded == fastTries && nowMs - recentTries[(std::size_t) oldest] < fastWindowMs;
    const auto tryAt = budgetSpent ? nowMs + slowIntervalMs : nowMs;

    if (triesRecorded < fastTries)
    {
        recentTries[(std::size_t) triesRecorded++] = tryAt;
    }
    else
    {
        recentTries[(std::size_t) oldest] = tryAt;
        oldest = (oldest + 1) % fastTries;
    }
    return tryAt;
}

std::string RecoveryPace::waitingMessage (std::int64_t msLeft)
{
    // Whole seconds, rounded up: the count never shows 0 while the try is still to come.
    const auto seconds = std::max<std::int64_t> (1, (msLeft + 999) / 1000);
    return "The page stopped. Trying again in " + std::to_string (seconds) + " s.";
}

} // namespace TesselPlatform

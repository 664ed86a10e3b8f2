#include "platform/RecoveryPace.h"

#include <gtest/gtest.h>

#include <vector>

using TesselPlatform::RecoveryPace;

// Each case: the times (s) at which one page stops, and when each stop's try comes. A page can
// only stop again once it has been tried, so every stop comes at or after the previous try.
TEST (RecoveryPace, ThreeTriesIn30SecondsComeAtOnceThenOneEvery10Seconds)
{
    struct Case
    {
        const char* what;
        std::vector<double> stops, tries;
    };

    const std::vector<Case> cases {
        { "three stops in a row are tried at once",
          { 0, 3, 6 }, { 0, 3, 6 } },
        { "the fourth within 30 s waits 10 s, and so does every stop while the page keeps failing",
          { 0, 3, 6, 9, 19.5, 29.6, 39.7 }, { 0, 3, 6, 19, 29.5, 39.6, 49.7 } },
        { "a page killed every 3 s: the fifth stop comes after the slow try",
          { 0, 3, 6, 9, 22 }, { 0, 3, 6, 19, 32 } },
        { "just inside 30 s of the oldest of three tries, the next waits",
          { 0, 1, 2, 29.999 }, { 0, 1, 2, 39.999 } },
        { "at 30 s exactly the oldest try no longer counts",
          { 0, 0, 0, 30 }, { 0, 0, 0, 30 } },
        // The slow try at 19 s still counts: 47 s has three tries in its last 30 s again.
        { "slow tries count towards the budget",
          { 0, 3, 6, 9, 45, 46, 47 }, { 0, 3, 6, 19, 45, 46, 57 } },
        { "a page that stays up long enough gets its fast tries back",
          { 0, 3, 6, 9, 100, 101, 102, 103 }, { 0, 3, 6, 19, 100, 101, 102, 113 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (c.stops.size(), c.tries.size());
        RecoveryPace pace;
        for (std::size_t i = 0; i < c.stops.size(); ++i)
            EXPECT_EQ (pace.nextTry ((std::int64_t) (c.stops[i] * 1000 + 0.5)), (std::int64_t) (c.tries[i] * 1000 + 0.5))
                << "stop " << i << " at " << c.stops[i] << " s";
    }
}

TEST (RecoveryPace, TheMessageCountsWholeSecondsDownToOne)
{
    const std::vector<std::pair<std::int64_t, const char*>> cases {
        { 10000, "The page stopped. Trying again in 10 s." },
        { 9001, "The page stopped. Trying again in 10 s." },
        { 9000, "The page stopped. Trying again in 9 s." },
        { 1001, "The page stopped. Trying again in 2 s." },
        { 1, "The page stopped. Trying again in 1 s." },
        { 0, "The page stopped. Trying again in 1 s." },
        { -40, "The page stopped. Trying again in 1 s." },
    };
    for (auto& [msLeft, text] : cases)
        EXPECT_EQ (RecoveryPace::waitingMessage (msLeft), text) << msLeft << " ms left";
}

#pragma once
// How long the window tests allow a web view to notice that its page stopped and to try it
// again, for every test program that stops pages. The tries' pace is the view's own timers,
// which a loaded machine delays by little; how long a page then takes to boot is up to the
// machine, so the tests wait for that as long as for any page.

#include "platform/RecoveryPace.h"

namespace RecoveryTimes
{
// A view learns within moments that its page stopped; this allows for a loaded machine and is
// still well inside the wait that a page which keeps stopping shows.
constexpr int stopNoticedMs = 5000;

// When a view whose page keeps stopping tries again: when the wait it shows is over, counted
// from when it learnt of the stop (a little after it). The earliest allows only for the clocks'
// rounding.
constexpr double slowTryEarliestMs = (double) TesselPlatform::RecoveryPace::slowIntervalMs - 250.0;
constexpr int slowTryLatestMs = (int) TesselPlatform::RecoveryPace::slowIntervalMs + stopNoticedMs;
} // namespace RecoveryTimes

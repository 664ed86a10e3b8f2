#pragma once
// The diagnostic file "perf.log" in the folder "CORVANE" under the user's application-data
// folder: about once a second an open editor appends how much of the audio time the
// processor spent in its block processing, and how much of that in the core's rendering.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class TesselQuillonProcessor;

namespace PerformanceLog
{
// What the processor counted since the last report.
struct Counters
{
    int64_t totalNs = 0;
    int64_t engineNs = 0;
    int64_t blocks = 0;
    int64_t samples = 0;
};

// Takes the processor's counters, each exchanged with 0 (message thread).
Counters takeCounters (TesselQuillonProcessor& processor);

// "PERF blocks=90 avgBlock=25.0us total%=0.2 engine=1.50ms engine%=66.7", the same under
// every locale. A sample rate of 0 or below counts as 44100.
std::string formatReport (const Counters& counters, double sampleRate);

// "5 Jun 2026 9:05:07  <report>\r\n", with the English month name under every locale.
std::string formatRecord (const std::tm& localTime, const std::string& report);

// <application data>/CORVANE, or nothing when the home folder is unknown or empty: the
// framework would then name a folder at the root of the file system.
std::optional<juce::File> folder();

// Appends the record to perf.log in `logFolder` (made when missing) with one write on a
// descriptor opened for appending, so records of programs writing at once never overlap.
// False when anything fails; nothing is reported.
bool appendRecord (const juce::File& logFolder, const std::string& record);

// One report: takes the counters and, when blocks were processed, appends a record
// stamped with the local time to the log in folder() (message thread).
void report (TesselQuillonProcessor& processor);
} // namespace PerformanceLog

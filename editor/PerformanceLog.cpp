/*
 * Turns the processor's timing counters into one log line. report() takes and zeroes the counters,
 * returns early when no block was counted or no folder qualifies, and otherwise builds the report
 * and then its record with the local time, and appends that record to perf.log. Numbers are
 * written through to_chars and to_string rather than streams, so the decimal point does not follow
 * the locale.
 */
#include "PerformanceLog.h"

#include "TesselQuillonProcessor.h"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace PerformanceLog
{
namespace
{
// Fixed-point text with the given decimals, independent of the locale.
void appendFixed (std::string& out, double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    // If to_chars fails, for example on a huge value whose fixed form exceeds 64 characters,
    // nothing is appended for that number.
    out.append (buffer, result.ec == std::errc() ? result.ptr : buffer);
}

void appendInteger (std::string& out, int64_t value, int minDigits = 1)
{
    auto text = std::to_string (value);
    // For example, value 5 with minDigits 2 gives "05".
    if ((int) text.size() < minDigits)
        text.insert (0, (size_t) minDigits - text.size(), '0');
    out += text;
}
} // namespace

Counters takeCounters (TesselQuillonProcessor& processor)
{
    Counters c;
    // Each counter is read and zeroed in one step, but separately, so counts added between two
    // exchanges go into different reports.
    c.totalNs = processor.totalNs.exchange (0);
    c.engineNs = processor.engineNs.exchange (0);
    c.blocks = processor.blockCount.exchange (0);
    c.samples = processor.sampleCount.exchange (0);
    return c;
}

std::string formatReport (const Counters& c, double sampleRate)
{
    // The negated test also replaces NaN.
    if (! (sampleRate > 0.0))
        sampleRate = 44100.0;

    const double audioSeconds = (double) c.samples / sampleRate;
    const double processingSeconds = (double) c.totalNs * 1.0e-9;
    const double renderingSeconds = (double) c.engineNs * 1.0e-9;

    std::string line = "PERF blocks=";
    appendInteger (line, c.blocks);
    line += " avgBlock=";
    // Worked numbers: 90 blocks and totalNs 2,250,000 give 25.0us; 46,080 samples at 44100 are
    // 1.045 s of audio, so total% is 0.2; engineNs 1,500,000 gives 1.50ms and engine% 66.7.
    appendFixed (line, c.blocks > 0 ? (double) c.totalNs / (double) c.blocks / 1000.0 : 0.0, 1);
    line += "us total%=";
    appendFixed (line, audioSeconds > 0.0 ? processingSeconds / audioSeconds * 100.0 : 0.0, 1);
    line += " engine=";
    appendFixed (line, renderingSeconds * 1000.0, 2);
    line += "ms engine%=";
    appendFixed (line, processingSeconds > 0.0 ? renderingSeconds / processingSeconds * 100.0 : 0.0, 1);
    return line;
}

std::string formatRecord (const std::tm& t, const std::string& report)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    std::string record;
    appendInteger (record, t.tm_mday);
    record += ' ';
    // Clamping keeps an out-of-range month from indexing outside the table.
    record += months[juce::jlimit (0, 11, t.tm_mon)];
    record += ' ';
    // Only the year and the minutes and seconds are padded, so 9:05:07 keeps a one-digit hour.
    appendInteger (record, t.tm_year + 1900, 4);
    record += ' ';
    appendInteger (record, t.tm_hour);
    record += ':';
    appendInteger (record, t.tm_min, 2);
    record += ':';
    appendInteger (record, t.tm_sec, 2);
    record += "  ";
    record += report;
    record += "\r\n";
    return record;
}

std::optional<juce::File> folder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // A home path that is not absolute, or that is the root itself, gives no folder.
    if (! home.startsWithChar ('/') || home == "/")
        return std::nullopt;

    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (! appData.getFullPathName().startsWithChar ('/'))
        return std::nullopt;

    return appData.getChildFile ("CORVANE");
}

bool appendRecord (const juce::File& logFolder, const std::string& record)
{
    // If the folder cannot be made, the call returns false before any file is opened.
    if (! logFolder.createDirectory())
        return false;

    const auto path = logFolder.getChildFile ("perf.log").getFullPathName();
    // O_APPEND puts every write at the current end of the file; O_CLOEXEC keeps the descriptor out
    // of child processes; 0644 applies only when the file is created.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    // A short write counts as a failure and is not retried; the descriptor is closed either way.
    const auto written = ::write (fd, record.data(), record.size());
    ::close (fd);
    return written == (ssize_t) record.size();
}

void report (TesselQuillonProcessor& processor)
{
    const auto counters = takeCounters (processor);
    // An empty interval writes nothing, but its counters have still been zeroed.
    if (counters.blocks <= 0)
        return;

    const auto logFolder = folder();
    if (! logFolder)
        return;

    const auto now = std::time (nullptr);
    std::tm local {};
    // localtime_r fills `local` rather than a shared static buffer.
    localtime_r (&now, &local);
    appendRecord (*logFolder, formatRecord (local, formatReport (counters, processor.getSampleRate())));
}
} // namespace PerformanceLog

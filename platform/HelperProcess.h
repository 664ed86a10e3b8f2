#pragma once

// Starting, finding and reaping the web view helper program.

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

namespace TesselPlatform::HelperProcess
{

/** The helper's file name; the build puts it beside every binary that holds the component. */
inline constexpr const char* executableName = "tessel-webview-helper";

/** The helper beside the binary (shared library or program) that contains this code,
    or a non-existent file when it is not there. */
juce::File findExecutable();

/** Makes findExecutable() return this file instead; an empty File restores the normal
    search. For tests that need a missing or a particular helper. */
void setExecutableOverride (const juce::File& file);

struct Running
{
    pid_t pid = 0;
    int socket = -1;   // our end of the connection; the helper has the other as its fd 3
};

/** Starts the helper with spawn-and-exec (never a bare fork in the host's process), its
    fd 3 connected to the returned socket and no other of our descriptors inherited.
    Nothing when the file is missing or the start fails. */
std::optional<Running> start (const juce::File& executable, const juce::StringArray& arguments);

/** True once a helper that was started and not released has ended; it is then reaped
    and must not be released. */
bool hasEnded (pid_t pid);

/** Takes over a helper whose connection has been shut down: it is waited for in the
    background so it leaves no zombie, and killed if it has not gone within a few seconds. */
void release (pid_t pid);

} // namespace TesselPlatform::HelperProcess

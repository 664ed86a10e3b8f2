#pragma once

// One web view helper started ahead of the next window of this process.

#include "platform/HelperProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace TesselPlatform::HelperPool
{

/** While at least one Keeper lives, the process keeps one spare helper: started a moment after
    a web view of this process took a helper, with its view built and its page's web process
    running on an empty document. The next web view takes it and so skips the helper's, GTK's
    and WebKit's start. Never more than one spare per process, none before a web view has been
    opened, and none once the last Keeper has gone: each plug-in instance holds one, so the
    spare ends with the last instance.

    Keepers may be made and destroyed on any thread (a host creates instances where it likes). */
class Keeper
{
public:
    Keeper();
    ~Keeper();

    JUCE_DECLARE_NON_COPYABLE (Keeper)
};

/** A running helper for a web view with this background and bridge: the spare when it was
    started for the same program and bridge and still runs, else a new start. Nothing when no
    helper can start. A spare says "ready" only once it has been sent a "background" message.
    Message thread only. */
std::optional<HelperProcess::Running> take (juce::Colour background, bool nativeIntegration);

/** The spare's process id, or 0 when there is none. For diagnostics and tests. */
int getSpareProcessId();

} // namespace TesselPlatform::HelperPool

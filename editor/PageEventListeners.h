#pragma once
// The page events each window answers, as the listener tables its web view registers.
// Every listener reads its payload with the readers of PayloadReaders.h and calls one
// operation of the sequencer core, which clamps, stores and locks by itself; three events
// answer the page or post a window operation instead. Listeners run on the message thread.

#include "platform/WebBrowserComponent.h"

#include <utility>
#include <vector>

class TesselQuillonProcessor;
class TesselQuillonEditor;
class SnapshotPopOutWindow;

namespace PageEventListeners
{
using Table = std::vector<std::pair<juce::Identifier, TesselPlatform::WebBrowserComponent::NativeEventListener>>;

// The editor's 38 listeners, "setSlotParam" first and "closeSnapshot" last.
Table forEditor (TesselQuillonProcessor& processor, TesselQuillonEditor& editor);

// The snapshot window's 16: the bank operations, a few per-step ones, "requestFullState"
// and "closeSnapshot". Everything else its page sends is dropped.
Table forSnapshotWindow (TesselQuillonProcessor& processor, SnapshotPopOutWindow& window);
} // namespace PageEventListeners

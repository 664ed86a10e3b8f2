/*
 * Builds the two listener tables from one constant array in which each entry pairs an event name
 * with a function that reads the payload and calls one core operation. The editor's table takes
 * every entry in array order, inserts "requestFullState" after "setMidiOut" and appends the two
 * window events. The snapshot window's table looks up fourteen entries by name and then adds its
 * own two. Each listener keeps pointers to the core and to the editor or window, and dereferences
 * them on every event it receives.
 */
#include "PageEventListeners.h"

#include "PayloadReaders.h"
#include "SnapshotPopOutWindow.h"
#include "TesselQuillonEditor.h"
#include "TesselQuillonProcessor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace PageEventListeners
{
namespace
{
// A flag is any nonzero result of readIntArg: true, 1 and "2" read as set, while 0.9 truncates to
// 0 and a missing key reads as 0, so both read as clear.
bool readFlag (const juce::var& payload, const char* key) { return readIntArg (payload, key) != 0; }

// The events that only change the core, in the editor's order of registration. Both
// windows answer them the same way where both register them.
struct CoreEvent
{
    // Names are compared with strcmp, so they are case sensitive, and coreEvent() returns the
    // first entry with a matching name.
    const char* name;
    // A plain function pointer, which captureless lambdas convert to, so the table can be a
    // constant array.
    void (*apply) (SequencerCore&, const juce::var&);
};

// Array order is the editor's order of registration; "snapRecall" calls snapRecallWithLock, not a
// core method of the same name.
const CoreEvent coreEvents[] = {
    { "setSlotParam", [] (SequencerCore& c, const juce::var& p) { c.setSlotParam (readIntArg (p, "slot"), readStringArg (p, "key"), readFloatArg (p, "value")); } },
    { "setSlotMode", [] (SequencerCore& c, const juce::var& p) { c.setSlotMode (readIntArg (p, "slot"), readStringArg (p, "mode")); } },
    { "setSlotSpeed", [] (SequencerCore& c, const juce::var& p) { c.setSlotSpeed (readIntArg (p, "slot"), readIntArg (p, "idx")); } },
    { "setSlotChord", [] (SequencerCore& c, const juce::var& p) { c.setSlotChord (readIntArg (p, "slot"), readStringArg (p, "deg"), readStringArg (p, "inv")); } },
    { "setScale", [] (SequencerCore& c, const juce::var& p) { c.setScale (readStringArg (p, "name")); } },
    { "setKey", [] (SequencerCore& c, const juce::var& p) { c.setKey (readStringArg (p, "note")); } },
    { "setDivMult", [] (SequencerCore& c, const juce::var& p) { c.setDivMult (readIntArg (p, "idx")); } },
    { "setLocked", [] (SequencerCore& c, const juce::var& p) { c.setLocked (readFlag (p, "locked")); } },
    { "setMidiOut", [] (SequencerCore& c, const juce::var& p) { c.setMidiOut (readIntArg (p, "mode")); } },
    { "setManualOverride", [] (SequencerCore& c, const juce::var& p) { c.setManualOverride (readIntArg (p, "slot"), readIntArg (p, "step"), readFlag (p, "value")); } },
    { "setRest", [] (SequencerCore& c, const juce::var& p) { c.setRest (readIntArg (p, "slot"), readIntArg (p, "step"), readFlag (p, "value")); } },
    { "setStepMask", [] (SequencerCore& c, const juce::var& p) { c.setStepMask (readIntArg (p, "pulses"), readIntArg (p, "length"), readIntArg (p, "rotate")); } },
    { "setSeqOffset", [] (SequencerCore& c, const juce::var& p) { c.setSeqOffset (readIntArg (p, "offset")); } },
    { "setDetPitch", [] (SequencerCore& c, const juce::var& p) { c.setDetPitch (readIntArg (p, "slot"), readIntArg (p, "step"), readFloatArg (p, "value")); } },
    { "setDetGate", [] (SequencerCore& c, const juce::var& p) { c.setDetGate (readIntArg (p, "slot"), readIntArg (p, "step"), readFloatArg (p, "value")); } },
    { "setGlobalNoteLen", [] (SequencerCore& c, const juce::var& p) { c.setGlobalNoteLen (readIntArg (p, "len")); } },
    { "setSqzHi", [] (SequencerCore& c, const juce::var& p) { c.setSqzHi (readFloatArg (p, "value")); } },
    { "setSqzLo", [] (SequencerCore& c, const juce::var& p) { c.setSqzLo (readFloatArg (p, "value")); } },
    { "setStepHold", [] (SequencerCore& c, const juce::var& p) { c.setStepHold (readIntArg (p, "slot"), readIntArg (p, "step"), readIntArg (p, "count"), readFlag (p, "muted")); } },
    { "setStepRatchet", [] (SequencerCore& c, const juce::var& p) { c.setStepRatchet (readIntArg (p, "slot"), readIntArg (p, "step"), readIntArg (p, "count"), readFloatArg (p, "shape"), readFloatArg (p, "decay")); } },
    { "setLinkedMode", [] (SequencerCore& c, const juce::var& p) { c.setLinkedMode (readFlag (p, "enabled")); } },
    { "setPairOp", [] (SequencerCore& c, const juce::var& p) { c.setPairOp (readIntArg (p, "pair"), readIntArg (p, "op")); } },
    { "setSeqLength", [] (SequencerCore& c, const juce::var& p) { c.setSeqLength (readIntArg (p, "len")); } },
    { "setSlotRange", [] (SequencerCore& c, const juce::var& p) { c.setSlotRange (readIntArg (p, "slot"), readIntArg (p, "start"), readIntArg (p, "end")); } },
    { "snapStore", [] (SequencerCore& c, const juce::var& p) { c.snapStore (readIntArg (p, "idx")); } },
    { "snapRecall", [] (SequencerCore& c, const juce::var& p) { c.snapRecallWithLock (readIntArg (p, "idx")); } },
    { "snapClear", [] (SequencerCore& c, const juce::var& p) { c.snapClear (readIntArg (p, "idx")); } },
    { "setSnapVelMask", [] (SequencerCore& c, const juce::var& p) { c.setSnapVelMask (readIntArg (p, "idx"), readIntArg (p, "pulses"), readIntArg (p, "length"), readIntArg (p, "rotate")); } },
    { "setSnapVelAmount", [] (SequencerCore& c, const juce::var& p) { c.setSnapVelAmount (readIntArg (p, "idx"), readFloatArg (p, "amount")); } },
    { "setSnapRepeats", [] (SequencerCore& c, const juce::var& p) { c.setSnapRepeats (readIntArg (p, "idx"), readIntArg (p, "repeats")); } },
    { "setSnapOffset", [] (SequencerCore& c, const juce::var& p) { c.setSnapOffset (readIntArg (p, "idx"), readIntArg (p, "offset")); } },
    { "snapSwap", [] (SequencerCore& c, const juce::var& p) { c.snapSwap (readIntArg (p, "a"), readIntArg (p, "b")); } },
    { "setSnapAutoplay", [] (SequencerCore& c, const juce::var& p) { c.setSnapAutoplay (readFlag (p, "enabled")); } },
    { "setUiBlob", [] (SequencerCore& c, const juce::var& p) { c.setUiBlob (readStringArg (p, "json")); } },
    { "setGlobalOverride", [] (SequencerCore& c, const juce::var& p) { c.setGlobalOverride (readStringArg (p, "which"), readFlag (p, "on")); } },
};

// Linear search by name; the name must be one of the array's, and only debug builds check that.
const CoreEvent& coreEvent (const char* name)
{
    const auto* found = std::find_if (std::begin (coreEvents), std::end (coreEvents),
                                      [name] (const CoreEvent& e) { return std::strcmp (e.name, name) == 0; });
    jassert (found != std::end (coreEvents));
    return *found;
}

void addCoreEvent (Table& table, TesselQuillonProcessor& processor, const CoreEvent& event)
{
    // The listener captures the core's address and the function pointer by value, so each event
    // applies the function to the processor's core.
    table.emplace_back (event.name, [core = &processor.core, apply = event.apply] (const juce::var& payload) { apply (*core, payload); });
}
} // namespace

Table forEditor (TesselQuillonProcessor& processor, TesselQuillonEditor& editor)
{
    Table table;
    for (const auto& event : coreEvents)
    {
        // Every array entry is registered in the editor's table, so its count is the array's 35
        // plus three.
        addCoreEvent (table, processor, event);
        // "requestFullState" stands between "setMidiOut" and "setManualOverride".
        if (std::strcmp (event.name, "setMidiOut") == 0)
            table.emplace_back ("requestFullState", [e = &editor] (const juce::var&) { e->answerFullStateRequest(); });
    }
    // Both window events only post work to be done in a later message, so no window is opened or
    // closed from inside a listener call.
    table.emplace_back ("popOutSnapshot", [e = &editor] (const juce::var&) { e->postOpenSnapshotWindow(); });
    table.emplace_back ("closeSnapshot", [e = &editor] (const juce::var&) { e->postCloseSnapshotWindow(); });
    return table;
}

Table forSnapshotWindow (TesselQuillonProcessor& processor, SnapshotPopOutWindow& window)
{
    Table table;
    // The table follows this list's order, not the array's; every other event this page sends
    // finds no listener.
    for (const auto* name : { "snapStore", "snapRecall", "snapClear", "snapSwap", "setSnapVelMask", "setSnapVelAmount",
                              "setSnapRepeats", "setSnapOffset", "setSnapAutoplay", "setUiBlob", "setGlobalOverride",
                              "setRest", "setDetPitch", "setDetGate" })
        addCoreEvent (table, processor, coreEvent (name));

    // Answered by the window's own connection, so only the pop-out's page gets this state and
    // pattern.
    table.emplace_back ("requestFullState", [w = &window] (const juce::var&) { w->answerFullStateRequest(); });
    table.emplace_back ("closeSnapshot", [w = &window] (const juce::var&) { w->postClose(); });
    return table;
}
} // namespace PageEventListeners

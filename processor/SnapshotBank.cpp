// The snapshot bank: four stored settings with their per-entry velocity mask, repeat count
// and offset, the override flags that keep chosen globals across a recall, the page's own
// text, and the autoplay step that recalls the stored entries in turn by bars.

#include "SequencerCore.h"
#include "CoreLimits.h"

namespace
{
// An index outside 0..3 makes every public bank call return without taking the lock or changing
// anything.
bool validEntry (int index) { return index >= 0 && index < 4; }

// The keys a snapshot leaves out: the bank itself and what recalls never change.
const juce::Identifier* bankKeys (int& count)
{
    // Built once on the first call. These keys are stripped from every captured snapshot, so a
    // stored entry never holds a bank of its own, the lock flag or the page text. The count goes
    // back through the out-parameter.
    static const juce::Identifier keys[] = {
        "snapBank", "snapHas", "snapActive", "snapVelPulses", "snapVelLength", "snapVelRotate",
        "snapVelAmount", "snapRepeats", "snapOffset", "snapAutoplay", "locked", "uiBlob"
    };
    count = (int) std::size (keys);
    return keys;
}

// Names of the override flags, in the order of globalOverrides.
const char* const overrideNames[] = {
    "scale", "key", "prog", "sqzHi", "sqzLo", "divMult", "noteLen", "seqOff", "seqLen"
};

// The values index globalOverrides in the same order as overrideNames, from ovScale = 0 to
// ovSeqLen = 8.
enum Override { ovScale, ovKey, ovProg, ovSqzHi, ovSqzLo, ovDivMult, ovNoteLen, ovSeqOff, ovSeqLen };
} // namespace

//======================================================================================
juce::var SequencerCore::captureSnapshot()
{
    // The lock is recursive: snapStore already holds it, and buildState takes it again.
    const juce::ScopedLock sl (lock);
    // buildState puts the bank entries into the new document as shared vars. The removal below
    // only drops them from this new object and leaves snapBank untouched.
    auto snapshot = buildState();

    if (auto* o = snapshot.getDynamicObject())
    {
        int count = 0;
        const auto* keys = bankKeys (count);
        for (int i = 0; i < count; ++i)
            o->removeProperty (keys[i]);
    }
    return snapshot;
}

// Stores the current setting as entry `index`. The entry's velocity mask, repeats and offset are
// kept, and its active mark is not changed.
void SequencerCore::snapStore (int index)
{
    if (! validEntry (index))
        return;

    const juce::ScopedLock sl (lock);
    snapBank[(size_t) index] = captureSnapshot();
    snapHas[(size_t) index] = 1;
    // Bumping the counter lets a poller without the lock see that the bank changed.
    ++stateVersion;
}

void SequencerCore::snapRecallWithLock (int index)
{
    const juce::ScopedLock sl (lock);
    snapRecall (index);
}

// The bar count restarts on every call, even for an empty entry, so autoplay counts an entry's
// repeats from the moment it is recalled.
void SequencerCore::snapRecall (int index)
{
    if (! validEntry (index))
        return;

    barsOnSnapshot = 0;
    lastBarSeen = barCount;

    // Afterwards at most one entry is marked active. An empty entry clears all marks, so the next
    // autoplay tick starts again from the lowest stored entry.
    if (snapHas[(size_t) index] != 0)
    {
        // Held by value: applying the snapshot may replace the bank entry it came from.
        const juce::var snapshot = snapBank[(size_t) index];
        applySnapshot (snapshot);
        snapActive.fill (0);
        snapActive[(size_t) index] = 1;
    }
    else
    {
        snapActive.fill (0);
    }

    ++stateVersion;
}

// applyState overwrites whatever the snapshot holds. The bank fields, the lock flag and the page
// text are put back afterwards, because the argument may be any document, not only a stripped
// capture. Globals whose override flag is set also come back.
void SequencerCore::applySnapshot (const juce::var& snapshot)
{
    const juce::ScopedLock sl (lock);

    const auto keptBank = snapBank;
    const auto keptHas = snapHas;
    const auto keptActive = snapActive;
    const auto keptVelPulses = snapVelPulses;
    const auto keptVelLength = snapVelLength;
    const auto keptVelRotate = snapVelRotate;
    const auto keptVelAmount = snapVelAmount;
    const auto keptRepeats = snapRepeats;
    const auto keptOffset = snapOffset;
    const bool keptAutoplay = snapAutoplay;
    const bool keptLocked = locked;
    const auto keptBlob = uiBlob;

    const auto keptScale = scale;
    const auto keptKey = key;
    const float keptSqzHi = pitchSqzHi;
    const float keptSqzLo = pitchSqzLo;
    const int keptDivMult = divMult;
    const int keptNoteLen = globalNoteLen;
    const int keptSeqOffset = seqOffset;
    const int keptSeqLength = seqLength;
    // Chord degree and inversion are copied as std::string so the "prog" override can restore them
    // after applyState replaces the slots.
    std::array<std::string, 4> keptDeg, keptInv;
    for (size_t c = 0; c < 4; ++c)
    {
        keptDeg[c] = slots[c].deg;
        keptInv[c] = slots[c].inv;
    }

    // This also resets the generators, recomputes all four slots and bumps stateVersion. A
    // snapshot without a version of 1 or more changes nothing here.
    applyState (snapshot);

    snapBank = keptBank;
    snapHas = keptHas;
    snapActive = keptActive;
    snapVelPulses = keptVelPulses;
    snapVelLength = keptVelLength;
    snapVelRotate = keptVelRotate;
    snapVelAmount = keptVelAmount;
    snapRepeats = keptRepeats;
    snapOffset = keptOffset;
    snapAutoplay = keptAutoplay;
    locked = keptLocked;
    uiBlob = keptBlob;

    const auto& keep = globalOverrides;
    if (keep[ovScale])
    {
        scale = keptScale;
        scaleSize = scaleSizeForName (scale);  // the stored patterns stay as they are
    }
    if (keep[ovKey])     key = keptKey;
    if (keep[ovSqzHi])   pitchSqzHi = keptSqzHi;
    if (keep[ovSqzLo])   pitchSqzLo = keptSqzLo;
    if (keep[ovDivMult]) divMult = keptDivMult;
    if (keep[ovNoteLen]) globalNoteLen = keptNoteLen;
    if (keep[ovSeqOff])  seqOffset = keptSeqOffset;
    if (keep[ovSeqLen])  seqLength = keptSeqLength;
    // "prog" keeps the four slots' chord degree and inversion strings and nothing else of the
    // slots.
    if (keep[ovProg])
    {
        for (size_t c = 0; c < 4; ++c)
        {
            slots[c].deg = keptDeg[c];
            slots[c].inv = keptInv[c];
        }
    }
}

// The entry's velocity mask, repeats and offset survive a clear and apply again when the entry is
// next stored.
void SequencerCore::snapClear (int index)
{
    if (! validEntry (index))
        return;

    const juce::ScopedLock sl (lock);
    snapBank[(size_t) index] = juce::var();
    snapHas[(size_t) index] = 0;
    snapActive[(size_t) index] = 0;
    ++stateVersion;
}

// Every per-entry array is swapped, the active mark included, so the playing entry stays marked at
// its new index.
void SequencerCore::snapSwap (int first, int second)
{
    if (! validEntry (first) || ! validEntry (second) || first == second)
        return;

    const juce::ScopedLock sl (lock);
    const auto a = (size_t) first, b = (size_t) second;
    std::swap (snapBank[a], snapBank[b]);
    std::swap (snapHas[a], snapHas[b]);
    std::swap (snapActive[a], snapActive[b]);
    std::swap (snapVelPulses[a], snapVelPulses[b]);
    std::swap (snapVelLength[a], snapVelLength[b]);
    std::swap (snapVelRotate[a], snapVelRotate[b]);
    std::swap (snapVelAmount[a], snapVelAmount[b]);
    std::swap (snapRepeats[a], snapRepeats[b]);
    std::swap (snapOffset[a], snapOffset[b]);
    ++stateVersion;
}

//======================================================================================
void SequencerCore::setSnapVelMask (int index, int pulses, int length, int rotate)
{
    if (! validEntry (index))
        return;

    const juce::ScopedLock sl (lock);
    // The length is fixed first so that pulses and rotation are clamped against the final length.
    // Example: length 8 with pulses 12 stores 8 pulses.
    const int L = CoreLimits::velMaskLength (length);
    snapVelLength[(size_t) index] = L;
    snapVelPulses[(size_t) index] = CoreLimits::clampInt (pulses, 0, L);
    snapVelRotate[(size_t) index] = CoreLimits::wrapRotation (rotate, L);
}

void SequencerCore::setSnapVelAmount (int index, float amount)
{
    if (! validEntry (index))
        return;

    const juce::ScopedLock sl (lock);
    snapVelAmount[(size_t) index] = CoreLimits::unit (amount);
}

void SequencerCore::setSnapRepeats (int index, int repeats)
{
    if (! validEntry (index))
        return;

    const juce::ScopedLock sl (lock);
    snapRepeats[(size_t) index] = CoreLimits::snapRepeats (repeats);
}

void SequencerCore::setSnapOffset (int index, int offset)
{
    if (! validEntry (index))
        return;

    const juce::ScopedLock sl (lock);
    snapOffset[(size_t) index] = CoreLimits::snapOffset (offset);
}

// Text over the byte limit is refused and the old text stays. No version bump follows, unlike the
// bank edits.
void SequencerCore::setUiBlob (const juce::String& text)
{
    if (! isAcceptableUiBlob (text))
        return;

    const juce::ScopedLock sl (lock);
    uiBlob = text;
}

// An unknown name is ignored, and the lock is taken only when a name matches.
void SequencerCore::setGlobalOverride (const juce::String& name, bool on)
{
    for (size_t i = 0; i < std::size (overrideNames); ++i)
    {
        if (name == overrideNames[i])
        {
            const juce::ScopedLock sl (lock);
            globalOverrides[i] = on;
            return;
        }
    }
}

// Turning autoplay off also clears every override flag, so later manual recalls replace all
// globals.
void SequencerCore::setSnapAutoplay (bool on)
{
    const juce::ScopedLock sl (lock);
    snapAutoplay = on;
    if (! on)
        globalOverrides.fill (false);
    ++stateVersion;
}

//======================================================================================
void SequencerCore::autoplayTick()
{
    // When autoplay is off or the transport is stopped, lastBarSeen tracks barCount. Bars that
    // pass meanwhile therefore never count toward a repeat once playback resumes.
    const juce::ScopedLock sl (lock);

    if (! snapAutoplay || ! playing.load())
    {
        lastBarSeen = barCount;
        barsOnSnapshot = 0;
        return;
    }

    // Counts at most one bar per call.
    if (barCount != lastBarSeen)
    {
        ++barsOnSnapshot;  // once per tick, however many bars went by
        lastBarSeen = barCount;
    }

    // The stored indices are collected in ascending order; that order is the order of playback.
    std::array<int, 4> stored {};
    int numStored = 0;
    for (int i = 0; i < 4; ++i)
        if (snapHas[(size_t) i] != 0)
            stored[(size_t) numStored++] = i;

    if (numStored == 0)
    {
        barsOnSnapshot = 0;
        return;
    }

    int active = -1;
    for (int i = 0; i < 4 && active < 0; ++i)
        if (snapActive[(size_t) i] != 0)
            active = i;

    // With nothing marked active, the lowest stored entry starts, and snapRecall resets the bar
    // count.
    if (active < 0)
    {
        snapRecall (stored[0]);
        return;
    }

    // A repeat count below 1 is treated as 1. Example: with repeats 4, the entry keeps playing
    // until four bar changes have been counted.
    if (barsOnSnapshot < juce::jmax (snapRepeats[(size_t) active], 1))
        return;

    // Picks the stored entry after the active one, wrapping around. Example: stored {0, 2, 3} with
    // 3 active gives 0. If the active entry is not stored, the first stored entry follows.
    int next = stored[0];
    for (int j = 0; j < numStored; ++j)
        if (stored[(size_t) j] == active)
            next = stored[(size_t) ((j + 1) % numStored)];

    // With a single stored entry, only the counter restarts, so the same snapshot is not
    // re-applied.
    if (next == active)
        barsOnSnapshot = 0;
    else
        snapRecall (next);
}

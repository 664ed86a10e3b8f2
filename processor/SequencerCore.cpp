// Construction, the clamped setters and the accessors of the sequencer core.

#include "SequencerCore.h"
#include "CoreLimits.h"

using namespace TesselEngine;

namespace
{
// Returns a 4 by 8 table, one row per slot and one cell per step, with every cell set to value, so
// each per-step table can start from its CoreLimits::Default value.
template <typename T>
std::array<std::array<T, 8>, 4> filledTable (T value)
{
    std::array<std::array<T, 8>, 4> t;
    for (auto& row : t)
        row.fill (value);
    return t;
}
} // namespace

// Looks the scale up by its UTF-8 bytes and counts its cent entries; jmax keeps the result at
// least 1, so an empty list still gives a size of 1.
int scaleSizeForName (const juce::String& name)
{
    const auto& cents = findScaleCents (std::string_view (name.toRawUTF8(), name.getNumBytesAsUTF8()));
    return juce::jmax (1, (int) cents.size());
}

// Fixed pitch and length tables start at -1 (none), hold and ratchet counts at 1, ratchet shape at
// 0.5 and decay at 0; tables not listed here are not filled by this constructor.
SequencerCore::SequencerCore()
    : detPitch (filledTable (CoreLimits::Default::fixedValue)),
      detGate (filledTable (CoreLimits::Default::fixedValue)),
      holdCount (filledTable (CoreLimits::Default::stepCount)),
      ratchetCount (filledTable (CoreLimits::Default::stepCount)),
      ratchetShape (filledTable (CoreLimits::Default::ratchetShape)),
      ratchetDecay (filledTable (CoreLimits::Default::ratchetDecay))
{
    // Reserving the three event lists now means adding up to each capacity later does not
    // reallocate.
    pendingNoteOffs.reserve ((size_t) pendingCapacity);
    scheduledNotes.reserve ((size_t) scheduledCapacity);
    blockEvents.reserve ((size_t) blockEventCapacity);
    TesselEngine::prepareTables();

    // Slots 0 to 3 get the degree names and modes listed here, and all four get the same inversion
    // string.
    static const char* const degrees[] = { "I", "VI", "III", "VII" };
    static const int modes[] = { 0, 2, 1, 0 };  // EUCLID, NIBBLER, TURING, EUCLID
    for (int c = 0; c < 4; ++c)
    {
        slots[(size_t) c].deg = degrees[c];
        slots[(size_t) c].inv = "\xE2\x80\x94";
        slots[(size_t) c].mode = modes[c];
    }

    // scaleSize is set ahead of the recompute loop below, the same order setScale keeps.
    scaleSize = scaleSizeForName (scale);

    const juce::ScopedLock sl (lock);
    for (int c = 0; c < 4; ++c)
    {
        recomputeSlot (c);
        // lockedResult starts as a copy of the fresh result, so a locked read finds a computed
        // pattern from the start.
        slots[(size_t) c].lockedResult = slots[(size_t) c].result;
    }
}

//======================================================================================
void SequencerCore::setSlotParam (int slot, const juce::String& name, float value)
{
    if (! validSlot (slot))
        return;
    const juce::ScopedLock sl (lock);
    auto& s = slots[(size_t) slot];
    // density, spread and loop clamp to 0..1 and bias to -1..1; a NaN becomes the lower bound, so
    // NaN density is 0 and NaN bias is -1. An unknown name returns before any recompute.
    if (name == "density")      s.density = CoreLimits::unit (value);
    else if (name == "spread")  s.spread = CoreLimits::unit (value);
    else if (name == "loop")    s.loop = CoreLimits::unit (value);
    else if (name == "bias")    s.bias = CoreLimits::bipolar (value);
    else                        return;
    recomputeSlot (slot);
}

void SequencerCore::setSlotMode (int slot, const juce::String& modeName)
{
    if (! validSlot (slot))
        return;
    const juce::ScopedLock sl (lock);
    const int mode = algoModeForName (std::string_view (modeName.toRawUTF8(), modeName.getNumBytesAsUTF8()));
    auto& s = slots[(size_t) slot];
    // Running state is reset only when the mode actually changes, so sending the current mode
    // again keeps mode 2's nibbleState and mode 1's turingLast.
    if (mode != s.mode)
    {
        if (mode == 2) nibbleState[(size_t) slot] = 1;
        if (mode == 1) turingLast[(size_t) slot] = 0.0f;
    }
    s.mode = mode;
    recomputeSlot (slot);
}

void SequencerCore::setSlotSpeed (int slot, int index)
{
    if (! validSlot (slot))
        return;
    const juce::ScopedLock sl (lock);
    // Speed is clamped to 0..6 and stored; unlike setSlotParam it triggers no recompute and no
    // clock reset.
    slots[(size_t) slot].speedIdx = CoreLimits::speedIndex (index);
}

void SequencerCore::setSlotChord (int slot, const juce::String& degree, const juce::String& octave)
{
    if (! validSlot (slot))
        return;
    const juce::ScopedLock sl (lock);
    // Names over the length limit are ignored here as they are in a restored document, so
    // whatever the page sets also survives a save and restore.
    if (isAcceptableName (degree))
        slots[(size_t) slot].deg = degree.toStdString();
    // Degree and octave are checked separately, so a valid one is stored even when the other is
    // rejected.
    if (isAcceptableName (octave))
        slots[(size_t) slot].inv = octave.toStdString();
}

void SequencerCore::setScale (const juce::String& name)
{
    // A rejected name returns before locking, leaving scale, scaleSize and every slot's pattern
    // unchanged.
    if (! isAcceptableName (name))
        return;
    const juce::ScopedLock sl (lock);
    scale = name;
    scaleSize = scaleSizeForName (scale);
    // The new scale can change scaleSize, so all four slots are recomputed, not just one.
    for (int c = 0; c < 4; ++c)
        recomputeSlot (c);
}

void SequencerCore::setKey (const juce::String& name)
{
    if (! isAcceptableName (name))
        return;
    const juce::ScopedLock sl (lock);
    // The key is only stored; no slot is recomputed.
    key = name;
}

void SequencerCore::setDivMult (int index)
{
    const juce::ScopedLock sl (lock);
    divMult = CoreLimits::speedIndex (index);
}

void SequencerCore::setLocked (bool on)
{
    const juce::ScopedLock sl (lock);
    // The snapshot is taken only on the off-to-on change, so calling setLocked(true) again keeps
    // the earlier frozen pattern, and turning off leaves lockedResult as it was.
    if (on && ! locked)
        for (auto& s : slots)
            s.lockedResult = s.result;
    locked = on;
}

void SequencerCore::setMidiOut (int mode)
{
    const juce::ScopedLock sl (lock);
    midiOutMode = CoreLimits::midiOutMode (mode);
}

void SequencerCore::setManualOverride (int slot, int step, bool on)
{
    if (! validSlot (slot) || ! validStep (step))
        return;
    const juce::ScopedLock sl (lock);
    // Flips and rests bump patternVersion; the other per-step setters here leave it alone.
    manualOverrides[(size_t) slot][(size_t) step] = on ? 1 : 0;
    ++patternVersion;
}

void SequencerCore::setRest (int slot, int step, bool on)
{
    if (! validSlot (slot) || ! validStep (step))
        return;
    const juce::ScopedLock sl (lock);
    restSteps[(size_t) slot][(size_t) step] = on ? 1 : 0;
    ++patternVersion;
}

void SequencerCore::setStepMask (int pulses, int length, int rotate)
{
    // Lengths of zero or below reach storeStepMask as 1.
    storeStepMask (pulses, length <= 0 ? 1 : length, rotate);
}

void SequencerCore::storeStepMask (int pulses, int length, int rotate)
{
    const juce::ScopedLock sl (lock);
    // Example: pulses 20, length 12, rotate -1 give P=12, L=12, R=11.
    const auto [P, L, R] = CoreLimits::stepMask (pulses, length, rotate);
    maskLength = L;
    maskPulses = P;
    maskRotate = R;

    std::array<bool, 16> row {};
    // Pulses are spread evenly at i*L/P; for P=3, L=8 the hits land on 0, 2 and 5. With P=0 the
    // loop does not run, so there is no division by zero.
    for (int i = 0; i < P; ++i)
        row[(size_t) (i * L / P)] = true;

    std::array<bool, 16> rotated {};
    for (int j = 0; j < L; ++j)
        rotated[(size_t) j] = row[(size_t) ((L + j - R) % L)];

    // The L-long mask is tiled over the 8 steps: L=3 repeats every three steps, and for L above 8
    // only the first 8 cells are used.
    for (int k = 0; k < 8; ++k)
        maskBits[(size_t) k] = rotated[(size_t) (k % L)];
}

void SequencerCore::setSeqOffset (int offset)
{
    const juce::ScopedLock sl (lock);
    seqOffset = CoreLimits::seqOffset (offset);
}

void SequencerCore::setDetPitch (int slot, int step, float value)
{
    if (! validSlot (slot) || ! validStep (step))
        return;
    const juce::ScopedLock sl (lock);
    // A negative or NaN value becomes -1 (none), and anything above 1 becomes 1.
    detPitch[(size_t) slot][(size_t) step] = CoreLimits::optionalUnit (value);
}

void SequencerCore::setDetGate (int slot, int step, float value)
{
    if (! validSlot (slot) || ! validStep (step))
        return;
    const juce::ScopedLock sl (lock);
    detGate[(size_t) slot][(size_t) step] = CoreLimits::optionalUnit (value);
}

void SequencerCore::setGlobalNoteLen (int percent)
{
    const juce::ScopedLock sl (lock);
    globalNoteLen = CoreLimits::noteLength (percent);
}

void SequencerCore::setSqzHi (float value)
{
    const juce::ScopedLock sl (lock);
    pitchSqzHi = CoreLimits::unit (value);
}

void SequencerCore::setSqzLo (float value)
{
    const juce::ScopedLock sl (lock);
    pitchSqzLo = CoreLimits::unit (value);
}

void SequencerCore::setStepHold (int slot, int step, int count, bool muted)
{
    if (! validSlot (slot) || ! validStep (step))
        return;
    const juce::ScopedLock sl (lock);
    // Count is clamped to 1..8; muted is stored as 1 or 0.
    holdCount[(size_t) slot][(size_t) step] = CoreLimits::stepCount (count);
    holdMuted[(size_t) slot][(size_t) step] = muted ? 1 : 0;
}

void SequencerCore::setStepRatchet (int slot, int step, int count, float shape, float decay)
{
    if (! validSlot (slot) || ! validStep (step))
        return;
    const juce::ScopedLock sl (lock);
    ratchetCount[(size_t) slot][(size_t) step] = CoreLimits::stepCount (count);
    ratchetShape[(size_t) slot][(size_t) step] = CoreLimits::unit (shape);
    ratchetDecay[(size_t) slot][(size_t) step] = CoreLimits::unit (decay);
}

void SequencerCore::setLinkedMode (bool on)
{
    const juce::ScopedLock sl (lock);
    // The clock resets whether linking turns on or off; the partner position is cleared only when
    // it turns off.
    linkedMode = on;
    clockReset();
    if (! on)
    {
        partnerCluster = -1;
        partnerStep = -1;
    }
}

void SequencerCore::setPairOp (int pair, int op)
{
    // There are three pairs, 0..2; op is clamped to 0..3 and read by pairOp.
    if (pair < 0 || pair > 2)
        return;
    const juce::ScopedLock sl (lock);
    pairOps[(size_t) pair] = CoreLimits::pairOperation (op);
}

void SequencerCore::setSeqLength (int length)
{
    const juce::ScopedLock sl (lock);
    seqLength = CoreLimits::seqLength (length);
    // Changing the length restarts the step clock, as setSlotRange does after clamping start and
    // end to 0..7 each.
    clockReset();
}

void SequencerCore::setSlotRange (int slot, int start, int end)
{
    if (! validSlot (slot))
        return;
    const juce::ScopedLock sl (lock);
    slotStart[(size_t) slot] = CoreLimits::stepIndex (start);
    slotEnd[(size_t) slot] = CoreLimits::stepIndex (end);
    clockReset();
}

// Takes no lock itself; every caller in this file already holds it. Position goes to 0 and the
// step and cluster markers to -1.
void SequencerCore::clockReset()
{
    stepClock = 0.0;
    lastCluster = -1;
    lastStep = -1;
    currentCluster = -1;
}

//======================================================================================
int SequencerCore::stepGate (int slot, int step) const
{
    if (! validSlot (slot) || ! validStep (step))
        return 0;
    const auto& s = slots[(size_t) slot];
    const auto& pattern = locked ? s.lockedResult : s.result;
    // The double modulo wraps negative offsets: step 2 with seqOffset -5 gives -3, then 5. The
    // flip works as an XOR, so it turns a generated hit off or a gap on.
    const int index = (((step + seqOffset) % 8) + 8) % 8;
    const bool generated = pattern.bits[(size_t) index] != 0;
    const bool flipped = manualOverrides[(size_t) slot][(size_t) step] != 0;
    return generated != flipped ? 1 : 0;
}

int SequencerCore::getHoldCount (int slot, int step) const
{
    if (! validSlot (slot) || ! validStep (step))
        return 1;
    // The stored count is clamped again on read; out-of-range arguments give the default of 1.
    return CoreLimits::stepCount (holdCount[(size_t) slot][(size_t) step]);
}

int SequencerCore::getMidiChannel() const
{
    // Mode 0 maps to channel 1, modes 1..16 to that channel, and 17 to 0; so modes 0 and 1 both
    // send on channel 1.
    if (midiOutMode == 0)
        return 1;
    if (midiOutMode >= 1 && midiOutMode <= 16)
        return midiOutMode;
    return 0;  // none
}

int SequencerCore::pairOp (int op, int a, int b)
{
    // Any non-zero input counts as on; op 1 is AND, 2 is OR, 3 is a and not b, and 0 or any other
    // value is XOR.
    const bool x = a != 0, y = b != 0;
    switch (op)
    {
        case 1:  return (x && y) ? 1 : 0;
        case 2:  return (x || y) ? 1 : 0;
        case 3:  return (x && ! y) ? 1 : 0;
        default: return (x != y) ? 1 : 0;
    }
}

juce::var SequencerCore::buildPatternArray()
{
    const juce::ScopedLock sl (lock);
    juce::Array<juce::var> cells;
    cells.ensureStorageAllocated (32);
    // Builds 32 cells in slot-major order, cell c*8+step. "on" is 0 on a rest and otherwise
    // stepGate's result, and "raw" comes from the same offset-wrapped index that stepGate reads.
    for (int c = 0; c < 4; ++c)
    {
        const auto& s = slots[(size_t) c];
        const auto& pattern = locked ? s.lockedResult : s.result;
        for (int step = 0; step < 8; ++step)
        {
            const int index = (((step + seqOffset) % 8) + 8) % 8;
            auto* cell = new juce::DynamicObject();
            cell->setProperty ("on", restSteps[(size_t) c][(size_t) step] != 0 ? 0 : stepGate (c, step));
            cell->setProperty ("raw", (double) pattern.raws[(size_t) index]);
            cells.add (juce::var (cell));
        }
    }
    return juce::var (cells);
}

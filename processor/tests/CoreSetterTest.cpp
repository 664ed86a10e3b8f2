// The core's setters: clamping, ignored indexes, name fallbacks, the step mask, the
// pattern array and exactly which calls move which change counter.

#include "SequencerCore.h"
#include "CoreLimits.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace
{
using Call = std::function<void (SequencerCore&)>;

// Every setting a setter can change, as text, so that "nothing changed" is one compare.
std::string settings (const SequencerCore& c)
{
    // The version counters and stepClock stay out of this text;
    // InvalidIndexesChangeNothingAndMoveNoCounter compares those one by one after comparing the
    // text.
    std::ostringstream os;
    for (const auto& s : c.slots)
    {
        os << s.density << ',' << s.spread << ',' << s.bias << ',' << s.loop << ',' << s.mode << ',' << s.speedIdx << ','
           << s.deg << ',' << s.inv << ';';
        // Each of the eight steps adds its live and locked gate bits and its live raw value, so a
        // change to any pattern step changes the text.
        for (int k = 0; k < 8; ++k)
            os << s.result.bits[(size_t) k] << s.lockedResult.bits[(size_t) k] << ' ' << s.result.raws[(size_t) k] << ' ';
    }
    // Four entries each, one per slot: the generators' memory and the slot's step range.
    for (int i = 0; i < 4; ++i)
        os << c.nibbleState[(size_t) i] << ',' << c.turingLast[(size_t) i] << ',' << c.slotStart[(size_t) i] << ',' << c.slotEnd[(size_t) i] << ';';
    os << c.scale << ',' << c.key << ',' << c.divMult << ',' << c.locked << ',' << c.midiOutMode << ',' << c.maskPulses << ','
       << c.maskLength << ',' << c.maskRotate << ',' << c.seqOffset << ',' << c.globalNoteLen << ',' << c.pitchSqzHi << ','
       << c.pitchSqzLo << ',' << c.linkedMode << ',' << c.seqLength << ',' << c.scaleSize << ';';
    for (int p = 0; p < 3; ++p)
        os << c.pairOps[(size_t) p] << ',';
    for (int k = 0; k < 8; ++k)
        os << c.maskBits[(size_t) k];
    // The 4 x 8 per-step tables go in slot by slot and step by step, with a space after each
    // step's nine values.
    for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 8; ++t)
            os << c.manualOverrides[(size_t) s][(size_t) t] << c.restSteps[(size_t) s][(size_t) t] << c.detPitch[(size_t) s][(size_t) t]
               << c.detGate[(size_t) s][(size_t) t] << c.holdCount[(size_t) s][(size_t) t] << c.holdMuted[(size_t) s][(size_t) t]
               << c.ratchetCount[(size_t) s][(size_t) t] << c.ratchetShape[(size_t) s][(size_t) t] << c.ratchetDecay[(size_t) s][(size_t) t] << ' ';
    return os.str();
}

TEST (CoreSetters, ANewCoreHoldsItsDefaults)
{
    SequencerCore c;
    // A new core has patternVersion at 4, the same amount setScale adds in
    // EachCallMovesExactlyItsCounters, while stateVersion starts at 0.
    EXPECT_EQ (c.stateVersion.load(), 0);
    EXPECT_EQ (c.patternVersion.load(), 4);
    EXPECT_EQ (c.scale, "MAJOR");
    EXPECT_EQ (c.key, "C");
    EXPECT_EQ (c.scaleSize, 7);
    // Slot defaults by index: degrees I, VI, III, VII and modes 0, 2, 1, 0, which
    // NamesOutsideTheTablesFallBack maps to EUCLID, NIBBLER, TURING, EUCLID.
    const char* degrees[] = { "I", "VI", "III", "VII" };
    const int modes[] = { 0, 2, 1, 0 };
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ (c.slots[(size_t) s].deg, degrees[s]);
        // The default inversion label is the same three-byte UTF-8 string that
        // NamesOverTheLengthLimitAreIgnored expects an over-long label to leave in place.
        EXPECT_EQ (c.slots[(size_t) s].inv, "\xE2\x80\x94");
        EXPECT_EQ (c.slots[(size_t) s].mode, modes[s]);
        // The locked copy starts equal to the live pattern, so locking before any edit freezes the
        // starting pattern.
        EXPECT_EQ (c.slots[(size_t) s].lockedResult, c.slots[(size_t) s].result);
    }
    // Spot checks of the step tables: -1 is the fixed-pitch value the clamp cases treat as none, a
    // hold lasts one step, and the ratchet shape starts at 0.5.
    EXPECT_EQ (c.detPitch[3][7], -1.0f);
    EXPECT_EQ (c.holdCount[2][5], 1);
    EXPECT_EQ (c.ratchetShape[1][1], 0.5f);
    EXPECT_EQ (c.bpm.load(), 120.0);
    EXPECT_EQ (c.playheadCluster.load(), -1);
}

// One clamp check: a setter call on a fresh core, a reader for the field it writes, and the value
// that field must then hold.
struct ClampCase
{
    const char* name;
    Call call;
    // Returns double so that int, float and bool fields all compare in one table; int values
    // convert exactly, and the 0.4 case casts its expectation through float because 0.4f widened
    // is not the double 0.4.
    std::function<double (const SequencerCore&)> read;
    double expected;
};

TEST (CoreSetters, ClampValuesIntoTheirRanges)
{
    // Ranges these cases pin: slot params 0..1 with bias -1..1, speed 0..6, divMult up to 6, MIDI
    // out 0..17, offset -16..16, note length 0..100, hold and ratchet counts 1..8, pair op 0..3,
    // sequence length 1..32, slot range 0..7. A negative fixed pitch becomes -1, not 0.
    const std::vector<ClampCase> cases {
        { "density above 1", [] (auto& c) { c.setSlotParam (1, "density", 1.5f); }, [] (auto& c) { return c.slots[1].density; }, 1.0 },
        { "spread below 0", [] (auto& c) { c.setSlotParam (2, "spread", -0.5f); }, [] (auto& c) { return c.slots[2].spread; }, 0.0 },
        { "loop inside", [] (auto& c) { c.setSlotParam (3, "loop", 0.25f); }, [] (auto& c) { return c.slots[3].loop; }, 0.25 },
        { "bias below -1", [] (auto& c) { c.setSlotParam (0, "bias", -3.0f); }, [] (auto& c) { return c.slots[0].bias; }, -1.0 },
        { "bias above 1", [] (auto& c) { c.setSlotParam (0, "bias", 2.0f); }, [] (auto& c) { return c.slots[0].bias; }, 1.0 },
        { "speed above 6", [] (auto& c) { c.setSlotSpeed (1, 9); }, [] (auto& c) { return c.slots[1].speedIdx; }, 6 },
        { "speed below 0", [] (auto& c) { c.setSlotSpeed (1, -1); }, [] (auto& c) { return c.slots[1].speedIdx; }, 0 },
        { "divMult above 6", [] (auto& c) { c.setDivMult (7); }, [] (auto& c) { return c.divMult; }, 6 },
        { "midi out above 17", [] (auto& c) { c.setMidiOut (20); }, [] (auto& c) { return c.midiOutMode; }, 17 },
        { "midi out below 0", [] (auto& c) { c.setMidiOut (-3); }, [] (auto& c) { return c.midiOutMode; }, 0 },
        { "offset below -16", [] (auto& c) { c.setSeqOffset (-40); }, [] (auto& c) { return c.seqOffset; }, -16 },
        { "offset above 16", [] (auto& c) { c.setSeqOffset (17); }, [] (auto& c) { return c.seqOffset; }, 16 },
        { "note length above 100", [] (auto& c) { c.setGlobalNoteLen (150); }, [] (auto& c) { return c.globalNoteLen; }, 100 },
        { "note length below 0", [] (auto& c) { c.setGlobalNoteLen (-1); }, [] (auto& c) { return c.globalNoteLen; }, 0 },
        { "squeeze above 1", [] (auto& c) { c.setSqzHi (1.5f); }, [] (auto& c) { return c.pitchSqzHi; }, 1.0 },
        { "squeeze below 0", [] (auto& c) { c.setSqzLo (-0.5f); }, [] (auto& c) { return c.pitchSqzLo; }, 0.0 },
        { "fixed pitch below 0 means none", [] (auto& c) { c.setDetPitch (1, 2, -0.3f); }, [] (auto& c) { return c.detPitch[1][2]; }, -1.0 },
        { "fixed pitch above 1", [] (auto& c) { c.setDetPitch (1, 2, 1.7f); }, [] (auto& c) { return c.detPitch[1][2]; }, 1.0 },
        { "fixed pitch inside", [] (auto& c) { c.setDetPitch (1, 2, 0.4f); }, [] (auto& c) { return c.detPitch[1][2]; }, (double) 0.4f },
        { "fixed length above 1", [] (auto& c) { c.setDetGate (3, 7, 2.0f); }, [] (auto& c) { return c.detGate[3][7]; }, 1.0 },
        { "hold count 0", [] (auto& c) { c.setStepHold (0, 0, 0, false); }, [] (auto& c) { return c.holdCount[0][0]; }, 1 },
        { "hold count 12", [] (auto& c) { c.setStepHold (0, 0, 12, false); }, [] (auto& c) { return c.holdCount[0][0]; }, 8 },
        { "hold mute", [] (auto& c) { c.setStepHold (2, 4, 3, true); }, [] (auto& c) { return c.holdMuted[2][4]; }, 1 },
        { "ratchet count -1", [] (auto& c) { c.setStepRatchet (1, 1, -1, 0.5f, 0.0f); }, [] (auto& c) { return c.ratchetCount[1][1]; }, 1 },
        { "ratchet count 9", [] (auto& c) { c.setStepRatchet (1, 1, 9, 0.5f, 0.0f); }, [] (auto& c) { return c.ratchetCount[1][1]; }, 8 },
        { "ratchet shape above 1", [] (auto& c) { c.setStepRatchet (1, 1, 2, 2.0f, 0.0f); }, [] (auto& c) { return c.ratchetShape[1][1]; }, 1.0 },
        { "ratchet decay below 0", [] (auto& c) { c.setStepRatchet (1, 1, 2, 0.5f, -1.0f); }, [] (auto& c) { return c.ratchetDecay[1][1]; }, 0.0 },
        { "pair op 9", [] (auto& c) { c.setPairOp (1, 9); }, [] (auto& c) { return c.pairOps[1]; }, 3 },
        { "pair op -2", [] (auto& c) { c.setPairOp (2, -2); }, [] (auto& c) { return c.pairOps[2]; }, 0 },
        { "sequence length 0", [] (auto& c) { c.setSeqLength (0); }, [] (auto& c) { return c.seqLength; }, 1 },
        { "sequence length 40", [] (auto& c) { c.setSeqLength (40); }, [] (auto& c) { return c.seqLength; }, 32 },
        { "range start below 0", [] (auto& c) { c.setSlotRange (1, -2, 12); }, [] (auto& c) { return c.slotStart[1]; }, 0 },
        { "range end above 7", [] (auto& c) { c.setSlotRange (1, -2, 12); }, [] (auto& c) { return c.slotEnd[1]; }, 7 },
    };
    for (const auto& tc : cases)
    {
        // A new core per case keeps one case's write out of the next case's reading.
        SequencerCore c;
        tc.call (c);
        // The case name goes into the failure message, since every case runs inside this one test.
        EXPECT_EQ (tc.read (c), tc.expected) << tc.name;
    }
}

TEST (CoreSetters, InvalidIndexesChangeNothingAndMoveNoCounter)
{
    // Slots outside 0..3, steps outside 0..7 and pairs outside 0..2 are ignored, as are parameter
    // names that do not match exactly, case included.
    const std::vector<std::pair<const char*, Call>> calls {
        { "slot param -1", [] (auto& c) { c.setSlotParam (-1, "density", 0.1f); } },
        { "slot param 4", [] (auto& c) { c.setSlotParam (4, "density", 0.1f); } },
        { "slot mode 4", [] (auto& c) { c.setSlotMode (4, "GRIDS"); } },
        { "slot speed -1", [] (auto& c) { c.setSlotSpeed (-1, 1); } },
        { "slot chord 4", [] (auto& c) { c.setSlotChord (4, "V", "+1"); } },
        { "override step 8", [] (auto& c) { c.setManualOverride (0, 8, true); } },
        { "override slot -1", [] (auto& c) { c.setManualOverride (-1, 0, true); } },
        { "rest step -1", [] (auto& c) { c.setRest (0, -1, true); } },
        { "rest slot 4", [] (auto& c) { c.setRest (4, 0, true); } },
        { "fixed pitch step 8", [] (auto& c) { c.setDetPitch (0, 8, 0.5f); } },
        { "fixed length slot 4", [] (auto& c) { c.setDetGate (4, 0, 0.5f); } },
        { "hold step 8", [] (auto& c) { c.setStepHold (0, 8, 3, true); } },
        { "ratchet slot -1", [] (auto& c) { c.setStepRatchet (-1, 0, 3, 0.1f, 0.1f); } },
        { "pair 3", [] (auto& c) { c.setPairOp (3, 1); } },
        { "pair -1", [] (auto& c) { c.setPairOp (-1, 1); } },
        { "range slot 4", [] (auto& c) { c.setSlotRange (4, 2, 3); } },
        { "unknown parameter name", [] (auto& c) { c.setSlotParam (0, "rate", 0.1f); } },
        { "parameter name in the wrong case", [] (auto& c) { c.setSlotParam (0, "Density", 0.1f); } },
    };
    for (const auto& [name, call] : calls)
    {
        SequencerCore c;
        // A non-zero clock makes a reset visible, since a reset sets stepClock to 0.
        c.stepClock = 3.5;
        const auto before = settings (c);
        call (c);
        EXPECT_EQ (settings (c), before) << name;
        // Still the starting 4: an ignored call recomputes nothing.
        EXPECT_EQ (c.patternVersion.load(), 4) << name;
        EXPECT_EQ (c.stateVersion.load(), 0) << name;
        // The clock keeps 3.5: an ignored call never puts the play position back.
        EXPECT_EQ (c.stepClock, 3.5) << name;
    }
}

TEST (CoreSetters, EachCallMovesExactlyItsCounters)
{
    // pattern is how far patternVersion must move; clockReset says whether the call must put the
    // play position back.
    struct Case { const char* name; Call call; int pattern; bool clockReset; };
    // Slot params and modes (even an unchanged mode), overrides and rests move patternVersion by 1
    // and a scale change by 4; every other call moves it by 0. Linked mode, sequence length (32 is
    // the default, so even an unchanged value) and slot range reset the play position.
    const std::vector<Case> cases {
        { "setSlotParam", [] (auto& c) { c.setSlotParam (0, "density", 0.5f); }, 1, false },  // same value still recomputes
        { "setSlotMode", [] (auto& c) { c.setSlotMode (1, "GRIDS"); }, 1, false },
        { "setSlotMode unchanged", [] (auto& c) { c.setSlotMode (0, "EUCLID"); }, 1, false },
        { "setScale", [] (auto& c) { c.setScale ("DORIAN"); }, 4, false },
        { "setManualOverride", [] (auto& c) { c.setManualOverride (2, 3, true); }, 1, false },
        { "setManualOverride off", [] (auto& c) { c.setManualOverride (2, 3, false); }, 1, false },
        { "setRest", [] (auto& c) { c.setRest (0, 7, true); }, 1, false },
        { "setSlotSpeed", [] (auto& c) { c.setSlotSpeed (0, 5); }, 0, false },
        { "setSlotChord", [] (auto& c) { c.setSlotChord (0, "V", "+2"); }, 0, false },
        { "setKey", [] (auto& c) { c.setKey ("F#"); }, 0, false },
        { "setDivMult", [] (auto& c) { c.setDivMult (2); }, 0, false },
        { "setLocked", [] (auto& c) { c.setLocked (true); }, 0, false },
        { "setMidiOut", [] (auto& c) { c.setMidiOut (4); }, 0, false },
        { "setStepMask", [] (auto& c) { c.setStepMask (3, 8, 1); }, 0, false },
        { "setSeqOffset", [] (auto& c) { c.setSeqOffset (3); }, 0, false },
        { "setDetPitch", [] (auto& c) { c.setDetPitch (0, 0, 0.3f); }, 0, false },
        { "setDetGate", [] (auto& c) { c.setDetGate (0, 0, 0.3f); }, 0, false },
        { "setGlobalNoteLen", [] (auto& c) { c.setGlobalNoteLen (20); }, 0, false },
        { "setSqzHi", [] (auto& c) { c.setSqzHi (0.2f); }, 0, false },
        { "setSqzLo", [] (auto& c) { c.setSqzLo (0.2f); }, 0, false },
        { "setStepHold", [] (auto& c) { c.setStepHold (1, 1, 2, true); }, 0, false },
        { "setStepRatchet", [] (auto& c) { c.setStepRatchet (1, 1, 2, 0.2f, 0.2f); }, 0, false },
        { "setPairOp", [] (auto& c) { c.setPairOp (0, 2); }, 0, false },
        { "setLinkedMode", [] (auto& c) { c.setLinkedMode (true); }, 0, true },
        { "setSeqLength unchanged", [] (auto& c) { c.setSeqLength (32); }, 0, true },
        { "setSlotRange", [] (auto& c) { c.setSlotRange (2, 1, 5); }, 0, true },
    };
    for (const auto& tc : cases)
    {
        SequencerCore c;
        // Each field starts away from its reset value so that a reset of any of them shows;
        // cycleCounter must keep 9 through every call, resets included.
        c.stepClock = 2.5;
        c.lastCluster = 1;
        c.lastStep = 4;
        c.currentCluster = 1;
        c.cycleCounter = 9;
        tc.call (c);
        // Subtracts the starting 4 to get how far this one call moved the counter.
        EXPECT_EQ (c.patternVersion.load() - 4, tc.pattern) << tc.name;
        EXPECT_EQ (c.stateVersion.load(), 0) << tc.name;
        // A reset means all four fields at their reset values at once; any one left over counts as
        // no reset, so a case expecting one fails.
        EXPECT_EQ (c.stepClock == 0.0 && c.lastCluster == -1 && c.lastStep == -1 && c.currentCluster == -1, tc.clockReset) << tc.name;
        EXPECT_EQ (c.cycleCounter, 9) << tc.name;
    }
}

TEST (CoreSetters, NamesOutsideTheTablesFallBack)
{
    SequencerCore c;
    // An unknown scale name is stored as given and scaleSize reads 7; "MAJ PENT" gives 5, so the
    // size follows the name.
    c.setScale ("Lydian");
    EXPECT_EQ (c.scale, "Lydian");
    EXPECT_EQ (c.scaleSize, 7);
    c.setScale ("MAJ PENT");
    EXPECT_EQ (c.scaleSize, 5);

    struct ModeCase { const char* name; int mode; };
    // Only exact upper-case names map: EUCLID 0, TURING 1, NIBBLER 2, GRIDS 3; a miscased or empty
    // name gives 1.
    for (const auto& m : { ModeCase { "EUCLID", 0 }, ModeCase { "NIBBLER", 2 }, ModeCase { "GRIDS", 3 },
                           ModeCase { "TURING", 1 }, ModeCase { "Euclid", 1 }, ModeCase { "", 1 } })
    {
        c.setSlotMode (2, m.name);
        EXPECT_EQ (c.slots[2].mode, m.mode) << m.name;
    }
}

TEST (CoreSetters, ModeChangesResetTheGeneratorMemoryOnlyOnAChange)
{
    // slot 1 starts as NIBBLER, slot 2 as TURING
    const auto nibblerFrom = [] (int reg)
    {
        // Builds slot 1's pattern from a chosen register value, calling recomputeSlot under the
        // core's lock as this test does each time it calls it directly.
        SequencerCore c;
        const juce::ScopedLock sl (c.lock);
        c.nibbleState[1] = reg;
        c.recomputeSlot (1);
        return c.slots[1].result;
    };
    // The two register values must give different patterns, or the checks below could not tell
    // which value was used.
    ASSERT_NE (nibblerFrom (9), nibblerFrom (1));

    SequencerCore c;
    c.nibbleState[1] = 9;
    c.setSlotMode (1, "NIBBLER");  // unchanged: the register carries on
    EXPECT_EQ (c.slots[1].result, nibblerFrom (9));

    c.nibbleState[1] = 9;
    // Leaving NIBBLER keeps the register at 9; only switching back into it restarts the register.
    c.setSlotMode (1, "EUCLID");
    EXPECT_EQ (c.nibbleState[1], 9);
    c.setSlotMode (1, "NIBBLER");  // a change back starts the register afresh
    // Matches a register of 1, not 9, so the switch into NIBBLER restarted it at 1.
    EXPECT_EQ (c.slots[1].result, nibblerFrom (1));

    // The same rule for TURING: leaving it for GRIDS keeps turingLast untouched.
    c.turingLast[2] = 0.7f;
    c.setSlotMode (2, "GRIDS");
    EXPECT_EQ (c.turingLast[2], 0.7f);
    c.setSlotMode (2, "TURING");
    SequencerCore fresh;
    {
        const juce::ScopedLock sl (fresh.lock);
        fresh.turingLast[2] = 0.0f;
        fresh.recomputeSlot (2);
    }
    // Matches a fresh core recomputed from 0, so coming back to TURING set turingLast[2] to 0.
    EXPECT_EQ (c.slots[2].result, fresh.slots[2].result);
}

TEST (CoreSetters, LockingFreezesThePatternThatIsPlayedAndSent)
{
    SequencerCore c;
    // The first lock copies each live pattern into lockedResult.
    c.setLocked (true);
    const auto frozen = c.slots[0].lockedResult;
    c.setSlotParam (0, "density", 1.0f);
    c.setLocked (true);  // a second lock copies nothing
    EXPECT_EQ (c.slots[0].lockedResult, frozen);
    // Full density on slot 0 moved the live pattern away from the frozen one, so the equality
    // above shows the second lock copied nothing.
    EXPECT_NE (c.slots[0].result, frozen);

    // Cells 0..7 are slot 0's steps, read from lockedResult while locked.
    auto cells = c.buildPatternArray();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ ((int) cells[s]["on"], frozen.bits[(size_t) s]) << s;

    c.setLocked (false);
    // Unlocked, the same cells follow the live result.
    cells = c.buildPatternArray();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ ((int) cells[s]["on"], c.slots[0].result.bits[(size_t) s]) << s;
}

TEST (CoreSetters, StepMaskSpreadsRotatesAndRepeats)
{
    // Inputs, the values setStepMask must store after clamping, and the first eight mask bits as
    // text.
    struct Case { int pulses, length, rotate; int storedPulses, storedLength, storedRotate; const char* bits; };
    // Traces: 20 pulses clamp to length 16; length 0 becomes 1; -2 pulses become 0. Two pulses in
    // 8 sit at steps 0 and 4; rotate -1 is stored as 7 and moves them to 7 and 11 mod 8 = 3,
    // giving "00010001". Length 3 repeats its pulse, rotated by 4 mod 3 = 1, at steps 1, 4 and 7.
    // Rotate 9 in length 16 puts the one pulse past step 7, so all eight bits are 0.
    const std::vector<Case> cases {
        { 3, 8, 1, 3, 8, 1, "01010010" },
        { 20, 16, 0, 16, 16, 0, "11111111" },
        { 1, 0, 0, 1, 1, 0, "11111111" },
        { 2, 8, -1, 2, 8, 7, "00010001" },
        { 1, 3, 4, 1, 3, 1, "01001001" },
        { -2, 5, 0, 0, 5, 0, "00000000" },
        { 1, 16, 9, 1, 16, 9, "00000000" },
    };
    for (const auto& tc : cases)
    {
        SequencerCore c;
        c.setStepMask (tc.pulses, tc.length, tc.rotate);
        std::string bits;
        // maskBits holds eight entries, one character each.
        for (bool b : c.maskBits)
            bits += b ? '1' : '0';
        EXPECT_EQ (c.maskPulses, tc.storedPulses);
        EXPECT_EQ (c.maskLength, tc.storedLength);
        EXPECT_EQ (c.maskRotate, tc.storedRotate);
        EXPECT_EQ (bits, tc.bits) << tc.pulses << "/" << tc.length << "/" << tc.rotate;
    }
}

TEST (CoreSetters, PatternArrayReadsThroughOffsetOverridesAndRests)
{
    SequencerCore c;
    // Locking makes the array read lockedResult, so the cleared patterns below are what it reads.
    c.setLocked (true);
    for (auto& s : c.slots)
        s.lockedResult = {};
    c.slots[1].lockedResult.bits[3] = 1;
    c.slots[1].lockedResult.raws[3] = 0.25f;
    c.setSeqOffset (-5);  // step s reads index (s - 5) mod 8: step 0 reads index 3
    // Cell 22 is slot 2 step 6: the override turns it on with raw 0 although its pattern step is
    // off.
    c.setManualOverride (2, 6, true);
    // Slot 3 step 6 carries both a rest and an override, and cell 30 stays off, so the rest wins.
    c.setRest (3, 6, true);
    c.setManualOverride (3, 6, true);

    const auto cells = c.buildPatternArray();
    ASSERT_TRUE (cells.isArray());
    // Four slots of eight steps, slot by slot.
    ASSERT_EQ (cells.size(), 32);
    for (int i = 0; i < 32; ++i)
    {
        auto* obj = cells[i].getDynamicObject();
        ASSERT_NE (obj, nullptr);
        const auto& props = obj->getProperties();
        // Each cell is an object with exactly the keys "on" and "raw", in that order.
        ASSERT_EQ (props.size(), 2);
        EXPECT_EQ (props.getName (0).toString(), "on");
        EXPECT_EQ (props.getName (1).toString(), "raw");
        // Cell 8 is slot 1 step 0, which the offset of -5 points at index 3, the only set step.
        const int expectedOn = (i == 8 || i == 22) ? 1 : 0;
        EXPECT_EQ ((int) cells[i]["on"], expectedOn) << i;
        EXPECT_EQ ((double) cells[i]["raw"], i == 8 ? 0.25 : 0.0) << i;
    }
}

TEST (CoreSetters, ChordLabelsAreStoredVerbatim)
{
    SequencerCore c;
    // The degree label holds non-ASCII bytes; it is built with fromUTF8 and compared with the same
    // raw bytes, so it must come back byte for byte.
    c.setSlotChord (3, juce::String::fromUTF8 ("vii\xC2\xB0"), "-2");
    EXPECT_EQ (c.slots[3].deg, "vii\xC2\xB0");
    EXPECT_EQ (c.slots[3].inv, "-2");
    // Key names are stored as given, spelling included.
    c.setKey ("Db");
    EXPECT_EQ (c.key, "Db");
}

TEST (CoreSetters, NamesOverTheLengthLimitAreIgnored)
{
    // maxNameLength characters are still accepted; one more is over the limit.
    const auto longest = juce::String::repeatedString ("A", CoreLimits::maxNameLength);
    const auto tooLong = longest + "A";

    SequencerCore c;
    const int patternBefore = c.patternVersion;
    c.setScale (tooLong);
    c.setKey (tooLong);
    // Each chord label is checked on its own: the over-long degree is ignored while the "+1"
    // inversion in the same call is stored, and below, the valid "IV" is stored beside an ignored
    // inversion.
    c.setSlotChord (1, tooLong, "+1");
    c.setSlotChord (2, "IV", tooLong);
    EXPECT_EQ (c.scale, "MAJOR");
    EXPECT_EQ (c.key, "C");
    EXPECT_EQ (c.slots[1].deg, "VI");
    EXPECT_EQ (c.slots[1].inv, "+1");
    EXPECT_EQ (c.slots[2].deg, "IV");
    EXPECT_EQ (c.slots[2].inv, "\xE2\x80\x94");
    EXPECT_EQ (c.patternVersion, patternBefore);  // an ignored scale recomputes nothing

    // A name of exactly the limit is stored.
    c.setScale (longest);
    c.setKey (longest);
    EXPECT_EQ (c.scale, longest);
    EXPECT_EQ (c.key, longest);
}

TEST (CoreSetters, AccessorsOutsideTheTablesAreNeutral)
{
    SequencerCore c;
    // A stored count past the range reads back clamped to 8.
    c.holdCount[1][1] = 40;
    EXPECT_EQ (c.getHoldCount (1, 1), 8);
    // An out-of-range slot reads as a hold of 1, and an out-of-range step or slot gates 0.
    EXPECT_EQ (c.getHoldCount (4, 0), 1);
    EXPECT_EQ (c.stepGate (0, 8), 0);
    EXPECT_EQ (c.stepGate (-1, 0), 0);
    struct Op { int op, a, b, result; };
    // In these rows op 0 gives 1 only for differing inputs, op 1 gives 1 for (1,1) and 0 for
    // (1,0), op 2 counts 5 as set, and op 3 gives 1 for (1,0) but 0 for (0,1), so operand order
    // matters. Ops 7 and -1 still return 0 or 1.
    for (const auto& o : { Op { 0, 1, 1, 0 }, Op { 0, 1, 0, 1 }, Op { 1, 1, 1, 1 }, Op { 1, 1, 0, 0 }, Op { 2, 0, 5, 1 },
                           Op { 2, 0, 0, 0 }, Op { 3, 1, 0, 1 }, Op { 3, 0, 1, 0 }, Op { 7, 1, 0, 1 }, Op { -1, 1, 1, 0 } })
        EXPECT_EQ (SequencerCore::pairOp (o.op, o.a, o.b), o.result) << o.op << " " << o.a << " " << o.b;
    struct Channel { int mode, channel; };
    for (const auto& ch : { Channel { 0, 1 }, Channel { 1, 1 }, Channel { 16, 16 }, Channel { 17, 0 } })
    {
        // Modes 1..16 give their own channel number, mode 0 also gives channel 1, and mode 17
        // gives 0.
        c.midiOutMode = ch.mode;
        EXPECT_EQ (c.getMidiChannel(), ch.channel) << ch.mode;
    }
}

} // namespace

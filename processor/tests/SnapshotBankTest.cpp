/*
 * Checks the core's four-entry snapshot bank: capturing a setting, storing, recalling, clearing
 * and swapping entries, the per-entry velocity mask, repeats and offset, the nine global override
 * flags, the cleaning of bank entries that come in with a loaded document, and autoplay stepping
 * through stored entries by bars. Most tests read the two version counters before a call and
 * expect exact increments after it: a recall that applies an entry moves stateVersion by 2 and
 * patternVersion by 4, a store, clear, swap or empty recall moves stateVersion by 1 only, and the
 * entry setters move nothing. Whole states are compared as buildState documents with
 * TestVars::sameValue.
 */
#include "SequencerCore.h"
#include "CoreLimits.h"
#include "StateFixtures.h"
#include "StateText.h"
#include "VarCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
using StateFixtures::propertyNames;

// Version readings taken before a call, so expectMoved can check exact increments after it.
struct Counters
{
    int state, pattern;
};

Counters countersOf (const SequencerCore& core) { return { core.stateVersion.load(), core.patternVersion.load() }; }

// The state and pattern arguments are the increments expected since the earlier reading; zero
// means the call left that counter alone.
void expectMoved (const SequencerCore& core, Counters before, int state, int pattern)
{
    EXPECT_EQ (core.stateVersion - before.state, state);
    EXPECT_EQ (core.patternVersion - before.pattern, pattern);
}

// fillEverything sets every field, so this list is complete: a snapshot holds the musical setting
// but no bank fields, lock flag, autoplay switch or page text, and a recall therefore cannot
// change any of them.
TEST (SnapshotBank, SnapshotHoldsTheSettingWithoutBankLockOrPageText)
{
    SequencerCore core;
    StateFixtures::fillEverything (core);
    const auto snap = core.captureSnapshot();

    EXPECT_EQ (propertyNames (snap),
               (std::vector<std::string> { "v", "scale", "key", "divMult", "midiOutMode", "slots",
                                           "manualOverrides", "restSteps", "detPitch", "detGate", "maskPulses",
                                           "maskLength", "maskRotate", "seqOffset", "globalNoteLen", "pitchSqzHi",
                                           "pitchSqzLo", "holdCount", "holdMuted", "ratchetCount", "ratchetShape",
                                           "ratchetDecay", "linkedMode", "pairOps", "seqLength", "slotStart",
                                           "slotEnd" }));
    // Locked: the snapshot carries the frozen patterns that are playing.
    EXPECT_EQ ((int) snap["slots"][1]["bufBits"][0], core.slots[1].lockedResult.bits[0]);
}

// Valid entry indices are 0 to 3. Anything outside, a swap of an entry with itself, or an override
// name that is not one of the nine names in overrideCases (names are case-sensitive, and field
// names such as pitchSqzHi do not count) must change nothing.
TEST (SnapshotBank, InvalidIndicesChangeNothing)
{
    const std::pair<const char*, std::function<void (SequencerCore&)>> calls[] = {
        { "store 4", [] (auto& c) { c.snapStore (4); } },
        { "store -1", [] (auto& c) { c.snapStore (-1); } },
        { "recall 4", [] (auto& c) { c.snapRecallWithLock (4); } },
        { "recall -1", [] (auto& c) { c.snapRecallWithLock (-1); } },
        { "clear 4", [] (auto& c) { c.snapClear (4); } },
        { "swap with itself", [] (auto& c) { c.snapSwap (1, 1); } },
        { "swap with 4", [] (auto& c) { c.snapSwap (0, 4); } },
        { "swap with -1", [] (auto& c) { c.snapSwap (-1, 2); } },
        { "velocity mask of 4", [] (auto& c) { c.setSnapVelMask (4, 2, 4, 1); } },
        { "amount of -1", [] (auto& c) { c.setSnapVelAmount (-1, 0.1f); } },
        { "repeats of 4", [] (auto& c) { c.setSnapRepeats (4, 9); } },
        { "offset of -1", [] (auto& c) { c.setSnapOffset (-1, 9); } },
        { "override with a wrong-case name", [] (auto& c) { c.setGlobalOverride ("Scale", true); } },
        { "override with a field name", [] (auto& c) { c.setGlobalOverride ("pitchSqzHi", true); } },
    };

    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE (name);
        // Each call runs on a fresh core whose entry 1 is stored and active, so a call that
        // wrongly wrote, cleared or deactivated an entry shows up in the document or the counters.
        SequencerCore core;
        core.snapStore (1);
        core.snapRecallWithLock (1);
        const auto doc = core.buildState();
        const auto before = countersOf (core);

        call (core);

        expectMoved (core, before, 0, 0);
        EXPECT_TRUE (TestVars::sameValue (core.buildState(), doc));
        // A bad name must not set any override flag.
        EXPECT_EQ (core.globalOverrides, (std::array<bool, 9> {}));
    }
}

TEST (SnapshotBank, StoreRecallAndClear)
{
    SequencerCore core;
    core.setSlotParam (0, "density", 0.8f);
    core.setGlobalNoteLen (77);
    // The snapshot taken before the store is what entry 1 must hold, and slot 0's current pattern
    // is what a recall must bring back after the density changes below.
    const auto stored = core.captureSnapshot();
    const auto playing = core.slots[0].result;

    auto before = countersOf (core);
    // Storing moves stateVersion only and does not make the entry active.
    core.snapStore (1);
    expectMoved (core, before, 1, 0);
    EXPECT_EQ (core.snapHas, (std::array<int, 4> { 0, 1, 0, 0 }));
    EXPECT_EQ (core.snapActive, (std::array<int, 4> {}));
    EXPECT_TRUE (TestVars::sameValue (core.snapBank[1], stored));

    core.setSlotParam (0, "density", 0.1f);
    core.setGlobalNoteLen (5);
    // Stale active flags set directly, to show that a recall clears every flag but its own.
    core.snapActive = { 1, 0, 1, 0 };

    before = countersOf (core);
    // The recall restores the stored note length, density and slot 0 pattern and moves the
    // counters by 2 and 4.
    core.snapRecallWithLock (1);
    expectMoved (core, before, 2, 4);
    EXPECT_EQ (core.snapActive, (std::array<int, 4> { 0, 1, 0, 0 }));
    EXPECT_EQ (core.globalNoteLen, 77);
    EXPECT_FLOAT_EQ (core.slots[0].density, 0.8f);
    EXPECT_EQ (core.slots[0].result, playing);

    // An empty entry: no setting changes, every active flag clears.
    core.setGlobalNoteLen (12);
    before = countersOf (core);
    // Recalling an empty entry moves stateVersion once.
    core.snapRecallWithLock (2);
    expectMoved (core, before, 1, 0);
    EXPECT_EQ (core.snapActive, (std::array<int, 4> {}));
    EXPECT_EQ (core.globalNoteLen, 12);

    core.snapRecallWithLock (1);
    // Repeats of 9 set before the clear show that clearing empties the entry and its stored flag
    // but keeps the entry's settings.
    core.setSnapRepeats (1, 9);
    before = countersOf (core);
    core.snapClear (1);
    expectMoved (core, before, 1, 0);
    EXPECT_EQ (core.snapHas, (std::array<int, 4> {}));
    EXPECT_EQ (core.snapActive, (std::array<int, 4> {}));
    EXPECT_TRUE (core.snapBank[1].isVoid());
    EXPECT_EQ (core.snapRepeats[1], 9);
}

// Entry 0 is a bare number and entry 1 an object with version 0. Recalling either marks it active
// and moves stateVersion once but changes no setting, so the document after differs from the one
// before only in snapActive.
TEST (SnapshotBank, StoredValueThatIsNoSnapshotRecallsAsNoChange)
{
    SequencerCore core;
    core.applyState (StateFixtures::parse (R"({"v": 2, "snapBank": [5, {"v": 0, "globalNoteLen": 3}], "snapHas": [1, 1]})"));
    const auto doc = core.buildState();

    for (int entry : { 0, 1 })
    {
        const auto before = countersOf (core);
        core.snapRecallWithLock (entry);
        expectMoved (core, before, 1, 0);
        EXPECT_EQ (core.snapActive[(size_t) entry], 1);
        EXPECT_EQ ((int) doc["globalNoteLen"], core.globalNoteLen);
    }
    auto after = core.buildState();
    // snapActive is copied over from the earlier document so that every other key takes part in
    // the comparison.
    after.getDynamicObject()->setProperty ("snapActive", doc["snapActive"]);
    EXPECT_TRUE (TestVars::sameValue (after, doc));
}

TEST (SnapshotBank, RecallLeavesBankLockAutoplayAndPageTextAlone)
{
    SequencerCore core;
    core.setUiBlob ("at store");
    core.snapStore (0);
    // Entry 2 is stored here and cleared after its settings change, so the comparison also covers
    // an entry with settings but no snapshot.
    core.snapStore (2);

    // The page text, lock, autoplay and every entry setting change after the stores, so a recall
    // that took any of them from entry 0 would differ from the document saved before it.
    core.setUiBlob ("now");
    core.setLocked (true);
    core.setSnapAutoplay (true);
    for (int i = 0; i < 4; ++i)
    {
        core.setSnapVelMask (i, i, 9, 2);
        core.setSnapVelAmount (i, 0.1f * (float) i);
        core.setSnapRepeats (i, 3 + i);
        core.setSnapOffset (i, 5 + i);
    }
    core.snapClear (2);
    auto doc = core.buildState();

    core.snapRecallWithLock (0);

    EXPECT_TRUE (core.locked);
    EXPECT_TRUE (core.snapAutoplay);
    EXPECT_EQ (core.uiBlob, "now");
    auto after = core.buildState();
    // Each key is compared on its own so that a failure names the key.
    for (auto* k : { "snapBank", "snapHas", "snapVelPulses", "snapVelLength", "snapVelRotate", "snapVelAmount",
                     "snapRepeats", "snapOffset", "snapAutoplay", "locked", "uiBlob" })
        EXPECT_TRUE (TestVars::sameValue (after[k], doc[k])) << k;
}

// Each override flag keeps its own global across a recall, and only that one.
struct OverrideCase
{
    const char* name;
    // Turns the global one flag governs into text, so the recalled value and the expected value
    // compare with one EXPECT_EQ.
    std::function<juce::String (const SequencerCore&)> read;
};

// Row i names flag i of globalOverrides, as the test below checks. The scale reading includes
// scaleSize, so the scale's size must follow its name.
const OverrideCase overrideCases[] = {
    { "scale", [] (auto& c) { return c.scale + " " + juce::String (c.scaleSize); } },
    { "key", [] (auto& c) { return c.key; } },
    { "prog", [] (auto& c)
      {
          // The chord degree and inversion of all four slots fall under one flag.
          juce::String s;
          for (const auto& slot : c.slots)
              s << slot.deg.c_str() << "/" << slot.inv.c_str() << " ";
          return s;
      } },
    { "sqzHi", [] (auto& c) { return juce::String (c.pitchSqzHi); } },
    { "sqzLo", [] (auto& c) { return juce::String (c.pitchSqzLo); } },
    { "divMult", [] (auto& c) { return juce::String (c.divMult); } },
    { "noteLen", [] (auto& c) { return juce::String (c.globalNoteLen); } },
    { "seqOff", [] (auto& c) { return juce::String (c.seqOffset); } },
    { "seqLen", [] (auto& c) { return juce::String (c.seqLength); } },
};

// Two complete sets of the globals that the nine flags cover; `second` picks which set, so a
// recall can be checked against a core holding either one.
void setGlobals (SequencerCore& core, bool second)
{
    core.setScale (second ? "CHROMATIC" : "BLUES");
    core.setKey (second ? "A" : "D#");
    for (int c = 0; c < 4; ++c)
        core.setSlotChord (c, second ? "ii" : "IV", second ? "-1" : "+2");
    core.setSqzHi (second ? 0.25f : 0.75f);
    core.setSqzLo (second ? 0.5f : 0.125f);
    core.setDivMult (second ? 1 : 5);
    core.setGlobalNoteLen (second ? 10 : 90);
    core.setSeqOffset (second ? -4 : 6);
    core.setSeqLength (second ? 9 : 30);
}

// For each flag a core stores the first set in entry 0, switches to the second set, sets that one
// flag and recalls; the flagged global must keep its second-set value and all the others must
// return to the first set. The cores `stored` and `current` provide the two sets of values to
// compare with.
TEST (SnapshotBank, EachOverrideKeepsItsGlobalAcrossARecall)
{
    for (size_t flag = 0; flag < std::size (overrideCases); ++flag)
    {
        SCOPED_TRACE (overrideCases[flag].name);
        SequencerCore stored, current;
        setGlobals (stored, false);
        setGlobals (current, true);

        SequencerCore core;
        setGlobals (core, false);
        core.snapStore (0);
        // A copy of the slots right after the store, to compare patterns after the recall.
        const auto storedPatterns = core.slots;
        setGlobals (core, true);
        core.setGlobalOverride (overrideCases[flag].name, true);
        EXPECT_TRUE (core.globalOverrides[flag]);

        core.snapRecallWithLock (0);

        for (size_t other = 0; other < std::size (overrideCases); ++other)
        {
            const auto& expected = other == flag ? current : stored;
            EXPECT_EQ (overrideCases[other].read (core), overrideCases[other].read (expected))
                << overrideCases[other].name;
        }
        // Patterns always come from the snapshot, even when its scale is not kept.
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ (core.slots[c].result, storedPatterns[c].result);
    }
}

// Switching autoplay on moves stateVersion once and keeps the flags; switching it off clears all
// nine, so off then on moves the counter twice more, three in all. An override set and then unset
// reads false again.
TEST (SnapshotBank, SwitchingAutoplayOffClearsEveryOverride)
{
    SequencerCore core;
    for (const auto& c : overrideCases)
        core.setGlobalOverride (c.name, true);
    EXPECT_EQ (core.globalOverrides, (std::array<bool, 9> { true, true, true, true, true, true, true, true, true }));

    auto before = countersOf (core);
    core.setSnapAutoplay (true);
    expectMoved (core, before, 1, 0);
    EXPECT_EQ (core.globalOverrides[0], true);

    core.setSnapAutoplay (false);
    core.setSnapAutoplay (true);
    expectMoved (core, before, 3, 0);
    EXPECT_EQ (core.globalOverrides, (std::array<bool, 9> {}));

    core.setGlobalOverride ("seqLen", true);
    core.setGlobalOverride ("seqLen", false);
    EXPECT_FALSE (core.globalOverrides[8]);
}

// Entry 0 is stored, given its own settings and recalled; swapping it with empty entry 2 moves all
// of it to entry 2 (snapshot, stored and active flags, velocity mask, repeats and offset), and
// entry 0 takes entry 2's empty snapshot and default settings.
TEST (SnapshotBank, SwapExchangesWholeEntries)
{
    SequencerCore core;
    core.setGlobalNoteLen (11);
    core.snapStore (0);
    core.setSnapVelMask (0, 3, 5, 2);
    core.setSnapVelAmount (0, 0.5f);
    core.setSnapRepeats (0, 6);
    core.setSnapOffset (0, 7);
    core.snapRecallWithLock (0);
    const auto entry0 = core.snapBank[0];

    const auto before = countersOf (core);
    core.snapSwap (2, 0);
    expectMoved (core, before, 1, 0);

    EXPECT_TRUE (core.snapBank[0].isVoid());
    EXPECT_TRUE (TestVars::sameValue (core.snapBank[2], entry0));
    EXPECT_EQ (core.snapHas, (std::array<int, 4> { 0, 0, 1, 0 }));
    EXPECT_EQ (core.snapActive, (std::array<int, 4> { 0, 0, 1, 0 }));
    EXPECT_EQ (core.snapVelPulses, (std::array<int, 4> { 0, 0, 3, 0 }));
    // The untouched entries show the defaults: no pulses, length 8, rotate 0, amount 0.75, repeats
    // 4, offset 0.
    EXPECT_EQ (core.snapVelLength, (std::array<int, 4> { 8, 8, 5, 8 }));
    EXPECT_EQ (core.snapVelRotate, (std::array<int, 4> { 0, 0, 2, 0 }));
    EXPECT_EQ (core.snapVelAmount, (std::array<float, 4> { 0.75f, 0.75f, 0.5f, 0.75f }));
    EXPECT_EQ (core.snapRepeats, (std::array<int, 4> { 4, 4, 6, 4 }));
    EXPECT_EQ (core.snapOffset, (std::array<int, 4> { 0, 0, 7, 0 }));
}

// The setters clamp: length to 1..16, pulses to 0..length, rotate taken modulo the length (-1 with
// length 8 gives 7, 37 with 16 gives 5, any rotate with length 1 gives 0), amount to 0..1 with NaN
// as 0, repeats to 1..16 and offset to 0..16; none moves a counter.
TEST (SnapshotBank, EntrySettersClampAndMoveNoCounter)
{
    struct Case
    {
        const char* name;
        std::function<void (SequencerCore&)> call;
        std::array<int, 6> expected;  // pulses, length, rotate, amount × 100, repeats, offset of entry 1
    };
    const Case cases[] = {
        { "mask with length 0, pulses 20, rotate -3", [] (auto& c) { c.setSnapVelMask (1, 20, 0, -3); }, { 1, 1, 0, 75, 4, 0 } },
        { "mask with length 8, rotate -1", [] (auto& c) { c.setSnapVelMask (1, 2, 8, -1); }, { 2, 8, 7, 75, 4, 0 } },
        { "mask with length 40, pulses -2, rotate 37", [] (auto& c) { c.setSnapVelMask (1, -2, 40, 37); }, { 0, 16, 5, 75, 4, 0 } },
        { "amount 1.5", [] (auto& c) { c.setSnapVelAmount (1, 1.5f); }, { 0, 8, 0, 100, 4, 0 } },
        { "amount -0.2", [] (auto& c) { c.setSnapVelAmount (1, -0.2f); }, { 0, 8, 0, 0, 4, 0 } },
        { "amount not a number", [] (auto& c) { c.setSnapVelAmount (1, std::nanf ("")); }, { 0, 8, 0, 0, 4, 0 } },
        { "repeats 0", [] (auto& c) { c.setSnapRepeats (1, 0); }, { 0, 8, 0, 75, 1, 0 } },
        { "repeats 99", [] (auto& c) { c.setSnapRepeats (1, 99); }, { 0, 8, 0, 75, 16, 0 } },
        { "offset -5", [] (auto& c) { c.setSnapOffset (1, -5); }, { 0, 8, 0, 75, 4, 0 } },
        { "offset 40", [] (auto& c) { c.setSnapOffset (1, 40); }, { 0, 8, 0, 75, 4, 16 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SequencerCore core;
        const auto before = countersOf (core);
        c.call (core);
        expectMoved (core, before, 0, 0);
        EXPECT_EQ ((std::array<int, 6> { core.snapVelPulses[1], core.snapVelLength[1], core.snapVelRotate[1],
                                         (int) std::lround (core.snapVelAmount[1] * 100.0f), core.snapRepeats[1],
                                         core.snapOffset[1] }),
                   c.expected);
        // The other entries keep their default repeats of 4, so each setter touches only the entry
        // it names.
        for (size_t other : { 0u, 2u, 3u })
            EXPECT_EQ (core.snapRepeats[other], 4);
    }
}

// The second store replaces the snapshot (its note length becomes 60) but keeps the velocity mask
// and repeats set before the first store.
TEST (SnapshotBank, StoringAgainKeepsTheEntrySettings)
{
    SequencerCore core;
    core.setSnapVelMask (3, 5, 12, 4);
    core.setSnapRepeats (3, 2);
    core.snapStore (3);
    core.setGlobalNoteLen (60);
    core.snapStore (3);
    EXPECT_EQ (core.snapVelPulses[3], 5);
    EXPECT_EQ (core.snapVelLength[3], 12);
    EXPECT_EQ (core.snapVelRotate[3], 4);
    EXPECT_EQ (core.snapRepeats[3], 2);
    EXPECT_EQ ((int) core.snapBank[3]["globalNoteLen"], 60);
}

// The page text is kept exactly, multi-byte UTF-8 included; a text one character over
// CoreLimits::maxUiBlobBytes is refused whole and the previous text stays, a text at the limit is
// taken, and an empty one clears it, all without moving a counter.
TEST (SnapshotBank, PageTextIsKeptVerbatimUpToItsLimit)
{
    SequencerCore core;
    const auto before = countersOf (core);
    const auto text = juce::String::fromUTF8 ("{\"a\":\"\xf0\x9f\x8e\xb5\"}");
    core.setUiBlob (text);
    EXPECT_EQ (core.uiBlob, text);

    core.setUiBlob (juce::String::repeatedString ("x", CoreLimits::maxUiBlobBytes + 1));
    EXPECT_EQ (core.uiBlob, text);
    core.setUiBlob (juce::String::repeatedString ("x", CoreLimits::maxUiBlobBytes));
    EXPECT_EQ (core.uiBlob.length(), CoreLimits::maxUiBlobBytes);
    core.setUiBlob ({});
    EXPECT_TRUE (core.uiBlob.isEmpty());
    expectMoved (core, before, 0, 0);
}

//======================================================================================
// Bank entries from a loaded document are outside input: a damaged or hand-edited project
// may hold anything in them.

juce::var hostileBankDocument()
{
    // Entries 0 and 3 are not objects; entry 1 holds out-of-range numbers, wrong types and keys a
    // snapshot never has (locked, snapAutoplay, a nested bank, extra); entry 2 damages the slot
    // list and the per-step lists.
    auto doc = StateFixtures::parse (R"({"v": 2, "divMult": 4, "globalNoteLen": 60, "snapAutoplay": 0, "snapHas": [1, 1, 1, 1], "snapBank": [
        42,
        {"v": 2, "divMult": 99, "seqLength": -5, "locked": 1, "snapAutoplay": 1, "snapBank": [{"v": 2}],
         "extra": {"deep": [1]}, "scale": "", "key": 7, "midiOutMode": 3.9, "seqOffset": "4",
         "globalNoteLen": 250, "pitchSqzHi": -2, "linkedMode": 5, "pairOps": [7, -2, "x", 1, 2],
         "slotStart": [9, -1], "slotEnd": [3, null, 12], "maskPulses": -3, "maskLength": 40, "maskRotate": -1},
        {"v": 2, "divMult": 3, "slots": [5, {"density": 7, "spread": -1, "bias": -3, "loop": "x", "speedIdx": 40, "deg": "",
                               "inv": 3, "mode": "FOO", "bufBits": [1, "x", 2], "bufRaws": [2, 0.5, -1, 0.25]},
                           {"mode": "GRIDS", "bufBits": [1]}],
         "holdCount": [0, 12, "x", null, 3], "ratchetCount": [9], "detPitch": [5, -3, "a", 0.5],
         "ratchetShape": [2, -1], "manualOverrides": [0, 2, true], "holdMuted": [0, -1], "maskLength": 0,
         "seqLength": 40, "globalNoteLen": 70},
        [1, 2]
    ]})");
    // What text cannot carry: numbers that are not finite, and a page text past its limit.
    auto* entry = doc["snapBank"][1].getDynamicObject();
    entry->setProperty ("pitchSqzLo", std::numeric_limits<double>::quiet_NaN());
    entry->setProperty ("uiBlob", juce::String::repeatedString ("x", 2 << 20));
    // The infinite spread replaces the -1 that the text gave slot 1 of entry 2.
    doc["snapBank"][2]["slots"][1].getDynamicObject()->setProperty ("spread", std::numeric_limits<double>::infinity());
    return doc;
}

// Every value of a saved entry is one a recall stores: a known key, a finite number in range.
// Only the slot list may hold null (a slot a recall leaves alone); a list of numbers holds
// numbers only.
void expectClean (const juce::var& entry, const juce::var& emptyCoreSnapshot)
{
    // The entry must be an object, every key must appear in an empty core's snapshot, and every
    // list must hold only finite numbers, except slots, whose items are objects or null.
    auto* o = entry.getDynamicObject();
    ASSERT_NE (o, nullptr);
    for (const auto& p : o->getProperties())
    {
        SCOPED_TRACE (p.name.toString().toStdString());
        EXPECT_TRUE (emptyCoreSnapshot.getDynamicObject()->hasProperty (p.name));
        if (auto* list = p.value.getArray())
            for (const auto& e : *list)
                EXPECT_TRUE (p.name == juce::Identifier ("slots") ? (e.isVoid() || e.isObject())
                                                                  : (TestVars::isNumber (e) && std::isfinite ((double) e)));
    }
}

// The bank goes through applyState, buildState and text and is parsed back, so the checks read it
// as saved text carries it. From the expectation: divMult 99 becomes 6, seqLength -5 becomes 1 and
// 40 becomes 32, globalNoteLen 250 becomes 100, midiOutMode 3.9 becomes 3, maskRotate -1 at length
// 16 becomes 15, and values of the wrong type, such as seqOffset "4" or key 7, are dropped.
TEST (SnapshotBank, LoadedEntriesAreStoredAsARecallReadsThem)
{
    SequencerCore core;
    core.applyState (hostileBankDocument());
    const auto saved = StateFixtures::parse (StateText::toText (core.buildState()));
    const auto bank = saved["snapBank"];
    const auto snapshotKeys = SequencerCore().captureSnapshot();

    EXPECT_TRUE (bank[0].isVoid());  // a number
    EXPECT_TRUE (bank[3].isVoid());  // an array
    // Entries that were no object are saved as null, yet all four stored flags stay 1.
    EXPECT_EQ (core.snapHas, (std::array<int, 4> { 1, 1, 1, 1 }));
    expectClean (bank[1], snapshotKeys);
    expectClean (bank[2], snapshotKeys);

    // In entry 2 a slot that is no object becomes null, mode FOO becomes TURING, bufBits [1, "x",
    // 2] becomes [1, 0, 1], bufRaws is clamped to 0..1 and cut to three values, detPitch "a"
    // becomes -1, and a slot's bufBits without bufRaws is dropped.
    const auto expected = StateFixtures::parse (R"([null,
        {"v": 2, "divMult": 6, "midiOutMode": 3, "pairOps": [3, 0, 0], "slotStart": [7, 0], "slotEnd": [3, 7, 7],
         "maskPulses": 0, "maskLength": 16, "maskRotate": 15, "globalNoteLen": 100, "pitchSqzHi": 0.0,
         "linkedMode": 1, "seqLength": 1},
        {"v": 2, "divMult": 3, "slots": [null, {"density": 1.0, "bias": -1.0, "speedIdx": 6, "mode": "TURING",
                                  "bufBits": [1, 0, 1], "bufRaws": [1.0, 0.5, 0.0]},
                           {"mode": "GRIDS"}],
         "manualOverrides": [0, 1, 1], "detPitch": [1.0, -1.0, -1.0, 0.5], "maskLength": 8, "holdCount": [1, 8, 1, 1, 3],
         "holdMuted": [0, 1], "ratchetCount": [8], "ratchetShape": [1.0, 0.0], "seqLength": 32, "globalNoteLen": 70},
        null])");
    EXPECT_TRUE (TestVars::sameValue (bank, expected)) << juce::JSON::toString (bank).toStdString();

    // Clean entries stay as they are through another load and save.
    SequencerCore reloaded;
    // A second load and save of the cleaned document must give the same bank, so cleaning changes
    // nothing further.
    reloaded.applyState (saved);
    EXPECT_TRUE (TestVars::sameValue (StateFixtures::parse (StateText::toText (reloaded.buildState()))["snapBank"], bank));
}

// For every entry, non-objects included, recalling the cleaned version and applying the raw entry
// with applySnapshot must give the same snapshot and the same rendered MIDI.
TEST (SnapshotBank, RecallOfACleanedEntryPlaysAsTheEntryItCameFrom)
{
    const auto doc = hostileBankDocument();
    for (int entry = 0; entry < 4; ++entry)
    {
        SCOPED_TRACE (entry);
        SequencerCore asLoaded, asGiven;
        for (auto* core : { &asLoaded, &asGiven })
            core->applyState (doc);

        asLoaded.snapRecallWithLock (entry);
        asGiven.applySnapshot (doc["snapBank"][entry]);  // the entry exactly as the document held it
        asGiven.snapActive = asLoaded.snapActive;          // the same velocity mask plays

        EXPECT_TRUE (TestVars::sameValue (asLoaded.captureSnapshot(), asGiven.captureSnapshot()));
        const auto played = StateFixtures::renderMidi (asLoaded, 200);
        // Non-empty output keeps the comparison from passing on two silent renders.
        EXPECT_FALSE (played.empty()) << played.size();
        EXPECT_EQ (played, StateFixtures::renderMidi (asGiven, 200));
    }
}

//======================================================================================
// Autoplay, driven tick by tick with the bar count and play state set directly.

struct AutoplayRig
{
    SequencerCore core;

    // Each listed entry is stored with note length 10 + its index, then 99 is set, so the note
    // length shows which entry a recall applied; playing is set directly so autoplayTick sees a
    // running transport.
    explicit AutoplayRig (std::initializer_list<int> storedEntries)
    {
        for (int i : storedEntries)
        {
            core.setGlobalNoteLen (10 + i);   // each entry is recognisable by its note length
            core.snapStore (i);
        }
        core.setGlobalNoteLen (99);
        core.playing = true;
    }

    // Runs one tick after `bars` more bars have passed; returns the active entry (or -1).
    int tick (int bars = 0)
    {
        // Bars are added to barCount before a single autoplayTick, and the lowest active entry is
        // reported.
        core.barCount += bars;
        core.autoplayTick();
        for (int i = 0; i < 4; ++i)
            if (core.snapActive[(size_t) i] != 0)
                return i;
        return -1;
    }
};

// Entry 1 repeats twice and entry 3 three times. A tick counts a bar change once however many bars
// passed, and the count restarts at 0 on each switch: entry 1 gets two counted bars, entry 3
// three, then autoplay returns to entry 1 with one recall's increments of 2 and 4.
TEST (SnapshotAutoplay, StepsThroughStoredEntriesByBarChanges)
{
    AutoplayRig rig { 1, 3 };
    rig.core.setSnapRepeats (1, 2);
    rig.core.setSnapRepeats (3, 3);
    rig.core.setSnapAutoplay (true);

    EXPECT_EQ (rig.tick(), 1);   // nothing active: the first stored entry at once
    EXPECT_EQ (rig.core.globalNoteLen, 11);
    EXPECT_EQ (rig.tick(), 1);
    EXPECT_EQ (rig.tick (1), 1);
    EXPECT_EQ (rig.tick(), 1);
    EXPECT_EQ (rig.tick (5), 3);  // many bars within one tick count once
    EXPECT_EQ (rig.core.globalNoteLen, 13);
    EXPECT_EQ (rig.core.barsOnSnapshot, 0);
    EXPECT_EQ (rig.tick (1), 3);
    EXPECT_EQ (rig.tick (1), 3);
    const auto before = countersOf (rig.core);
    EXPECT_EQ (rig.tick (1), 1);  // wraps to the first stored entry
    expectMoved (rig.core, before, 2, 4);

    // Stopping cleanly: autoplay off leaves the last recalled setting and recalls no more.
    rig.core.setSnapAutoplay (false);
    const auto stopped = countersOf (rig.core);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (rig.tick (1), 1);
    expectMoved (rig.core, stopped, 0, 0);
    EXPECT_EQ (rig.core.globalNoteLen, 11);
    EXPECT_EQ (rig.core.barsOnSnapshot, 0);
}

// Entry 0 repeats three times. A tick with the transport stopped sets barsOnSnapshot to 0 without
// switching, and the bar added while stopped is not counted after the restart, so three further
// bars pass before entry 2 takes over.
TEST (SnapshotAutoplay, StoppedTransportOrAutoplayOffRestartsTheCount)
{
    AutoplayRig rig { 0, 2 };
    rig.core.setSnapRepeats (0, 3);
    rig.core.setSnapAutoplay (true);
    EXPECT_EQ (rig.tick(), 0);
    EXPECT_EQ (rig.tick (1), 0);
    EXPECT_EQ (rig.tick (1), 0);
    EXPECT_EQ (rig.core.barsOnSnapshot, 2);

    rig.core.playing = false;
    EXPECT_EQ (rig.tick (1), 0);
    EXPECT_EQ (rig.core.barsOnSnapshot, 0);
    rig.core.playing = true;
    EXPECT_EQ (rig.tick(), 0);       // the bar seen while stopped does not count
    EXPECT_EQ (rig.tick (1), 0);
    EXPECT_EQ (rig.tick (1), 0);
    EXPECT_EQ (rig.tick (1), 2);
}

// When the only stored entry is active, reaching its two repeats resets the bar count to 0 without
// a recall, so the counts run 1, 0, 1, 0, 1 and neither counter moves.
TEST (SnapshotAutoplay, OnlyTheActiveEntryStoredNeverRecalls)
{
    AutoplayRig rig { 2 };
    rig.core.setSnapRepeats (2, 2);
    rig.core.setSnapAutoplay (true);
    EXPECT_EQ (rig.tick(), 2);
    const auto before = countersOf (rig.core);
    std::vector<int> counts;
    for (int i = 0; i < 5; ++i)
    {
        rig.tick (1);
        counts.push_back (rig.core.barsOnSnapshot);
    }
    EXPECT_EQ (counts, (std::vector<int> { 1, 0, 1, 0, 1 }));
    expectMoved (rig.core, before, 0, 0);
}

// With nothing stored, ticks activate no entry and the bar count stays 0.
TEST (SnapshotAutoplay, NothingStoredRecallsNothing)
{
    AutoplayRig rig {};
    rig.core.setSnapAutoplay (true);
    const auto before = countersOf (rig.core);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (rig.tick (1), -1);
        EXPECT_EQ (rig.core.barsOnSnapshot, 0);
    }
    expectMoved (rig.core, before, 0, 0);
}

// The loaded state marks entry 1 active though only entries 0 and 2 are stored. Entry 1 still
// serves its two repeats: the ticks at bar counts 0 and 1 keep it, and at 2 autoplay hands over to
// entry 0, the first stored entry.
TEST (SnapshotAutoplay, ActiveEntryNoLongerStoredHandsOverToTheFirstStored)
{
    SequencerCore core;
    core.setGlobalNoteLen (21);
    core.snapStore (0);
    core.snapStore (2);
    core.applyState (StateFixtures::parse (R"({"v": 2, "snapHas": [1, 0, 1, 0], "snapActive": [0, 1, 0, 0],
                                              "snapRepeats": [4, 2, 4, 4], "snapAutoplay": 1})"));
    core.playing = true;
    core.autoplayTick();
    EXPECT_EQ (core.snapActive, (std::array<int, 4> { 0, 1, 0, 0 }));
    core.barCount = 1;
    core.autoplayTick();
    EXPECT_EQ (core.snapActive, (std::array<int, 4> { 0, 1, 0, 0 }));
    core.barCount = 2;
    core.autoplayTick();
    EXPECT_EQ (core.snapActive, (std::array<int, 4> { 1, 0, 0, 0 }));
    EXPECT_EQ (core.globalNoteLen, 21);
}
} // namespace

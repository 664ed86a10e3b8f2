/*
 * Tests how SequencerCore writes its whole setting into a document with buildState and reads one
 * back with applyState. The first three tests fix the key order and value types, check that the
 * playing pattern survives whether or not the core is locked, and check that a full round trip
 * reproduces both the document and the rendered MIDI. A table of DocCase entries then applies
 * hand-written documents to a core set up by prepare. A parameterised test checks the two version
 * counters for each entry and runs the entry's check against an identically prepared twin that
 * received nothing. The last test checks that applying a document leaves that document unchanged.
 */
#include "SequencerCore.h"
#include "CoreLimits.h"
#include "StateFixtures.h"
#include "VarCompare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using StateFixtures::parse;
using StateFixtures::propertyNames;

namespace
{
TEST (StateDocument, WritesEveryKeyInOrderWithIntegerFlags)
{
    SequencerCore core;
    core.snapBank[1] = parse (R"({"v": 2, "scale": "LYDIAN"})");  // stored value without snapHas

    const auto doc = core.buildState();
    // propertyNames compares as an ordered vector, so this list pins both the key set and the
    // order in which buildState writes the keys.
    const std::vector<std::string> expected {
        "v", "scale", "key", "divMult", "locked", "midiOutMode", "slots", "manualOverrides",
        "restSteps", "detPitch", "detGate", "maskPulses", "maskLength", "maskRotate", "seqOffset",
        "globalNoteLen", "pitchSqzHi", "pitchSqzLo", "holdCount", "holdMuted", "ratchetCount",
        "ratchetShape", "ratchetDecay", "linkedMode", "pairOps", "seqLength", "slotStart", "slotEnd",
        "snapBank", "snapHas", "snapActive", "snapVelPulses", "snapVelLength", "snapVelRotate",
        "snapVelAmount", "snapRepeats", "snapOffset", "snapAutoplay"
    };
    EXPECT_EQ (propertyNames (doc), expected);   // no "uiBlob" while it is empty
    EXPECT_EQ (propertyNames (doc["slots"][0]),
               (std::vector<std::string> { "density", "spread", "bias", "loop", "speedIdx", "deg", "inv",
                                           "mode", "bufBits", "bufRaws" }));

    // The version is written as the integer 2. The document cases below reject text, zero,
    // negatives and non-finite versions.
    EXPECT_TRUE (doc["v"].isInt());
    EXPECT_EQ ((int) doc["v"], 2);
    // These flags must be written as integers, not booleans, so a reader that checks for a number
    // accepts them.
    for (auto* flag : { "locked", "linkedMode", "snapAutoplay" })
        EXPECT_TRUE (doc[flag].isInt()) << flag;
    EXPECT_TRUE (doc["snapBank"][1].isVoid());
    // A fresh core starts with these per-slot labels, so the expected strings describe defaults
    // rather than values set by the test.
    EXPECT_EQ (doc["slots"][1]["mode"].toString(), "NIBBLER");
    EXPECT_EQ (doc["slots"][2]["mode"].toString(), "TURING");
    EXPECT_EQ (doc["slots"][3]["deg"].toString(), "VII");
    // The expected label is built with fromUTF8 so that its multibyte bytes compare as UTF-8 text
    // and not in a narrow encoding.
    EXPECT_EQ (doc["slots"][0]["inv"].toString(), juce::String::fromUTF8 ("\xe2\x80\x94"));
    // detPitch is written flat with 32 cells, not as a nested list.
    EXPECT_EQ (doc["detPitch"].size(), 32);

    core.setUiBlob ("x");
    EXPECT_EQ (propertyNames (core.buildState()).back(), "uiBlob");
}

TEST (StateDocument, PlayingPatternIsWrittenAndRestoredLockedOrNot)
{
    for (bool lockIt : { false, true })
    {
        SCOPED_TRACE (lockIt ? "locked" : "unlocked");
        SequencerCore a;
        a.setLocked (lockIt);
        // Changing density recomputes result. When the core is locked, lockedResult keeps the
        // earlier pattern, so the pattern actually playing is chosen by lockIt on the next line.
        a.setSlotParam (0, "density", 0.9f);   // result moves on; a locked core keeps playing the old copy
        const auto playing = lockIt ? a.slots[0].lockedResult : a.slots[0].result;

        const auto doc = a.buildState();
        for (int j = 0; j < 8; ++j)
        {
            // bufBits and bufRaws each carry eight cells, taken from the playing pattern and not
            // from the newest result.
            EXPECT_EQ ((int) doc["slots"][0]["bufBits"][j], playing.bits[(size_t) j]);
            EXPECT_EQ ((double) doc["slots"][0]["bufRaws"][j], (double) playing.raws[(size_t) j]);
        }

        SequencerCore b;
        b.applyState (doc);
        // After restore, result and lockedResult both hold the saved pattern, so the restored core
        // plays what the old one played in either lock state.
        EXPECT_EQ (b.slots[0].result, playing);
        EXPECT_EQ (b.slots[0].lockedResult, playing);
        EXPECT_EQ (b.locked, lockIt);
    }
}

TEST (StateDocument, RoundTripOfAFullSettingKeepsEveryValueAndTheMidi)
{
    SequencerCore a;
    StateFixtures::fillEverything (a);
    const auto doc = a.buildState();

    SequencerCore b;
    // The counters are compared as differences, so their starting values do not matter.
    const int stateBefore = b.stateVersion, patternBefore = b.patternVersion;
    b.applyState (doc);
    // One apply bumps stateVersion once and patternVersion four times. Every applying DocCase
    // below expects the same pair.
    EXPECT_EQ (b.stateVersion - stateBefore, 1);
    EXPECT_EQ (b.patternVersion - patternBefore, 4);

    // On failure the message prints the rebuilt document for comparison.
    EXPECT_TRUE (TestVars::sameValue (b.buildState(), doc)) << juce::JSON::toString (b.buildState());
    EXPECT_EQ (b.scaleSize, 6);  // BLUES
    EXPECT_EQ (b.maskBits, a.maskBits);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (b.slots[(size_t) c].lockedResult, a.slots[(size_t) c].lockedResult);

    // Enough blocks for several cycles and for autoplay to move through the bank.
    const auto midiA = StateFixtures::renderMidi (a, 1200);
    const auto midiB = StateFixtures::renderMidi (b, 1200);
    // Requiring more than 50 events keeps two empty renders from passing as equal.
    EXPECT_GT (midiA.size(), 50u);
    EXPECT_EQ (midiA, midiB);
}

//======================================================================================
// Documents applied to a core whose settings all differ from what a document would give
// when read wrongly.

struct DocCase
{
    // Also becomes the test name through the generator passed to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // JSON text given to parse and then to applyState.
    std::string text;
    bool applies;  // moves stateVersion by 1 and patternVersion by 4; else nothing moves
    // Receives an untouched prepared core and the core that received the document, so "kept"
    // expectations can compare against the first. An empty check is skipped.
    std::function<void (const SequencerCore& before, const SequencerCore& after)> check;
};

// Moves each setting off its default, so an expectation can tell whether a value was reset, kept
// or newly set.
void prepare (SequencerCore& core)
{
    core.setScale ("DORIAN");
    core.setKey ("E");
    core.setDivMult (5);
    core.setLocked (true);
    core.setMidiOut (9);
    core.setSlotChord (0, "IV", "+2");
    core.setSeqOffset (4);
    core.setGlobalNoteLen (33);
    core.setSqzHi (0.4f);
    core.setSeqLength (20);
    core.setStepMask (2, 5, 1);
    core.setStepHold (0, 2, 5, true);
    core.setPairOp (0, 2);
    core.setSlotRange (2, 3, 4);
    core.setLinkedMode (true);
    core.setSnapVelMask (0, 3, 8, 2);
    core.setSnapRepeats (1, 7);
    // Several cases expect this text to survive because their uiBlob is missing, of the wrong type
    // or too long.
    core.setUiBlob ("kept");
    core.snapStore (3);
}

std::string slotsJson (const std::string& first)
{
    return R"("slots": [)" + first + "]";
}

// Exactly maxUiBlobBytes bytes. The oversized case appends one more 'b' to reach the limit plus
// one.
const std::string megabyte (size_t (CoreLimits::maxUiBlobBytes), 'b');

const DocCase docCases[] = {
    { "no version", R"({"scale": "LYDIAN"})", false,
      [] (auto&, auto& a) { EXPECT_EQ (a.scale, "DORIAN"); } },
    { "version 0", R"({"v": 0, "scale": "LYDIAN"})", false, {} },
    { "version -1", R"({"v": -1, "scale": "LYDIAN"})", false, {} },
    { "version as text", R"({"v": "2", "scale": "LYDIAN"})", false, {} },
    { "version not finite", R"({"v": 1e999, "scale": "LYDIAN"})", false, {} },
    { "version 1.9 reads as 1", R"({"v": 1.9, "seqLength": 3})", true,
      [] (auto&, auto& a) { EXPECT_EQ (a.seqLength, 20); } },

    { "version 1 restores only its keys",
      R"({"v": 1, "scale": "LYDIAN", "key": "D", "divMult": 2, "locked": 0, "midiOutMode": 17,
          "slots": [{"density": 0.25, "mode": "GRIDS", "deg": "V", "bufBits": [1, 1], "bufRaws": [0.5, 0.75]}],
          "seqLength": 3, "globalNoteLen": 90, "holdCount": [4], "uiBlob": "new", "snapHas": [0, 0, 0, 0]})",
      true,
      [] (auto& b, auto& a)
      {
          EXPECT_EQ (a.scale, "LYDIAN");
          EXPECT_EQ (a.key, "D");
          EXPECT_EQ (a.divMult, 2);
          EXPECT_FALSE (a.locked);
          EXPECT_EQ (a.midiOutMode, 17);
          EXPECT_FLOAT_EQ (a.slots[0].density, 0.25f);
          // GRIDS is stored as mode 3. In the later cases EUCLID reads as 0 and TURING as 1.
          EXPECT_EQ (a.slots[0].mode, 3);
          EXPECT_EQ (a.slots[0].deg, "V");
          // bufBits [1, 1] fills cells 0 and 1, and the remaining cells are zero.
          EXPECT_EQ (a.slots[0].result.bits[1], 1);
          EXPECT_EQ (a.slots[0].result.bits[2], 0);
          // These keys and the ones below lie outside version 1, so they keep the prepared values
          // even though the document carries some of them.
          EXPECT_EQ (a.seqLength, b.seqLength);
          EXPECT_EQ (a.globalNoteLen, b.globalNoteLen);
          EXPECT_EQ (a.holdCount, b.holdCount);
          EXPECT_EQ (a.uiBlob, "kept");
          EXPECT_EQ (a.snapHas[3], 1);
          EXPECT_EQ (a.linkedMode, true);
          EXPECT_EQ (a.pairOps, b.pairOps);
      } },

    { "missing keys take the absent values",
      R"({"v": 2})", true,
      [] (auto& b, auto& a)
      {
          EXPECT_EQ (a.scale, "DORIAN");
          EXPECT_EQ (a.key, "E");
          // Keys like this one are reset to a default when absent (divMult 0, seqOffset 0,
          // maskLength 8), while keys such as scale, locked and seqLength keep their prepared
          // value.
          EXPECT_EQ (a.divMult, 0);
          EXPECT_EQ (a.midiOutMode, 0);
          EXPECT_TRUE (a.locked);
          EXPECT_EQ (a.seqOffset, 0);
          EXPECT_EQ (a.globalNoteLen, 0);
          EXPECT_FLOAT_EQ (a.pitchSqzHi, 0.4f);
          EXPECT_EQ (a.maskLength, 8);
          EXPECT_EQ (a.maskPulses, 0);
          EXPECT_EQ (a.maskRotate, 0);
          // With zero pulses no mask step is set.
          EXPECT_EQ (a.maskBits, (std::array<bool, 8> {}));
          EXPECT_EQ (a.seqLength, 20);
          EXPECT_EQ (a.holdCount, b.holdCount);
          EXPECT_TRUE (a.linkedMode);
          EXPECT_EQ (a.snapHas, b.snapHas);
          EXPECT_EQ (a.snapVelPulses, b.snapVelPulses);
          EXPECT_EQ (a.uiBlob, "kept");
          EXPECT_EQ (a.slots[0].deg, "IV");   // no "slots": slots keep their labels
      } },

    { "wrong types count as absent",
      R"({"v": 2, "scale": 5, "key": ["C"], "divMult": "4", "locked": "no", "midiOutMode": {},
          "slots": {"density": 1}, "seqOffset": "7", "globalNoteLen": [80], "pitchSqzHi": "0.9",
          "maskLength": "4", "holdCount": {"0": 3}, "linkedMode": "0", "pairOps": 1,
          "seqLength": "12", "snapBank": 3, "snapHas": "1111", "snapVelLength": 4,
          "snapAutoplay": "1", "uiBlob": 7})",
      true,
      [] (auto& b, auto& a)
      {
          EXPECT_EQ (a.scale, "DORIAN");
          EXPECT_EQ (a.key, "E");
          EXPECT_EQ (a.divMult, 0);
          EXPECT_TRUE (a.locked);
          EXPECT_EQ (a.midiOutMode, 0);
          EXPECT_FLOAT_EQ (a.slots[0].density, b.slots[0].density);
          EXPECT_EQ (a.seqOffset, 0);
          EXPECT_EQ (a.globalNoteLen, 0);
          EXPECT_FLOAT_EQ (a.pitchSqzHi, 0.4f);
          EXPECT_EQ (a.maskLength, 8);
          EXPECT_EQ (a.holdCount, b.holdCount);
          EXPECT_TRUE (a.linkedMode);
          EXPECT_EQ (a.pairOps, b.pairOps);
          EXPECT_EQ (a.seqLength, 20);
          // A number in place of the bank list leaves the stored snapshot 3 as it was.
          EXPECT_TRUE (TestVars::sameValue (a.snapBank[3], b.snapBank[3]));
          EXPECT_EQ (a.snapHas, b.snapHas);
          EXPECT_EQ (a.snapVelLength, b.snapVelLength);
          // A string "1" is not read as a flag, so autoplay stays false.
          EXPECT_FALSE (a.snapAutoplay);
          EXPECT_EQ (a.uiBlob, "kept");
      } },

    { "wrong types inside a slot",
      slotsJson (R"({"density": "0.9", "bias": null, "speedIdx": "5", "deg": 4, "inv": [], "mode": 3,
                     "bufBits": [1, "1", true, null], "bufRaws": [0.5, 0.5, 0.5, 0.5]})").insert (0, R"({"v": 2, )") + "}",
      true,
      [] (auto&, auto& a)
      {
          const auto& s = a.slots[0];
          // Inside a slot, a number of the wrong type reads as 0, while a label of the wrong type
          // keeps the old label.
          EXPECT_EQ (s.density, 0.0f);
          EXPECT_EQ (s.bias, 0.0f);
          EXPECT_EQ (s.speedIdx, 0);
          EXPECT_EQ (s.deg, "IV");
          EXPECT_EQ (s.inv, "+2");
          EXPECT_EQ (s.mode, 1);   // no usable mode name: TURING
          // The cells [1, "1", true, null] become 1, 0, 1, 0: true counts as set, while the string
          // and null count as clear.
          EXPECT_EQ (s.result.bits, (std::array<int32_t, 8> { 1, 0, 1, 0, 0, 0, 0, 0 }));
      } },

    { "out-of-range values take the setters' clamps",
      R"({"v": 2, "divMult": -2, "midiOutMode": 40,
          "slots": [{"density": 1.5, "spread": -0.5, "bias": -3, "loop": 2, "speedIdx": 9,
                     "bufBits": [5, -1, 0], "bufRaws": [2.0, -1, 0.25]}],
          "manualOverrides": [5, -1, 0], "restSteps": [2], "detPitch": [-0.3, 1.7, 0.4], "detGate": [-5, 9],
          "seqOffset": -99, "globalNoteLen": 250, "pitchSqzHi": 7, "pitchSqzLo": -2,
          "maskPulses": 20, "maskLength": 40, "maskRotate": -1,
          "holdCount": [0, 12], "holdMuted": [3], "ratchetCount": [-4, 9], "ratchetShape": [-1, 3],
          "ratchetDecay": [2], "pairOps": [7, -2, 1, 3, 3], "seqLength": 0, "slotStart": [9, -1],
          "slotEnd": [12], "snapHas": [2, -1], "snapActive": [0, 0, 0, 9],
          "snapVelPulses": [16, 30], "snapVelLength": [4, 40], "snapVelRotate": [20, 20],
          "snapVelAmount": [1.5, -0.5], "snapRepeats": [0, 99], "snapOffset": [-5, 40]})",
      true,
      [] (auto& b, auto& a)
      {
          // Range limits as the test expects: divMult stays 0, midiOutMode caps at 17, density and
          // loop fall in 0..1, bias in -1..1 and speedIdx caps at 6.
          EXPECT_EQ (a.divMult, 0);
          EXPECT_EQ (a.midiOutMode, 17);
          const auto& s = a.slots[0];
          EXPECT_EQ (s.density, 1.0f);
          EXPECT_EQ (s.spread, 0.0f);
          EXPECT_EQ (s.bias, -1.0f);
          EXPECT_EQ (s.loop, 1.0f);
          EXPECT_EQ (s.speedIdx, 6);
          // Any nonzero bit, including -1, reads as 1. Raws are clamped into 0..1.
          EXPECT_EQ (s.result.bits, (std::array<int32_t, 8> { 1, 1, 0, 0, 0, 0, 0, 0 }));
          EXPECT_EQ (s.result.raws[0], 1.0f);
          EXPECT_EQ (s.result.raws[1], 0.0f);
          EXPECT_EQ (s.result.raws[2], 0.25f);
          // Override and rest cells follow the same nonzero rule: 5 and -1 become 1.
          EXPECT_EQ (a.manualOverrides[0][0], 1);
          EXPECT_EQ (a.manualOverrides[0][1], 1);
          EXPECT_EQ (a.manualOverrides[0][2], 0);
          EXPECT_EQ (a.restSteps[0][0], 1);
          EXPECT_EQ (a.detPitch[0][0], -1.0f);
          EXPECT_EQ (a.detPitch[0][1], 1.0f);
          EXPECT_FLOAT_EQ (a.detPitch[0][2], 0.4f);
          EXPECT_EQ (a.detGate[0][0], -1.0f);
          EXPECT_EQ (a.detGate[0][1], 1.0f);
          // seqOffset is clamped to -16..16 and globalNoteLen to at most 100.
          EXPECT_EQ (a.seqOffset, -16);
          EXPECT_EQ (a.globalNoteLen, 100);
          EXPECT_EQ (a.pitchSqzHi, 1.0f);
          EXPECT_EQ (a.pitchSqzLo, 0.0f);
          // maskLength 40 caps at 16, pulses are capped at the length, and a rotation of -1 ends
          // as 15.
          EXPECT_EQ (a.maskLength, 16);
          EXPECT_EQ (a.maskPulses, 16);
          EXPECT_EQ (a.maskRotate, 15);
          EXPECT_EQ (a.maskBits, (std::array<bool, 8> { true, true, true, true, true, true, true, true }));
          // holdCount and ratchetCount lie in 1..8. Cells the document does not reach keep their
          // values.
          EXPECT_EQ (a.holdCount[0][0], 1);
          EXPECT_EQ (a.holdCount[0][1], 8);
          EXPECT_EQ (a.holdCount[0][2], b.holdCount[0][2]);   // past the array's end
          EXPECT_EQ (a.holdMuted[0][0], 1);
          EXPECT_EQ (a.ratchetCount[0][0], 1);
          EXPECT_EQ (a.ratchetCount[0][1], 8);
          EXPECT_EQ (a.ratchetShape[0][0], 0.0f);
          EXPECT_EQ (a.ratchetShape[0][1], 1.0f);
          EXPECT_EQ (a.ratchetDecay[0][0], 1.0f);
          // Only three pair ops are read, each clamped to 0..3: 7 becomes 3 and -2 becomes 0.
          EXPECT_EQ (a.pairOps, (std::array<int, 3> { 3, 0, 1 }));
          EXPECT_EQ (a.seqLength, 1);
          // Slot bounds lie in 0..7.
          EXPECT_EQ (a.slotStart[0], 7);
          EXPECT_EQ (a.slotStart[1], 0);
          EXPECT_EQ (a.slotEnd[0], 7);
          // Has and active flags become 1 for any nonzero value. snapHas[2] gets no value and
          // stays 0, and snapHas[3] keeps the flag set by snapStore.
          EXPECT_EQ (a.snapHas, (std::array<int, 4> { 1, 1, 0, 1 }));
          EXPECT_EQ (a.snapActive, (std::array<int, 4> { 0, 0, 0, 1 }));
          // Pulses and rotation end within the entry's length, as the setter keeps them.
          EXPECT_EQ (a.snapVelLength[0], 4);
          EXPECT_EQ (a.snapVelPulses[0], 4);
          // Entry 0: the length is 4, pulses 16 are capped to 4, and the rotation 20 is limited to
          // 15 and then taken modulo 4, giving 3.
          EXPECT_EQ (a.snapVelRotate[0], 3);   // 20 read as 15, wrapped into the length
          EXPECT_EQ (a.snapVelLength[1], 16);
          EXPECT_EQ (a.snapVelPulses[1], 16);
          EXPECT_EQ (a.snapVelRotate[1], 15);
          EXPECT_EQ (a.snapVelAmount[0], 1.0f);
          EXPECT_EQ (a.snapVelAmount[1], 0.0f);
          // Repeats lie in 1..16 and offsets in 0..16.
          EXPECT_EQ (a.snapRepeats[0], 1);
          EXPECT_EQ (a.snapRepeats[1], 16);
          EXPECT_EQ (a.snapOffset[0], 0);
          EXPECT_EQ (a.snapOffset[1], 16);
      } },

    { "numbers beyond every range, finite or not",
      R"({"v": 2, "divMult": 1e999, "midiOutMode": 1e300, "slots": [{"density": 1e999, "loop": -1e999, "speedIdx": -1e300}],
          "seqOffset": 9007199254740993, "globalNoteLen": -1e300, "pitchSqzHi": 1e999, "pitchSqzLo": -1e999,
          "maskLength": 1e999, "maskPulses": 3, "holdCount": [1e999, 3, -1e999, 1e300], "detPitch": [1e999, 1e300, -1e300],
          "seqLength": -1e999, "snapRepeats": [1e999, 1e300], "snapVelAmount": [1e999]})",
      true,
      [] (auto& b, auto& a)
      {
          // Non-finite numbers count as absent, while huge finite ones such as 1e300 or a value
          // above 2^53 are clamped like any out-of-range number.
          EXPECT_EQ (a.divMult, 0);            // not finite: absent
          EXPECT_EQ (a.midiOutMode, 17);       // finite: clamped
          EXPECT_EQ (a.slots[0].density, 0.0f);
          EXPECT_EQ (a.slots[0].loop, 0.0f);
          EXPECT_EQ (a.slots[0].speedIdx, 0);
          EXPECT_EQ (a.seqOffset, 16);
          EXPECT_EQ (a.globalNoteLen, 0);
          EXPECT_FLOAT_EQ (a.pitchSqzHi, 0.4f); // read only when present: kept
          EXPECT_EQ (a.pitchSqzLo, b.pitchSqzLo);
          EXPECT_EQ (a.maskLength, 8);
          EXPECT_EQ (a.maskPulses, 3);
          // An infinite cell leaves its cell untouched, and the finite 1e300 in cell 3 clamps to
          // 8.
          EXPECT_EQ (a.holdCount[0][0], b.holdCount[0][0]);
          EXPECT_EQ (a.holdCount[0][1], 3);
          EXPECT_EQ (a.holdCount[0][2], b.holdCount[0][2]);
          EXPECT_EQ (a.holdCount[0][3], 8);
          EXPECT_EQ (a.detPitch[0][0], b.detPitch[0][0]);
          EXPECT_EQ (a.detPitch[0][1], 1.0f);
          EXPECT_EQ (a.detPitch[0][2], -1.0f);
          // -1e999 is not finite, so seqLength keeps the prepared 20.
          EXPECT_EQ (a.seqLength, 20);
          EXPECT_EQ (a.snapRepeats[0], b.snapRepeats[0]);
          EXPECT_EQ (a.snapRepeats[1], 16);
          EXPECT_EQ (a.snapVelAmount[0], b.snapVelAmount[0]);
      } },

    { "cells of a stored snapshot that hold no number are saved as their defaults",
      R"({"v": 2, "snapHas": [1], "snapBank": [{"v": 2,
          "manualOverrides": [1e999, 1], "restSteps": [-1e999, "x", 1], "detPitch": [1e999, 0.5, -1e999, null],
          "detGate": [0.25, -1e999], "holdCount": [1e999, 3], "holdMuted": [-1e999, 1], "ratchetCount": [2, 1e999],
          "ratchetShape": [1e999, 0.25], "ratchetDecay": [0.5, -1e999], "pairOps": [1e999, 2], "slotStart": [-1e999, 3],
          "slotEnd": [1e999, 4], "slots": [{"mode": "GRIDS", "bufBits": [1e999, 1], "bufRaws": [0.5, -1e999]}]}]})",
      true,
      [] (auto&, auto& a)
      {
          // The saved document carries the stored entry as it is.
          const auto saved = parse (StateText::toText (a.snapBank[0]));
          // Defaults as expected here: holdCount and ratchetCount 1, detPitch and detGate -1.0,
          // ratchetShape 0.5, slotEnd 7, and 0 for the remaining keys.
          const auto expected = parse (R"({"v": 2,
              "manualOverrides": [0, 1], "restSteps": [0, 0, 1], "detPitch": [-1.0, 0.5, -1.0, -1.0],
              "detGate": [0.25, -1.0], "holdCount": [1, 3], "holdMuted": [0, 1], "ratchetCount": [2, 1],
              "ratchetShape": [0.5, 0.25], "ratchetDecay": [0.5, 0.0], "pairOps": [0, 2], "slotStart": [0, 3],
              "slotEnd": [7, 4], "slots": [{"mode": "GRIDS", "bufBits": [0, 1], "bufRaws": [0.5, 0.0]}]})");
          EXPECT_TRUE (TestVars::sameValue (saved, expected)) << juce::JSON::toString (saved).toStdString();
      } },

    { "oversized page text and names are ignored",
      R"({"v": 2, "uiBlob": ")" + megabyte + R"(b", "scale": ")" + std::string (65, 'S') + R"(", "key": ")"
          + std::string (64, 'k') + R"(", "slots": [{"deg": ")" + std::string (65, 'V') + R"(", "inv": "+1"}]})",
      true,
      [] (auto&, auto& a)
      {
          // Text one byte over maxUiBlobBytes is ignored whole, not truncated. A 65-character name
          // is dropped, while 64 characters are accepted.
          EXPECT_EQ (a.uiBlob, "kept");
          EXPECT_EQ (a.scale, "DORIAN");
          EXPECT_EQ (a.key, juce::String (std::string (64, 'k')));
          EXPECT_EQ (a.slots[0].deg, "IV");
          EXPECT_EQ (a.slots[0].inv, "+1");
      } },
    { "page text of exactly the limit is taken",
      R"({"v": 2, "uiBlob": ")" + megabyte + R"("})", true,
      [] (auto&, auto& a) { EXPECT_EQ (a.uiBlob.getNumBytesAsUTF8(), (size_t) CoreLimits::maxUiBlobBytes); } },
    { "empty page text clears it",
      R"({"v": 2, "uiBlob": ""})", true, [] (auto&, auto& a) { EXPECT_TRUE (a.uiBlob.isEmpty()); } },
    { "empty names keep the old ones",
      R"({"v": 2, "scale": "", "key": "", "slots": [{"deg": "", "inv": ""}]})", true,
      [] (auto&, auto& a)
      {
          EXPECT_EQ (a.scale, "DORIAN");
          EXPECT_EQ (a.key, "E");
          EXPECT_EQ (a.slots[0].deg, "IV");
          EXPECT_EQ (a.slots[0].inv, "+2");
      } },
    { "unknown scale is stored and sized as the default",
      R"({"v": 2, "scale": "NOT A SCALE"})", true,
      [] (auto&, auto& a)
      {
          // An unknown scale name is still stored, but its size falls back to 7.
          EXPECT_EQ (a.scale, "NOT A SCALE");
          EXPECT_EQ (a.scaleSize, 7);
      } },
    { "scale size follows the restored scale",
      R"({"v": 2, "scale": "CHROMATIC"})", true, [] (auto&, auto& a) { EXPECT_EQ (a.scaleSize, 12); } },

    { "a bank inside a stored snapshot is dropped",
      R"({"v": 2, "snapBank": [{"v": 2, "scale": "LYDIAN", "snapBank": [{"v": 2}, {"v": 2}]}, null, 5, {"v": 2}, {"v": 2}],
          "snapHas": [1, 0, 1, 1, 1]})",
      true,
      [] (auto&, auto& a)
      {
          // The first entry is a snapshot object, stored without its own nested bank.
          ASSERT_NE (a.snapBank[0].getDynamicObject(), nullptr);
          EXPECT_FALSE (a.snapBank[0].getDynamicObject()->hasProperty ("snapBank"));
          EXPECT_EQ (a.snapBank[0]["scale"].toString(), "LYDIAN");
          EXPECT_TRUE (a.snapBank[1].isVoid());
          // Only four bank entries are read. The fifth entry and the fifth snapHas flag are
          // ignored.
          EXPECT_TRUE (a.snapBank[2].isVoid());  // not a snapshot: kept as null
          // The flag at index 2 stays 1 even though its entry, a number, was stored as void.
          EXPECT_EQ (a.snapHas, (std::array<int, 4> { 1, 0, 1, 1 }));
      } },

    { "slot entries that are not objects leave their slot alone",
      R"({"v": 2, "slots": [7, {"density": 0.125, "mode": "EUCLID"}, "x", null, {"density": 0.5}]})", true,
      [] (auto& b, auto& a)
      {
          // A number, a string or null in a slot position leaves that slot unchanged. An object
          // entry at index 1 applies normally.
          EXPECT_EQ (a.slots[0].density, b.slots[0].density);
          EXPECT_EQ (a.slots[0].deg, "IV");
          EXPECT_EQ (a.slots[0].mode, b.slots[0].mode);
          EXPECT_EQ (a.slots[1].density, 0.125f);
          EXPECT_EQ (a.slots[1].mode, 0);
          EXPECT_EQ (a.slots[2].mode, b.slots[2].mode);
          EXPECT_EQ (a.slots[3].density, b.slots[3].density);
      } },

    { "restored patterns: empty, short, or only one half",
      R"({"v": 2, "locked": 0, "slots": [
            {"mode": "EUCLID", "bufBits": [], "bufRaws": []},
            {"mode": "EUCLID", "bufBits": [1, 1, 1], "bufRaws": [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]},
            {"mode": "EUCLID", "density": 1, "bufBits": [0, 0, 0, 0, 0, 0, 0, 0]},
            {"mode": "EUCLID", "bufBits": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "bufRaws": [1, 1, 1, 1, 1, 1, 1, 1, 1]}]})",
      true,
      [] (auto&, auto& a)
      {
          // Empty buffers give a default AlgoResult.
          EXPECT_EQ (a.slots[0].result, TesselEngine::AlgoResult {});
          // Three bits with eight raws: only three cells are taken, so raws[3] is 0 although the
          // document gave 0.4.
          EXPECT_EQ (a.slots[1].result.bits, (std::array<int32_t, 8> { 1, 1, 1, 0, 0, 0, 0, 0 }));
          EXPECT_FLOAT_EQ (a.slots[1].result.raws[2], 0.3f);
          EXPECT_EQ (a.slots[1].result.raws[3], 0.0f);
          // Only bufBits: the freshly computed pattern plays, as if no pattern were saved.
          SequencerCore fresh;
          // The fresh core is prepared the same way and receives the same slot 2 without buffers,
          // so equality means the computed pattern is used.
          prepare (fresh);
          fresh.applyState (parse (R"({"v": 2, "locked": 0, "slots": [{}, {}, {"mode": "EUCLID", "density": 1}]})"));
          EXPECT_EQ (a.slots[2].result, fresh.slots[2].result);
          // Density 1 gives a nonzero pattern, so the equality above does not pass on two empty
          // results.
          EXPECT_NE (a.slots[2].result.bits, (std::array<int32_t, 8> {}));
          // Ten bits and nine raws: the first eight cells are taken.
          EXPECT_EQ (a.slots[3].result.bits, (std::array<int32_t, 8> { 1, 1, 1, 1, 1, 1, 1, 1 }));
          // The document is unlocked, so each lockedResult matches the restored result.
          for (const auto& s : a.slots)
              EXPECT_EQ (s.lockedResult, s.result);
      } },

    { "mask lengths and rotation",
      R"({"v": 2, "maskPulses": 3, "maskLength": 8, "maskRotate": 1})", true,
      [] (auto&, auto& a)
      {
          // Three pulses over eight steps with rotation 1 give this exact step pattern.
          EXPECT_EQ (a.maskBits, (std::array<bool, 8> { false, true, false, true, false, false, true, false }));
      } },
    { "negative mask length becomes 1",
      R"({"v": 2, "maskPulses": 1, "maskLength": -3, "maskRotate": 5})", true,
      [] (auto&, auto& a)
      {
          // A negative length becomes 1, and rotation 5 ends at 0 within that length. One pulse in
          // a length of 1 sets every step shown.
          EXPECT_EQ (a.maskLength, 1);
          EXPECT_EQ (a.maskRotate, 0);
          EXPECT_EQ (a.maskBits, (std::array<bool, 8> { true, true, true, true, true, true, true, true }));
      } },
};

// Makes gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo (const DocCase& c, std::ostream* os) { *os << c.name; }

class DocumentFixtures : public ::testing::TestWithParam<DocCase> {};

TEST_P (DocumentFixtures, LeaveExactlyTheSettingTheRulesGive)
{
    const auto& c = GetParam();
    SequencerCore before, after;
    prepare (before);
    prepare (after);
    const auto docBefore = after.buildState();
    const int sv = after.stateVersion, pv = after.patternVersion;

    after.applyState (parse (c.text));

    // Applying cases move the counters by exactly 1 and 4. Rejected cases move neither counter.
    EXPECT_EQ (after.stateVersion - sv, c.applies ? 1 : 0);
    EXPECT_EQ (after.patternVersion - pv, c.applies ? 4 : 0);
    if (! c.applies)
        EXPECT_TRUE (TestVars::sameValue (after.buildState(), docBefore));
    if (c.check)
        c.check (before, after);
}

INSTANTIATE_TEST_SUITE_P (StateDocument, DocumentFixtures, ::testing::ValuesIn (docCases),
                          [] (const auto& info)
                          {
                              // gtest names must be identifiers: only letters, digits and spaces
                              // are kept, then spaces become underscores, so "version 1.9 reads as
                              // 1" becomes version_19_reads_as_1.
                              auto name = juce::String (info.param.name).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

TEST (StateDocument, AppliedDocumentSharesNoBankEntryWithItsSource)
{
    // A stored snapshot travels by reference; dropping the nested bank must not change
    // the document the entry came from.
    const auto doc = parse (R"({"v": 2, "snapBank": [{"v": 2, "snapBank": [null]}], "snapHas": [1]})");
    SequencerCore core;
    core.applyState (doc);
    // The source document still holds the nested bank, while the core's entry has none. applyState
    // is expected to drop the nested bank from a copy of the entry.
    EXPECT_TRUE (doc["snapBank"][0].getDynamicObject()->hasProperty ("snapBank"));
    EXPECT_FALSE (core.snapBank[0].getDynamicObject()->hasProperty ("snapBank"));
}
} // namespace

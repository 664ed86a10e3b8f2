// What the core plays: exact MIDI bytes and sample times for a table of settings.
//
// At 8192 samples per second and 120 bpm a base step is exactly 1024 samples and the
// clock's increments are exact, so every time below is exact. A note lasts half a base
// step (512 samples) unless a row says otherwise. Each row is rendered with several
// block sizes and must come out the same, wherever the block boundaries fall.

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace
{
// One table row: a name, a setup applied to a fresh harness, the number of samples to render and
// every message expected, in time order.
struct Scenario
{
    const char* name;
    // The setup may change the harness's sample rate and play head as well as the core, since some
    // rows run at 48 kHz or 44.1 kHz, or with the transport stopped or without a tempo.
    std::function<void (CoreHarness&)> setup;
    // Several rows stop at 2047 or 4095 samples, one short of the next cycle's start, so that
    // cycle's note-on stays out of the list.
    int64_t samples;
    std::vector<Msg> expected;
};

// Notes of degree I in the middle octave, key C, "MAJOR": scale slot k of 21.
constexpr int C3 = 48, E3 = 52, F4 = 65, C4 = 60, C5 = 72;

// 256-sample steps 0 and 2 of one pitch, notes of 973 samples; step 0's second hit
// lands on the next cycle's step 0 at 1024, while the note begun at 512 still sounds.
void ratchetMeetsTheNextCycle (CoreHarness& h)
{
    // Slot 0 at speed 6 has 256-sample steps, so steps 0 and 2 start at 0 and 512 and the
    // four-step cycle is 1024 samples long; at note length 100 each note would run 973 samples, so
    // the note begun at 0 still sounds at 512.
    h.setGate (0, 0, slotPosition (7));
    h.setGate (0, 2, slotPosition (7));
    h.core.setSlotSpeed (0, 6);
    h.core.setGlobalNoteLen (100);
    // Two hits on step 0; as the expectation shows, the second starts at 1024, on top of the next
    // cycle's step 0 (in the even-ratchet row four hits start at 0, 341, 683 and 1024, so its last
    // hit also falls at 1024).
    h.core.setStepRatchet (0, 0, 2, 0.5f, 0.0f);
    h.core.setSeqLength (4);
}

// A function-local static, built on first use, which is also when the suite instantiation below
// asks for its size during static initialisation. The note-length rows in numbers: 25 percent of
// 1024 is 256; at 100 percent the 0.95 cap gives 972.8, played as 973; a fixed length of 0.01 s
// rises to the 0.02 s floor, 163.84 samples, played as 164.
const std::vector<Scenario>& scenarios()
{
    // In the first row slot 1's step 3 is step 8 + 3 = 11 of the chain, at 11 × 1024 = 11264, and
    // slot 3's step 7 is step 31, at 31744; the chain of 32 steps then restarts, and slot 0's step
    // 0 sounds again at 32768.
    static const std::vector<Scenario> table {
        { "plain chain runs through the four slots",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.setGate (1, 3, slotPosition (0)); h.setGate (3, 7, slotPosition (14)); },
          33000,
          { on (0, C4), off (512, C4), on (11264, C3), off (11776, C3), on (31744, C5), off (32256, C5), on (32768, C4) } },

        { "a range whose start is above its end wraps past step 7",
          [] (CoreHarness& h)
          {
              // The range 6 to 1 plays steps 6, 7, 0 and 1 in that order, at 0, 1024, 2048 and
              // 3072, giving C3, E3, C4 and C5; after four steps the cycle starts over at step 6
              // with C3 at 4096.
              h.setGate (0, 6, slotPosition (0)); h.setGate (0, 7, slotPosition (2));
              h.setGate (0, 0, slotPosition (7)); h.setGate (0, 1, slotPosition (14));
              h.setGate (0, 2, slotPosition (7));  // outside the range
              h.core.setSlotRange (0, 6, 1);
              h.core.setSeqLength (4);
          },
          4200,
          { on (0, C3), off (512, C3), on (1024, E3), off (1536, E3), on (2048, C4), off (2560, C4),
            on (3072, C5), off (3584, C5), on (4096, C3) } },

        { "sequence length cuts the chain inside slot 0",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.setGate (0, 3, slotPosition (2)); h.setGate (1, 0, slotPosition (0)); h.core.setSeqLength (3); },
          6200,
          { on (0, C4), off (512, C4), on (3072, C4), off (3584, C4), on (6144, C4) } },

        { "a hold count lengthens the step but not the note",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.setGate (0, 1, slotPosition (0)); h.core.setStepHold (0, 0, 3, false); h.core.setSeqLength (2); },
          4200,
          { on (0, C4), off (512, C4), on (3072, C3), off (3584, C3), on (4096, C4) } },

        { "slot speeds scale their steps",
          [] (CoreHarness& h)
          {
              // Eight 256-sample steps of slot 0 fill 2048 samples, so slot 1's step 0 starts
              // there; a length of 9 ends the cycle after that one 4096-sample step, at 6144, and
              // slot 0's step 1 follows 256 later at 6400. Notes still last 512, half a base step,
              // whatever the slot's speed.
              h.setGate (0, 1, slotPosition (7)); h.setGate (1, 0, slotPosition (0));
              h.core.setSlotSpeed (0, 6);  // factor 4: 256 samples a step
              h.core.setSlotSpeed (1, 0);  // factor 0.25: 4096 samples a step
              h.core.setSeqLength (9);
          },
          6500,
          { on (256, C4), off (768, C4), on (2048, C3), off (2560, C3), on (6400, C4) } },

        { "a rest silences its step",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.setGate (0, 1, slotPosition (0)); h.core.setRest (0, 0, true); h.core.setSeqLength (2); },
          2047,
          { on (1024, C3), off (1536, C3) } },

        { "a manual override flips the gate; a step it opens plays the middle pitch",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setManualOverride (0, 0, true); h.core.setManualOverride (0, 1, true); h.core.setSeqLength (2); },
          2047,
          { on (1024, F4), off (1536, F4) } },

        { "a fixed pitch replaces the generated one",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setDetPitch (0, 0, slotPosition (0)); h.core.setManualOverride (0, 1, true); h.core.setDetPitch (0, 1, slotPosition (14)); h.core.setSeqLength (2); },
          2047,
          { on (0, C3), off (512, C3), on (1024, C5), off (1536, C5) } },

        { "the sequence offset moves the generated pattern under fixed step settings",
          [] (CoreHarness& h)
          {
              // Step 0 reads index 3 (C4 at 0), and step 5 reads index 8, which wraps to index 0
              // (C3 at 5 × 1024 = 5120).
              h.setGate (0, 3, slotPosition (7)); h.setGate (0, 0, slotPosition (0));
              h.core.setSeqOffset (3);               // step s plays pattern index s + 3
              h.core.setManualOverride (0, 1, true); // stays on step 1 (index 4, silent): middle pitch
              h.core.setRest (0, 4, true);           // stays on step 4 (index 7, silent anyway)
              h.core.setSeqLength (8);
          },
          8191,
          { on (0, C4), off (512, C4), on (1024, F4), off (1536, F4), on (5120, C3), off (5632, C3) } },

        { "a negative sequence offset reads from the end of the pattern",
          [] (CoreHarness& h) { h.setGate (0, 7, slotPosition (7)); h.core.setSeqOffset (-1); h.core.setSeqLength (2); },
          2047,
          { on (0, C4), off (512, C4) } },

        { "the step mask silences the same steps of every slot",
          [] (CoreHarness& h)
          {
              // Steps 0 to 3 are gated, and with the mask only steps 0 and 2 sound, at 0 and 2048.
              for (int s = 0; s < 4; ++s) h.setGate (0, s, slotPosition (7));
              h.core.setStepMask (1, 2, 1);  // steps 1, 3, 5, 7
              h.core.setSeqLength (4);
          },
          4095,
          { on (0, C4), off (512, C4), on (2048, C4), off (2560, C4) } },

        { "the channel setting picks the status bytes; a one-step cycle sounds every cycle",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setMidiOut (5); h.core.setSeqLength (1); },
          2000,
          { on (0, C4, 100, 5), off (512, C4, 5), on (1024, C4, 100, 5), off (1536, C4, 5) } },

        { "the channel setting OFF sends nothing",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setMidiOut (17); },
          4096,
          {} },

        { "linked mode walks slots 0 and 2 and gates through the pairs",
          [] (CoreHarness& h) { h.setGate (0, 2, slotPosition (7)); h.core.setLinkedMode (true); },
          16400,
          { on (2048, C4), off (2560, C4), on (10240, F4), off (10752, F4) } },

        { "linked mode: two open gates of one pair cancel under XOR",
          [] (CoreHarness& h) { h.setGate (0, 2, slotPosition (7)); h.setGate (1, 2, slotPosition (0)); h.core.setLinkedMode (true); },
          16400,
          {} },

        { "linked mode: the own pair is the first operand of the meta operation",
          [] (CoreHarness& h)
          {
              // Only slot 2 holds a gate. On slot 0's pass its own pair, slots 0 and 1, is empty,
              // so the AND-NOT gives nothing; on slot 2's pass its own pair is open and slots 0
              // and 1 are not, so step 2 sounds at 8192 + 2048 = 10240.
              h.setGate (2, 2, slotPosition (7));
              h.core.setLinkedMode (true);
              h.core.setPairOp (1, 2);  // OR for slots 2 and 3
              h.core.setPairOp (2, 3);  // AND-NOT
          },
          16400,
          { on (10240, C4), off (10752, C4) } },

        { "the velocity mask of entry 0 shapes the pulse steps",
          [] (CoreHarness& h)
          {
              // Step 0 keeps velocity 100 and step 1 comes out at 50, 100 scaled by amount 0.5.
              h.setGate (0, 0, slotPosition (7)); h.setGate (0, 1, slotPosition (0));
              h.core.snapVelPulses[0] = 1; h.core.snapVelLength[0] = 2; h.core.snapVelAmount[0] = 0.5f;
              h.core.setSeqLength (2);
          },
          2047,
          { on (0, C4), off (512, C4), on (1024, C3, 50), off (1536, C3) } },

        { "the velocity mask of the active entry wins; amount 0 silences its pulses",
          [] (CoreHarness& h)
          {
              // Entry 2 is active, so its mask applies and entry 0's does not: its amount of 0
              // removes step 0 entirely, while step 1 plays at the velocity it would have without
              // any mask.
              h.setGate (0, 0, slotPosition (7)); h.setGate (0, 1, slotPosition (0));
              h.core.snapVelPulses[0] = 1; h.core.snapVelLength[0] = 1; h.core.snapVelAmount[0] = 0.9f;
              h.core.snapVelPulses[2] = 1; h.core.snapVelLength[2] = 2; h.core.snapVelRotate[2] = 1; h.core.snapVelAmount[2] = 0.0f;
              h.core.snapActive[2] = 1;
              h.core.setSeqLength (2);
          },
          2047,
          { on (1024, C3), off (1536, C3) } },

        { "note length follows the global percentage",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setGlobalNoteLen (25); h.core.setSeqLength (1); },
          1000,
          { on (0, C4), off (256, C4) } },

        { "note length is at most 0.95 of a base step",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setGlobalNoteLen (100); h.core.setSeqLength (2); },
          1000,
          { on (0, C4), off (973, C4) } },

        { "a fixed length is at least 0.02 s",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setDetGate (0, 0, 0.01f); h.core.setSeqLength (2); },
          1000,
          { on (0, C4), off (164, C4) } },

        { "even ratchets split the step and end before the next hit",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setStepRatchet (0, 0, 4, 0.5f, 0.0f); h.core.setSeqLength (2); },
          2000,
          { on (0, C4), off (340, C4), on (341, C4), off (682, C4), on (683, C4), off (1023, C4), on (1024, C4), off (1536, C4) } },

        { "ratchet shape crowds the hits and decay lowers their velocity",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setStepRatchet (0, 0, 3, 0.0f, 1.0f); h.core.setSeqLength (2); },
          2000,
          { on (0, C4), off (31, C4), on (32, C4, 60), off (544, C4), on (1024, C4, 20), off (1536, C4) } },

        { "a second note-on where a note-off was moved keeps that note-off in front",
          ratchetMeetsTheNextCycle,
          1025,
          { on (0, C4), off (512, C4), on (512, C4), off (1024, C4), on (1024, C4), on (1024, C4) } },

        { "two notes begun together both end before a third note of their pitch",
          [] (CoreHarness& h)
          {
              // Both notes begun at 1024 would run 973 samples, but step 2 of the second cycle
              // starts their pitch again at 1536, so both note-offs move there and come before
              // that note-on.
              ratchetMeetsTheNextCycle (h);
              h.core.setDetGate (0, 2, 0.01f);  // 164 samples: nothing sounds from 676 to 1024
          },
          2000,
          { on (0, C4), off (512, C4), on (512, C4), off (676, C4), on (1024, C4), on (1024, C4),
            off (1536, C4), off (1536, C4), on (1536, C4), off (1700, C4) } },

        { "a ratchet hit and the next cycles' steps begin together, at 48 kHz",
          [] (CoreHarness& h)
          {
              // The whole setting arrives as one locked state document: a one-bit pattern in slot
              // 0 and a one-step sequence, so every 1500-sample step sounds, and from 6000 on each
              // step's note-on meets the second hit of an earlier step.
              h.sampleRate = 48000.0;
              h.core.applyState (juce::JSON::parse (R"({"v":2,"locked":1,"divMult":3,"globalNoteLen":50,"seqLength":1,)"
                                                    R"("slots":[{"speedIdx":6,"bufBits":[1],"bufRaws":[0.5]}],"ratchetCount":[2]})"));
          },
          9100,
          // 1500-sample steps, each with a second hit 6000 samples on.
          { on (0, F4), off (1500, F4), on (1500, F4), off (3000, F4), on (3000, F4), off (4500, F4), on (4500, F4),
            off (6000, F4), on (6000, F4), on (6000, F4),
            off (7500, F4), off (7500, F4), on (7500, F4), on (7500, F4),
            off (9000, F4), off (9000, F4), on (9000, F4), on (9000, F4) } },

        { "ratchet hits spread over the hold span",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.core.setStepHold (0, 0, 2, false); h.core.setStepRatchet (0, 0, 2, 0.5f, 0.0f); h.core.setSeqLength (2); },
          3000,
          { on (0, C4), off (512, C4), on (2048, C4), off (2560, C4) } },

        { "a ratchet hit position is rounded from fraction x rate x span, in that order",
          [] (CoreHarness& h)
          {
              // 50 bpm at factor 3 and 44100 Hz: hit 3 of 5 lies at 0.75 x 44100 x 0.1 s, which
              // comes to just under 3307.5; taken as 0.75 x (44100 x 0.1) it is 3307.5 exactly.
              h.sampleRate = 44100.0;
              // Hits 1 to 3 start at 1103, 2205 and 3307, each earlier hit ending one sample
              // before the next, and hit 4 would start past the 4000 samples rendered. The
              // expected 3307 holds only for left-to-right evaluation; the other grouping gives
              // exactly 3307.5, which rounds up to 3308.
              h.head.tempo = 50.0;
              h.core.setDivMult (5);
              h.setGate (0, 0, slotPosition (7));
              h.core.setStepRatchet (0, 0, 5, 0.5f, 0.0f);
              h.core.setSeqLength (1);
          },
          4000,
          { on (0, C4), off (1102, C4), on (1103, C4), off (2204, C4), on (2205, C4), off (3306, C4), on (3307, C4) } },

        { "chord degree, octave label and key move the note",
          [] (CoreHarness& h) { h.setGate (0, 0, 0.5f); h.core.setSlotChord (0, "III", "+1"); h.core.setKey ("D"); h.core.setSeqLength (2); },
          1000,
          { on (0, 83), off (512, 83) } },

        { "squeeze above the root snaps to the nearest scale note",
          [] (CoreHarness& h) { h.setGate (0, 0, 0.5f); h.core.setSlotChord (0, "III", "+1"); h.core.setKey ("D"); h.core.setSqzHi (0.5f); h.core.setSeqLength (2); },
          1000,
          { on (0, 73), off (512, 73) } },

        { "full squeeze both ways plays the key root",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (0)); h.setGate (0, 1, slotPosition (20)); h.core.setKey ("D"); h.core.setSqzHi (1.0f); h.core.setSqzLo (1.0f); h.core.setSeqLength (2); },
          2047,
          { on (0, 62), off (512, 62), on (1024, 62), off (1536, 62) } },

        { "a scale name outside the table plays as MAJOR",
          [] (CoreHarness& h) { h.core.setScale ("Lydian"); h.setGate (0, 0, slotPosition (10)); h.core.setSeqLength (2); },
          1000,
          { on (0, F4), off (512, F4) } },

        { "a stopped transport plays nothing",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.head.isPlaying = false; },
          4096,
          {} },

        { "a play head without tempo or play state (the stand-alone player) plays nothing",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.head.isPlaying = false; h.head.tempo = {}; },
          4096,
          {} },

        { "a play head without a position plays nothing",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.head.hasPosition = false; },
          4096,
          {} },

        { "a playing transport without a tempo runs at the last tempo",
          [] (CoreHarness& h) { h.setGate (0, 0, slotPosition (7)); h.setGate (0, 1, slotPosition (0)); h.head.tempo = {}; h.core.setSeqLength (2); },
          2047,
          { on (0, C4), off (512, C4), on (1024, C3), off (1536, C3) } },
    };
    return table;
}

// Each instance is one pair of row index and block size.
class RenderScenario : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P (RenderScenario, ProducesExactMessages)
{
    const auto& sc = scenarios()[std::get<0> (GetParam())];
    const int blockSize = std::get<1> (GetParam());
    SCOPED_TRACE (sc.name);

    // A fresh harness per instance, so nothing carries over from one block size to the next; equal
    // message lists across block sizes show that block boundaries neither move nor drop an event.
    CoreHarness h;
    sc.setup (h);
    h.render (sc.samples, blockSize);
    EXPECT_EQ (h.messages, sc.expected);
}

// Test names may hold only letters, digits and underscores, so every other character of the row
// name becomes an underscore; the name is cut at 48 characters and led by the row index, which
// keeps names unique even when two rows begin alike.
std::string scenarioName (const ::testing::TestParamInfo<RenderScenario::ParamType>& info)
{
    const size_t index = std::get<0> (info.param);
    std::string name;
    for (const char* c = scenarios()[index].name; *c != 0 && name.size() < 48; ++c)
        name += std::isalnum ((unsigned char) *c) ? *c : '_';
    return std::to_string (index) + "_" + name + "_block" + std::to_string (std::get<1> (info.param));
}

// Every row runs with block sizes 1, 7, 97, 512 and 4096: one sample per block makes every sample
// a boundary, the odd sizes put boundaries off the step grid, and 4096 covers many rows in one or
// two blocks.
INSTANTIATE_TEST_SUITE_P (Table, RenderScenario,
                          ::testing::Combine (::testing::Range<size_t> (0, scenarios().size()),
                                              ::testing::Values (1, 7, 97, 512, 4096)),
                          scenarioName);

} // namespace

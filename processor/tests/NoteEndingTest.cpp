// Every note the core starts ends exactly once, no note-off cuts a later note of its
// pitch and channel, and a block never holds more MIDI events than the host takes
// from it (2,048, the incoming ones included) wherever the core can keep it so.
// The checks read the core's own record of which note each note-off ends.

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace
{
constexpr int hostLimit = SequencerCore::blockEventCapacity;
constexpr int C3 = 48, C4 = 60;

// Incoming MIDI: controller messages on channel 16 at the block's start, which the core
// never reads. Built once per count: a buffer inserts each event with a linear search.
const juce::MidiBuffer& controllers (int count)
{
    static std::map<int, juce::MidiBuffer> built;
    auto& midi = built[count];
    if (midi.isEmpty())
        for (int k = 0; k < count; ++k)
            midi.addEvent (juce::MidiMessage::controllerEvent (16, k % 120, k % 128), 0);
    return midi;
}

// Walks the core's record of a run in output order.
void expectNotesEndInOrder (const CoreHarness& h, bool drained)
{
    std::vector<Msg> recorded;
    for (const auto& w : h.written)
        recorded.push_back (w.msg);
    EXPECT_EQ (recorded, h.messages) << "the record is what went into the buffers";

    std::map<std::pair<int, int>, std::multiset<int64_t>> sounding;  // (channel, note) -> starts
    int cuts = 0, strays = 0;
    for (const auto& w : h.written)
    {
        auto& starts = sounding[{ w.msg.status & 0x0F, w.msg.note }];
        if ((w.msg.status & 0xF0) == 0x90)
        {
            // A note of this pitch begun earlier that still sounds would end after this one began.
            for (const auto start : starts)
                if (start != w.msg.time && cuts++ == 0)
                    ADD_FAILURE() << "the note begun at " << start << " ends after " << w.msg;
            starts.insert (w.msg.time);
        }
        else if (const auto it = starts.find (w.noteStart); it != starts.end())
        {
            starts.erase (it);
        }
        else if (strays++ == 0)
        {
            ADD_FAILURE() << w.msg << " ends a note begun at " << w.noteStart << " that does not sound";
        }
    }
    EXPECT_EQ (cuts, 0);
    EXPECT_EQ (strays, 0);

    if (drained)
        for (const auto& [key, starts] : sounding)
            EXPECT_TRUE (starts.empty()) << starts.size() << " notes " << key.second << " on channel "
                                         << key.first + 1 << " never ended";
}

// Each block holds at most what the host takes, or, when the incoming MIDI alone is
// more, only the incoming MIDI; nothing that came in was lost.
void expectBlocksFitTheHost (const CoreHarness& h)
{
    EXPECT_TRUE (h.incomingKept);
    for (const auto& b : h.blockCounts)
    {
        if (b.incoming <= hostLimit)
            EXPECT_LE (b.total, hostLimit) << b.incoming << " incoming";
        else
            EXPECT_EQ (b.total, b.incoming);
    }
}

TEST (NoteEndings, ACrowdedBlockKeepsTheHostsLimitAndEndsEveryNote)
{
    // Every step of every slot on at the fastest rates with 8 ratchet hits, in large blocks.
    struct Case { const char* name; double tempo; int blockSize; int incoming; };
    const Case cases[] {
        { "the core alone would fill the block", 900.0, 8192, 0 },
        { "incoming MIDI leaves little room", 300.0, 4096, 1900 },
        { "incoming MIDI leaves room for one event", 300.0, 4096, hostLimit - 1 },
        { "incoming MIDI fills the block", 300.0, 4096, hostLimit },
        { "more incoming MIDI than the host takes", 300.0, 4096, 3000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CoreHarness h;
        h.sampleRate = 48000.0;
        h.head.tempo = c.tempo;
        h.core.setDivMult (6);
        h.core.setGlobalNoteLen (100);
        h.gateEveryStepWithRatchets (5, 0.5f);

        const int crowdedBlocks = 12;
        h.incoming = [&] (int, juce::MidiBuffer& midi)
        {
            if (h.now < (int64_t) crowdedBlocks * c.blockSize)
                midi = controllers (c.incoming);
        };
        h.render ((int64_t) 24 * c.blockSize, c.blockSize);
        h.head.isPlaying = false;
        h.render ((int64_t) 8 * c.blockSize, c.blockSize);

        expectBlocksFitTheHost (h);
        expectNotesEndInOrder (h, true);

        // The limit was what held the core back: it filled the room it had, or, with no
        // room at all, wrote nothing while the incoming MIDI filled the block.
        int mostWritten = 0;
        for (int b = 0; b < crowdedBlocks; ++b)
            mostWritten = std::max (mostWritten, h.blockCounts[(size_t) b].total - c.incoming);
        if (c.incoming >= hostLimit)
            EXPECT_EQ (mostWritten, 0);
        else
            EXPECT_GE (mostWritten, hostLimit - c.incoming - 2);
        EXPECT_GT (h.noteOns().size(), 20u);
    }
}

TEST (NoteEndings, AFullBlockDropsNewNotesAndDelaysNoteOffsToTheNextBlock)
{
    // Steps of 1024 samples, notes of 512, blocks of 256: C4 from 0 to 512, C3 from 1024.
    struct Case
    {
        const char* name;
        std::function<void (CoreHarness&)> setup;
        int64_t crowdedBlock;  // start of the one block that brings incoming MIDI
        int incoming;
        int64_t samples;
        std::vector<Msg> expected;
    };
    const auto twoPitches = [] (CoreHarness& h)
    {
        h.setGate (0, 0, slotPosition (7));
        h.setGate (0, 1, slotPosition (0));
        h.core.setSeqLength (2);
    };
    const auto fastSamePitch = [] (CoreHarness& h)
    {
        // Steps of 256 samples, notes of 512: each note-on pulls in the waiting note-off of the one before.
        h.setGate (0, 0, slotPosition (7));
        h.setGate (0, 1, slotPosition (7));
        h.core.setSlotSpeed (0, 6);
        h.core.setSeqLength (2);
    };
    const std::vector<Case> cases {
        { "a due note-off that fits goes out on time", twoPitches, 512, hostLimit - 1, 1800,
          { on (0, C4), off (512, C4), on (1024, C3), off (1536, C3) } },
        { "a due note-off without room waits for the start of the next block", twoPitches, 512, hostLimit, 1800,
          { on (0, C4), off (768, C4), on (1024, C3), off (1536, C3) } },
        { "more incoming MIDI than the host takes: the core adds nothing", twoPitches, 512, 5000, 1800,
          { on (0, C4), off (768, C4), on (1024, C3), off (1536, C3) } },
        { "a note-on and its note-off fit exactly", twoPitches, 1024, hostLimit - 2, 1800,
          { on (0, C4), off (512, C4), on (1024, C3), off (1536, C3) } },
        { "a note-on without room for its note-off is dropped", twoPitches, 1024, hostLimit - 1, 1800,
          { on (0, C4), off (512, C4) } },
        { "a note-on needs room for the waiting note-off it pulls in", fastSamePitch, 256, hostLimit - 3, 513,
          { on (0, C4), off (256, C4), on (256, C4), off (512, C4), on (512, C4) } },
        { "a note-on without room for the waiting note-off it would pull in is dropped", fastSamePitch, 256, hostLimit - 2, 513,
          { on (0, C4), off (512, C4), on (512, C4) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CoreHarness h;
        c.setup (h);
        h.incoming = [&] (int, juce::MidiBuffer& midi)
        {
            if (h.now == c.crowdedBlock)
                midi = controllers (c.incoming);
        };
        h.render (c.samples, 256);
        EXPECT_EQ (h.messages, c.expected);
        expectBlocksFitTheHost (h);
        expectNotesEndInOrder (h, false);
    }
}

TEST (NoteEndings, LongRandomRunsNeverCutALaterNoteAndEndEveryNote)
{
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        std::mt19937 rng (seed);
        const auto uniform = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
        const auto chance = [&] (double p) { return std::bernoulli_distribution (p) (rng); };
        const auto unit = [&] { return std::uniform_real_distribution<float> (0.0f, 1.0f) (rng); };

        CoreHarness h;
        const double rates[] { 44100.0, 48000.0, 96000.0 };
        h.sampleRate = rates[uniform (0, 2)];
        h.head.tempo = (double) uniform (60, 300);
        h.core.setDivMult (uniform (2, 6));
        h.core.setGlobalNoteLen (uniform (10, 100));
        h.core.setLinkedMode (chance (0.3));
        h.core.setSeqLength (uniform (1, 32));
        // Few pitches, mostly one, so that notes keep meeting notes of their pitch.
        const float pitches[] { slotPosition (7), slotPosition (7), slotPosition (9) };
        for (int c = 0; c < 4; ++c)
        {
            h.core.setSlotSpeed (c, uniform (2, 6));
            for (int s = 0; s < 8; ++s)
            {
                if (chance (0.7))
                    h.setGate (c, s, pitches[uniform (0, 2)]);
                h.core.setStepHold (c, s, chance (0.7) ? 1 : uniform (2, 8), false);
                h.core.setStepRatchet (c, s, chance (0.5) ? 1 : uniform (2, 8), unit(), unit());
                if (chance (0.2))
                    h.core.setDetGate (c, s, unit());
            }
        }

        // Now and then a few blocks crowded with incoming MIDI.
        int burst = 0;
        h.incoming = [&] (int, juce::MidiBuffer& midi)
        {
            if (burst == 0 && chance (0.01))
                burst = uniform (1, 4);
            if (burst > 0)
            {
                --burst;
                midi = controllers (uniform (hostLimit - 20, hostLimit + 20));
            }
        };

        const auto blockSize = [&] { return (int) std::exp (std::uniform_real_distribution<double> (0.0, std::log (4096.0)) (rng)); };
        while (h.now < (int64_t) (h.sampleRate * 8))
        {
            if (chance (0.005))
                h.head.isPlaying = ! h.head.isPlaying;
            if (chance (0.003))
                h.core.setMidiOut (uniform (0, 2));  // channel 1 or 2, mid-note too
            h.renderOne (blockSize());
        }
        h.head.isPlaying = false;
        h.render ((int64_t) (h.sampleRate * 2), 512);

        expectBlocksFitTheHost (h);
        expectNotesEndInOrder (h, true);
        EXPECT_GT (h.noteOns().size(), 5u);
    }
}

} // namespace

// The step clock over time: transport changes, resets, the waiting queues, cycle ends,
// the playhead, and the rules that keep notes from hanging, leaking past a stop,
// cutting each other or drifting against the host.

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr int C4 = 60;

// A note that begins at step 1 is still sounding when the transport stops at 1124. Its note-off
// must still come at 1536. Playing again must then start over at step 0 and not resume at step 2.
TEST (Playback, StoppingMidNoteEndsItOnTimeAndRestartsAtTheFirstStep)
{
    CoreHarness h;
    // The default step is 1024 samples and notes last 512, so slot 7 gives C4 at 0 to 512 and slot
    // 0 gives pitch 48 at 1024 to 1536.
    h.setGate (0, 0, slotPosition (7));
    h.setGate (0, 1, slotPosition (0));
    h.render (1024 + 100, 64);       // step 1 began at 1024; its note ends at 1536
    h.head.isPlaying = false;
    h.render (1000, 64);
    // Stopping sets the step clock back to zero, which is why the note after the restart is step
    // 0's C4 rather than another step.
    EXPECT_EQ (h.core.stepClock, 0.0);
    EXPECT_EQ (h.core.playheadCluster.load(), 0);  // the pages keep the last step
    EXPECT_EQ (h.core.playheadStep.load(), 1);
    EXPECT_FALSE (h.core.playing.load());

    h.head.isPlaying = true;
    // h.now is the absolute sample where the stopped render ended, so step 0's note-on lands
    // exactly here.
    const int64_t restart = h.now;
    h.render (100, 64);
    EXPECT_EQ (h.messages, (std::vector<Msg> { on (0, C4), off (512, C4), on (1024, 48), off (1536, 48), on (restart, C4) }));
}

// A reset does not throw away a waiting note-off. It is sent at offset 0 of the next block, sample
// 256, instead of at its planned 512, even though the transport has stopped by then.
TEST (Playback, ResetKeepsWaitingNoteOffsAndSendsThemAtTheNextBlock)
{
    CoreHarness h;
    h.setGate (0, 0, slotPosition (7));
    h.render (256, 256);  // the note-off at 512 waits
    ASSERT_EQ (h.core.pendingNoteOffs.size(), 1u);
    h.core.resetPlayback();
    h.head.isPlaying = false;
    h.render (256, 256);
    EXPECT_EQ (h.messages, (std::vector<Msg> { on (0, C4), off (256, C4) }));
    EXPECT_TRUE (h.core.pendingNoteOffs.empty());
}

// Ratchet hits that are still queued in scheduledNotes must be discarded both by a stop and by a
// reset. The two cases differ only in when the hit that is already sounding gets its note-off.
TEST (Playback, NotesNotYetStartedNeverSoundAfterAStopOrAReset)
{
    struct Case { const char* name; bool stop; };
    for (const Case c : { Case { "transport stops", true }, Case { "playback resets", false } })
    {
        SCOPED_TRACE (c.name);
        CoreHarness h;
        h.setGate (0, 0, slotPosition (7));
        h.core.setStepRatchet (0, 0, 4, 0.5f, 0.0f);  // hits at 0, 341, 683, 1024
        h.render (256, 256);
        // After the first 256-sample block only the hit at 0 has sounded, so the other three are
        // still waiting.
        ASSERT_EQ (h.core.scheduledNotes.size(), 3u);
        if (c.stop)
            h.head.isPlaying = false;
        else
        {
            h.core.resetPlayback();
            h.head.isPlaying = false;
        }
        h.render (4096, 256);
        EXPECT_EQ (h.noteOns(), (std::vector<Msg> { on (0, C4) }));
        // On a stop, the first hit's own note-off at 340 still goes out (the next hit would have
        // been at 341). A reset instead flushes it at 256, the start of the next block.
        EXPECT_EQ (h.messages.back(), off (c.stop ? 340 : 256, C4));
        EXPECT_TRUE (h.core.scheduledNotes.empty());
    }
}

// Every same-pitch note-on must be preceded by a note-off at the same sample. The note it replaces
// must leave no stale note-off behind that could silence the newer note.
TEST (Playback, ANoteOffNeverCutsALaterNoteOfThePitch)
{
    struct Case
    {
        const char* name;
        std::function<void (CoreHarness&)> setup;
        int64_t samples;
        std::vector<Msg> expected;
    };
    const std::vector<Case> cases {
        { "a fast step starts before the previous note ends",
          [] (CoreHarness& h)
          {
              h.setGate (0, 0, slotPosition (7)); h.setGate (0, 1, slotPosition (7));
              h.core.setSlotSpeed (0, 6);  // 256-sample steps, 512-sample notes
              h.core.setSeqLength (2);
          },
          700,
          { on (0, C4), off (256, C4), on (256, C4), off (512, C4), on (512, C4) } },
        { "a ratchet hit from an earlier step lands inside a later note",
          [] (CoreHarness& h)
          {
              h.setGate (0, 0, slotPosition (7)); h.setGate (0, 6, slotPosition (7));
              h.core.setSlotSpeed (0, 6);
              h.core.setStepHold (0, 0, 2, false);           // step 0 is 512 samples, its hits span 2048
              h.core.setStepRatchet (0, 0, 2, 0.5f, 0.0f);  // hits at 0 and 2048; step 6 begins at 1792
              h.core.setSeqLength (8);
          },
          2600,  // the next cycle's first hit at 2304 ends the spilled hit in turn
          { on (0, C4), off (512, C4), on (1792, C4), off (2048, C4), on (2048, C4), off (2304, C4), on (2304, C4) } },
    };

    // Block sizes of 64, 300, 700 and 4096 place the block boundaries before, inside and beyond
    // each case's events. The output must be identical for all of them, so the ordering cannot
    // depend on where a block ends.
    for (const auto& c : cases)
        for (const int blockSize : { 64, 300, 700, 4096 })
        {
            SCOPED_TRACE (std::string (c.name) + ", block " + std::to_string (blockSize));
            CoreHarness h;
            c.setup (h);
            h.render (c.samples, blockSize);
            EXPECT_EQ (h.messages, c.expected);
        }
}

// A note-on on a different channel must not cut a sounding note of the same pitch. Channel 1's C4
// ends at its natural 512, while the channel-3 note is ended at 512 by the next cycle's note-on.
TEST (Playback, ANoteOnAnotherChannelKeepsItsNoteOff)
{
    CoreHarness h;
    h.setGate (0, 0, slotPosition (7));
    h.setGate (0, 1, slotPosition (7));
    h.core.setSlotSpeed (0, 6);
    h.core.setSeqLength (2);
    h.render (256, 256);
    // The new channel applies only to notes started from now on. The note already sounding keeps
    // channel 1 for its note-off.
    h.core.setMidiOut (3);
    h.render (300, 256);  // the next cycle begins at 512
    EXPECT_EQ (h.messages, (std::vector<Msg> { on (0, C4), on (256, C4, 100, 3), off (512, C4), off (512, C4, 3), on (512, C4, 100, 3) }));
}

// Each note-on must stay within one sample of k times the exact cycle length for 40 cycles. This
// shows that rounding in the step clock does not build up.
TEST (Playback, CyclesFollowEachOtherWithoutDrift)
{
    struct Case { double sampleRate; double tempo; int divMult; int seqLength; };
    for (const Case c : { Case { 48000.0, 120.0, 3, 5 }, Case { 44100.0, 133.0, 1, 7 }, Case { 96000.0, 97.5, 6, 32 } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.tempo << " bpm");
        CoreHarness h;
        h.sampleRate = c.sampleRate;
        h.head.tempo = c.tempo;
        h.setGate (0, 0, slotPosition (7));
        h.core.setDivMult (c.divMult);
        h.core.setSeqLength (c.seqLength);

        // One step is a quarter of a beat, 60/tempo × 0.25 seconds, divided by the speed
        // multiplier and converted to samples. At 120 bpm and 48000 Hz the undivided value is 6000
        // samples.
        const double stepSamples = (60.0 / c.tempo) * 0.25 / TesselEngine::speedMultipliers[(size_t) c.divMult] * c.sampleRate;
        // The test expects a sequence length of eight or less to give that many steps per cycle,
        // and any longer length to give 32 steps.
        const double cycleSamples = stepSamples * (c.seqLength <= 8 ? c.seqLength : 32);
        const int cycles = 40;
        // The extra 10 samples make sure the note-on that falls exactly at the end of cycle 40 is
        // included, which gives cycles + 1 note-ons.
        h.render ((int64_t) (cycleSamples * cycles) + 10, 512);

        const auto ons = h.noteOns();
        ASSERT_EQ ((int) ons.size(), cycles + 1);
        for (int k = 0; k <= cycles; ++k)
            EXPECT_NEAR ((double) ons[(size_t) k].time, k * cycleSamples, 1.0) << "cycle " << k;
    }
}

// NaN, infinity, zero and a negative value must each fall back to 120 bpm and 44100 Hz. At those
// values a step is 0.125 s × 44100 = 5512.5 samples, so the second note-on sits near 5512.5.
TEST (Playback, UnusableTempoAndSampleRateAreReplaced)
{
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -90.0 })
    {
        SCOPED_TRACE (bad);
        CoreHarness h;
        h.setGate (0, 0, slotPosition (7));
        h.setGate (0, 1, slotPosition (7));
        h.core.setSeqLength (2);
        h.head.tempo = bad;
        h.sampleRate = bad;  // counts as 44100: a base step is 5512.5 samples
        h.render (6000, 512);
        EXPECT_EQ (h.core.bpm.load(), 120.0);
        const auto ons = h.noteOns();
        ASSERT_EQ (ons.size(), 2u);
        EXPECT_NEAR ((double) ons[1].time, 5512.5, 1.0);
    }
}

// When the host's tempo becomes an empty optional, the last reported 60 bpm is kept rather than
// falling back to 120.
TEST (Playback, TheHostTempoIsKeptWhenItStopsReportingOne)
{
    CoreHarness h;
    h.head.tempo = 60.0;
    h.render (512, 512);
    h.head.tempo = {};
    h.render (512, 512);
    EXPECT_EQ (h.core.bpm.load(), 60.0);
}

// With seqLength 2 a cycle is two 1024-sample steps. An unlocked sequence that is not autoplaying
// moves patternVersion by four and cycleCounter by one at the cycle end, while the other two cases
// move neither. stateVersion never changes in any case.
TEST (Playback, CycleEndsRecomputeOnlyWhileNeitherLockedNorAutoplaying)
{
    struct Case { bool locked; bool autoplay; int patternMoves; int counterMoves; };
    for (const Case c : { Case { false, false, 4, 1 }, Case { true, false, 0, 0 }, Case { false, true, 0, 0 } })
    {
        SCOPED_TRACE (testing::Message() << "locked " << c.locked << ", autoplay " << c.autoplay);
        CoreHarness h;
        h.core.setLocked (c.locked);
        h.core.snapAutoplay = c.autoplay;
        h.core.setSeqLength (2);
        const int pattern = h.core.patternVersion.load();
        const int state = h.core.stateVersion.load();
        h.render (2048 + 1, 512);  // exactly one cycle end
        EXPECT_EQ (h.core.patternVersion.load() - pattern, c.patternMoves);
        EXPECT_EQ (h.core.cycleCounter, c.counterMoves);
        EXPECT_EQ (h.core.stateVersion.load(), state);
    }
}

// With seqLength 1 a cycle is 1024 samples, so one 1025-sample block crosses one cycle end. That
// step takes the counter from 99999 to 0.
TEST (Playback, CycleCounterWraps)
{
    CoreHarness h;
    h.core.setLocked (false);
    h.core.cycleCounter = 99999;
    h.core.setSeqLength (1);
    h.render (1025, 1025);
    EXPECT_EQ (h.core.cycleCounter, 0);
}

// Unlinked, each cluster runs eight 1024-sample steps one after another, so sample 11269 is
// cluster 1 step 3 and there is no partner (-1). Linked, the cases show clusters 0 and 1, and 2
// and 3, playing the same step side by side.
TEST (Playback, PlayheadFollowsTheEvaluatedStep)
{
    struct Case { bool linked; int64_t at; int cluster, step, partnerCluster, partnerStep; };
    for (const Case c : { Case { false, 8 * 1024 + 3 * 1024 + 5, 1, 3, -1, -1 },
                          Case { true, 3 * 1024 + 5, 0, 3, 1, 3 },
                          Case { true, 8 * 1024 + 5 * 1024 + 5, 2, 5, 3, 5 } })
    {
        CoreHarness h;
        h.core.setLinkedMode (c.linked);
        h.core.setMidiOut (17);  // silent, the playhead still moves
        h.render (c.at, 256);
        EXPECT_EQ (h.core.playheadCluster.load(), c.cluster);
        EXPECT_EQ (h.core.playheadStep.load(), c.step);
        EXPECT_EQ (h.core.partnerCluster.load(), c.partnerCluster);
        EXPECT_EQ (h.core.partnerStep.load(), c.partnerStep);
        EXPECT_TRUE (h.messages.empty());
    }
}

TEST (Playback, BarsCountWhilePlayingAndRestartWhenStopped)
{
    CoreHarness h;
    // A bar of 16384 samples lasting 2 s means the harness runs at 8192 Hz. That also gives the
    // 1024-sample default step, which is 0.125 s.
    h.render (8192 * 2 * 3 + 100, 512);  // a bar is 2 s at 120 bpm
    EXPECT_EQ (h.core.barCount, 3);
    // The extra 100 samples add 100/16384 of a bar to the three whole bars counted so far.
    EXPECT_NEAR (h.core.barPosition, 3.0 + 100.0 / 16384.0, 1e-9);
    h.head.isPlaying = false;
    h.render (512, 512);
    EXPECT_EQ (h.core.barCount, 0);
    EXPECT_EQ (h.core.barPosition, 0.0);
}

// renderBlock adds its notes to the buffer it is given without removing the incoming controller.
// Both events sit at sample 0, with the controller first.
TEST (Playback, IncomingMidiStaysInTheBuffer)
{
    CoreHarness h;
    h.setGate (0, 0, slotPosition (7));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 99), 0);
    h.core.renderBlock (midi, 256, &h.head, h.sampleRate);
    ASSERT_EQ (midi.getNumEvents(), 2);
    auto it = midi.begin();
    EXPECT_TRUE ((*it).getMessage().isController());
    ++it;
    EXPECT_TRUE ((*it).getMessage().isNoteOn());
}

// A null play head counts as a stopped transport, but the note-off still waiting from the first
// block must come out. The note started at 0 ends at absolute 512, which is offset 256 in this
// block because the block starts at sample 256.
TEST (Playback, NoPlayHeadCountsAsStopped)
{
    CoreHarness h;
    h.setGate (0, 0, slotPosition (7));
    h.render (256, 256);
    juce::MidiBuffer midi;
    h.core.renderBlock (midi, 512, nullptr, h.sampleRate);
    EXPECT_FALSE (h.core.playing.load());
    ASSERT_EQ (midi.getNumEvents(), 1);  // the waiting note-off still comes out on time
    EXPECT_EQ ((*midi.begin()).samplePosition, 256);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOff());
}

// Runs the same dense ratchet pattern twice, once with near-full queues and once with empty ones.
// A crowded run may drop note-ons, but it must still sound some, and every channel-1 note-on must
// still get its note-off.
TEST (Playback, FullQueuesDropNewNotesButNeverANoteOff)
{
    const auto run = [] (bool crowded)
    {
        CoreHarness h;
        h.core.setDivMult (0);  // a base step is 4096 samples
        h.core.setGlobalNoteLen (100);
        // With a 4096-sample base step and note length 100, every step carries ratchets, which
        // produces far more events than a normal pattern.
        h.gateEveryStepWithRatchets (21, 0.0f);
        if (crowded)
        {
            // Both queues nearly full of entries on another channel, far in the future.
            h.core.pendingNoteOffs.assign ((size_t) SequencerCore::pendingCapacity - 1, { 127, 16, 1 << 24, -1 });
            h.core.scheduledNotes.assign ((size_t) SequencerCore::scheduledCapacity - 1, { 127, 16, 100, 1 << 24, 10 });
        }
        h.render (8192 * 8, 256);
        h.head.isPlaying = false;
        // The stopped render uses 4096-sample blocks, which drains whatever is still waiting.
        h.render (8192 * 8, 4096);

        // Every note-on that went out on channel 1 was ended.
        std::array<int, 128> open {};
        for (const auto& m : h.messages)
        {
            EXPECT_EQ (m.status & 0x0F, 0);
            // A note-on adds one and any other message takes one away, so a pitch whose note-ons
            // were all ended nets to zero.
            open[(size_t) m.note] += (m.status & 0xF0) == 0x90 ? 1 : -1;
        }
        for (int n = 0; n < 128; ++n)
            EXPECT_EQ (open[(size_t) n], 0) << "note " << n;
        // The queues must never have grown past their fixed capacities, even when they were full.
        EXPECT_LE (h.core.scheduledNotes.capacity(), (size_t) SequencerCore::scheduledCapacity);
        EXPECT_LE (h.core.pendingNoteOffs.capacity(), (size_t) SequencerCore::pendingCapacity);
        return h.noteOns().size();
    };
    const auto roomy = run (false);
    const auto crowded = run (true);
    EXPECT_GT (crowded, 0u);
    EXPECT_LT (crowded, roomy);
}

} // namespace

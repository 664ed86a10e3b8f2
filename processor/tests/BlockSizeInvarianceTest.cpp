// A host may use any buffer size: the same setting must play the same notes at the same
// samples whatever the block size, at every sample rate, and start on the host's
// musical zero when the transport starts in a pre-roll.

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A saved setting as JSON, with the tempo to play it at and how many seconds to render.
struct Document
{
    const char* name;
    std::string json;
    double tempo;
    double seconds;
};

const std::vector<Document>& documents()
{
    // Slots that generate busy patterns; the documents add what they are about.
    const std::string busySlots =
        R"("slots":[{"density":0.8,"spread":0.4,"bias":0.2,"loop":0.3,"speedIdx":3,"mode":"EUCLID"},)"
        R"({"density":0.7,"spread":0.6,"bias":-0.3,"loop":0.5,"speedIdx":4,"mode":"TURING"},)"
        R"({"density":0.9,"spread":0.2,"bias":0.0,"loop":0.8,"speedIdx":2,"mode":"NIBBLER"},)"
        R"({"density":0.6,"spread":0.5,"bias":0.5,"loop":0.1,"speedIdx":5,"mode":"GRIDS"}])";

    // Each entry covers one feature. The table is built once and shared by every test.
    static const std::vector<Document> table {
        { "four generated slots; every cycle end computes them afresh",
          "{\"v\":2,\"locked\":0,\"divMult\":5,\"globalNoteLen\":60,\"seqLength\":32," + busySlots + "}",
          133.0, 3.0 },

        { "holds, ratchets, shapes and decays",
          "{\"v\":2,\"locked\":0,\"divMult\":4,\"globalNoteLen\":80,\"seqLength\":32," + busySlots + ","
          "\"holdCount\":[1,2,1,3,1,1,4,1, 2,1,1,1,2,1,1,1, 1,1,3,1,1,2,1,1, 1,1,1,1,8,1,1,1],"
          "\"ratchetCount\":[3,1,2,1,8,1,1,4, 1,2,1,5,1,1,3,1, 2,1,1,1,4,1,1,6, 1,1,3,1,1,2,1,1],"
          "\"ratchetShape\":[0.5,0.5,0,0.5,1,0.5,0.3,0.7, 0.5,0.1,0.5,0.9,0.5,0.5,0.2,0.5,"
          "0.6,0.5,0.5,0.5,0,0.5,0.5,1, 0.5,0.5,0.4,0.5,0.5,0.8,0.5,0.5],"
          "\"ratchetDecay\":[0,0,1,0,0.5,0,0,0.3, 0,0.2,0,1,0,0,0.7,0, 0.1,0,0,0,0.9,0,0,0.4, 0,0,0.6,0,0,1,0,0]}",
          120.0, 3.0 },

        { "every slot rate over a triplet base step",
          "{\"v\":2,\"locked\":0,\"divMult\":1,\"globalNoteLen\":35,\"seqLength\":32,"
          "\"slots\":[{\"density\":0.9,\"spread\":0.4,\"loop\":0.3,\"speedIdx\":6,\"mode\":\"EUCLID\"},"
          "{\"density\":0.8,\"spread\":0.6,\"loop\":0.5,\"speedIdx\":5,\"mode\":\"TURING\"},"
          "{\"density\":0.9,\"spread\":0.2,\"loop\":0.8,\"speedIdx\":1,\"mode\":\"NIBBLER\"},"
          "{\"density\":0.7,\"spread\":0.5,\"loop\":0.1,\"speedIdx\":0,\"mode\":\"GRIDS\"}],"
          "\"slotStart\":[0,0,3,5],\"slotEnd\":[7,7,4,5]}",
          97.5, 8.0 },

        { "linked mode with pair operations",
          "{\"v\":2,\"locked\":0,\"divMult\":4,\"globalNoteLen\":50,\"seqLength\":32,\"linkedMode\":1,"
          "\"pairOps\":[2,1,2]," + busySlots + "}",
          140.0, 3.0 },

        { "short cycles over wrapped ranges",
          "{\"v\":2,\"locked\":0,\"divMult\":6,\"globalNoteLen\":90,\"seqLength\":3,"
          "\"slotStart\":[6,0,0,0],\"slotEnd\":[1,7,7,7]," + busySlots + ","
          "\"ratchetCount\":[1,2,1,1,1,1,3,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1]}",
          151.0, 2.0 },

        { "a one-step cycle whose ratchet lands on later cycles",
          "{\"v\":2,\"locked\":1,\"divMult\":3,\"globalNoteLen\":50,\"seqLength\":1,"
          "\"slots\":[{\"speedIdx\":6,\"bufBits\":[1],\"bufRaws\":[0.5]}],\"ratchetCount\":[2]}",
          120.0, 1.5 },
    };
    return table;
}

// A fresh harness gets the document through applyState and renders seconds × rate samples in
// blocks of blockSize, for example 3 s at 48 kHz is 144000 samples. The result is the list of
// recorded messages.
std::vector<Msg> renderDocument (const Document& doc, double sampleRate, int blockSize)
{
    CoreHarness h;
    h.core.applyState (juce::JSON::parse (juce::String (doc.json.c_str())));
    h.sampleRate = sampleRate;
    h.head.tempo = doc.tempo;
    h.render ((int64_t) (doc.seconds * sampleRate), blockSize);
    return h.messages;
}

// Block size 1 is the reference, the finest split. Every other size must match it message for
// message, and more than 20 messages shows the document really plays.
TEST (BlockSizeInvariance, EveryBlockSizePlaysTheSameNotesAtEverySampleRate)
{
    for (const auto& doc : documents())
    {
        // Checked first, so a malformed test document fails here under its own name.
        ASSERT_TRUE (juce::JSON::parse (juce::String (doc.json.c_str())).isObject()) << doc.name;
        for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << doc.name << ", " << sampleRate << " Hz");
            const auto reference = renderDocument (doc, sampleRate, 1);
            ASSERT_GT (reference.size(), 20u);
            for (const int blockSize : { 7, 97, 512, 4096 })
            {
                const auto rendered = renderDocument (doc, sampleRate, blockSize);
                EXPECT_EQ (rendered, reference) << "block size " << blockSize;
            }
        }
    }
}

TEST (BlockSizeInvariance, TheSequenceStartsOnTheHostsMusicalZero)
{
    // 120 bpm at 48 kHz: a beat is 24000 samples, so -0.03125 beats is 750 samples early.
    struct Case { const char* name; juce::Optional<double> ppq; int64_t firstNote; };
    // A pre-roll delays the first note until musical zero: 0.03125 beats of 24000 samples is 750.
    // A start at or after zero, or a host with no position, plays from sample 0.
    const Case cases[] {
        { "a pre-roll from -0.03125 beats", -0.03125, 750 },
        { "a start on musical zero", 0.0, 0 },
        { "a start in the middle of the song", 37.25, 0 },
        { "a host without a musical position", {}, 0 },
    };
    struct Run { std::vector<Msg> messages; double barPosition; int64_t samples; };
    // Gates steps 0 and 1 of slot 0 over a two-step sequence, renders 13000 samples at 48 kHz and
    // keeps the messages, the bar position and the harness's sample count.
    const auto render = [] (juce::Optional<double> ppq, int blockSize)
    {
        CoreHarness h;
        h.sampleRate = 48000.0;
        h.head.ppqAtZero = ppq;
        h.setGate (0, 0, slotPosition (7));
        h.setGate (0, 1, slotPosition (0));
        h.core.setSeqLength (2);
        h.render (13000, blockSize);
        return Run { h.messages, h.core.barPosition, h.now };
    };
    // The reference is a start with no musical position, where playing begins at sample 0.
    const auto fromZero = render ({}, 512).messages;

    for (const auto& c : cases)
        for (const int blockSize : { 1, 97, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << c.name << ", block size " << blockSize);
            const auto run = render (c.ppq, blockSize);

            // Everything follows the first note as it does from a start at zero.
            ASSERT_GE (run.messages.size(), 4u);
            // The first message is note 60 turned on at the case's first note. Every later message
            // equals the reference moved by the same offset.
            EXPECT_EQ (run.messages.front(), on (c.firstNote, 60));
            for (size_t k = 0; k < run.messages.size(); ++k)
            {
                auto expected = fromZero[k];
                expected.time += c.firstNote;
                EXPECT_EQ (run.messages[k], expected);
            }
            // The pre-roll counts as stopped for the bars as well.
            EXPECT_NEAR (run.barPosition, (double) (run.samples - c.firstNote) / 96000.0, 1e-9);
        }
}

// Play, stop, then start again from the same pre-roll; each start must wait for musical zero once
// more.
TEST (BlockSizeInvariance, EveryStartAfterAStopWaitsForMusicalZeroAgain)
{
    CoreHarness h;
    h.sampleRate = 48000.0;
    h.head.ppqAtZero = -0.03125;
    h.setGate (0, 0, slotPosition (7));
    h.core.setSeqLength (1);
    h.render (1000, 256);
    h.head.isPlaying = false;
    h.render (512, 256);

    // The host starts again from the same pre-roll: its sample time starts over.
    h.head.isPlaying = true;
    const int64_t restart = h.now;
    // The harness's time keeps running while the host's starts over, so ppq at harness zero moves
    // back by the restart in beats (restart / 48000 s × 2 beats per second). This places ppq
    // -0.03125 exactly at the restart.
    h.head.ppqAtZero = -0.03125 - (double) restart / 48000.0 * 2.0;
    h.render (1000, 256);

    const auto ons = h.noteOns();
    // One note per start: the first lands 750 samples in, the second 750 samples after the
    // restart.
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].time, 750);
    EXPECT_EQ (ons[1].time, restart + 750);
}

} // namespace

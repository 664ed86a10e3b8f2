// The processor as the framework drives it: bus layouts, state text, the sample rate
// the clock runs at, resets between playbacks, the silent output and the counters.

#include "TesselQuillonProcessor.h"
#include "TesselQuillonEditor.h"
#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
// The four counters hold int64_t values, and these checks stop the build if one is declared
// narrower: a sample count at 48 kHz passes the 32-bit limit in about twelve hours.
static_assert (std::is_same_v<decltype (TesselQuillonProcessor::blockCount)::value_type, int64_t>);
static_assert (std::is_same_v<decltype (TesselQuillonProcessor::sampleCount)::value_type, int64_t>);
static_assert (std::is_same_v<decltype (TesselQuillonProcessor::engineNs)::value_type, int64_t>);
static_assert (std::is_same_v<decltype (TesselQuillonProcessor::totalNs)::value_type, int64_t>);

// Every test starts from a locked core whose slots hold no patterns except a frozen one in slot 0:
// gates on steps 0 and 1 at slot position 7 and a two-step sequence, so each base step sounds key
// number 60.
class Processor : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    TesselQuillonProcessor processor;
    StandInPlayHead head;
    std::vector<Msg> messages;
    int64_t now = 0;

    void SetUp() override
    {
        processor.setPlayHead (&head);
        auto& core = processor.core;
        // Locked, the core plays lockedResult, so the frozen bits written below are what sounds.
        core.setLocked (true);
        for (auto& s : core.slots)
            s.result = s.lockedResult = {};
        core.slots[0].deg = "I";
        core.slots[0].lockedResult.bits = { 1, 1, 0, 0, 0, 0, 0, 0 };
        core.slots[0].lockedResult.raws = { slotPosition (7), slotPosition (7), 0, 0, 0, 0, 0, 0 };
        core.setSeqLength (2);
    }

    void play (int blocks, int blockSize)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            // Refilling with 0.5 before every block lets the magnitude check prove processBlock
            // wrote silence instead of passing the input through.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f, blockSize);
            processor.processBlock (audio, midi);
            EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
            // Times are absolute: the running sample count plus the event's offset within its
            // block.
            for (const auto meta : midi)
                messages.push_back ({ now + meta.samplePosition, meta.data[0], meta.data[1], meta.data[2] });
            now += blockSize;
        }
    }
};

TEST_F (Processor, AcceptsMonoOrStereoOutputOnly)
{
    struct Case { juce::AudioChannelSet set; bool supported; };
    for (const auto& c : { Case { juce::AudioChannelSet::mono(), true }, Case { juce::AudioChannelSet::stereo(), true },
                           Case { juce::AudioChannelSet::create5point1(), false }, Case { juce::AudioChannelSet::quadraphonic(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

// Text that is not a JSON object, a null pointer, or a size of zero must leave both version
// counters unchanged, showing no setting or pattern was touched.
TEST_F (Processor, StateTextThatIsNoUsableObjectChangesNothing)
{
    const std::vector<std::string> texts { "[]", "42", "\"text\"", "{ not json", "null" };
    const auto state = processor.core.stateVersion.load();
    const auto pattern = processor.core.patternVersion.load();
    processor.setStateInformation (nullptr, 10);
    processor.setStateInformation ("{}", 0);
    for (const auto& t : texts)
        processor.setStateInformation (t.data(), (int) t.size());
    EXPECT_EQ (processor.core.stateVersion.load(), state);
    EXPECT_EQ (processor.core.patternVersion.load(), pattern);
}

TEST_F (Processor, SavedStateIsOneJsonObjectWithoutATerminator)
{
    juce::MemoryBlock block;
    // If getStateInformation appended instead of replacing the block, these bytes would stay in
    // front and the object parse below would fail.
    block.append ("stale", 5);
    processor.getStateInformation (block);
    ASSERT_GT (block.getSize(), 0u);
    EXPECT_NE (static_cast<const char*> (block.getData())[block.getSize() - 1], '\0');
    EXPECT_TRUE (juce::JSON::parse (block.toString()).isObject());
}

// Without prepareToPlay the clock runs at 44100 Hz; 24 blocks make 12288 samples, enough for two
// base steps, and the one-sample tolerance covers the half sample in 5512.5.
TEST_F (Processor, BlocksBeforePrepareRunAt44100)
{
    play (24, 512);  // base step 5512.5 samples at 120 bpm
    const auto ons = [this] { std::vector<Msg> o; for (auto& m : messages) if (m.status == 0x90) o.push_back (m); return o; }();
    ASSERT_GE (ons.size(), 2u);
    EXPECT_EQ (ons[0].time, 0);
    EXPECT_NEAR ((double) ons[1].time, 5512.5, 1.0);
}

// Preparing again between blocks ends the note begun at 0 at the next block's start, 256 rather
// than 512, and restarts the sequence, so step 0 sounds again at 256, after that note-off.
TEST_F (Processor, PrepareRestartsTheSequenceButEndsTheSoundingNote)
{
    processor.prepareToPlay (8192.0, 256);
    play (1, 256);  // the note began at 0 and would end at 512
    processor.prepareToPlay (8192.0, 256);
    play (1, 256);
    EXPECT_EQ (messages, (std::vector<Msg> { on (0, 60), off (256, 60), on (256, 60) }));
}

TEST_F (Processor, CountsBlocksAndSamples)
{
    processor.prepareToPlay (48000.0, 300);
    play (3, 300);
    // exchange (0) reads and resets each counter: 3 blocks of 300 samples make 900, and the total
    // time must be at least the engine's share.
    EXPECT_EQ (processor.blockCount.exchange (0), 3);
    EXPECT_EQ (processor.sampleCount.exchange (0), 900);
    EXPECT_GE (processor.totalNs.exchange (0), processor.engineNs.exchange (0));
}

TEST_F (Processor, EditorShowsTheBackgroundColour)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 640);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0x16, 0x14, 0x0F));
    EXPECT_EQ (image.getPixelAt (1270, 630), juce::Colour (0x16, 0x14, 0x0F));
}

} // namespace

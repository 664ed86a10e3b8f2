// End to end through the built VST3 bundle: a small host made with the framework's
// VST3 hosting loads it, gives it a setting, plays it with a running transport and
// checks the notes that come back.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

#ifndef TESSEL_VST3_BUNDLE
 #error "TESSEL_VST3_BUNDLE must name the built .vst3 bundle"
#endif

namespace
{
// A play head the test controls directly, with a fixed 120 bpm in 4/4. Its ppq position is
// samples/24000, because a quarter note at 120 bpm lasts 0.5 s, which is 24000 samples at 48000
// Hz.
struct HostPlayHead : juce::AudioPlayHead
{
    bool isPlaying = true;
    int64_t samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (isPlaying);
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / 48000.0);
        info.setPpqPosition ((double) samplePosition / 24000.0);
        return info;
    }
};

// A note event as it was captured. time is absolute: the block's start position plus the event's
// offset within the block.
struct Note
{
    int64_t time;
    bool isOn;
    int channel;
    int note;
    int velocity;
};

// Slot 0 sounds steps 0 (scale slot 7: middle C) and 2 (scale slot 0: C3) on channel 2;
// the other slots are silent and the cycle is slot 0's eight steps.
const char* const setting = R"({
  "v": 2, "scale": "MAJOR", "key": "C", "divMult": 3, "locked": 1, "midiOutMode": 2,
  "slots": [
    { "density": 0.5, "spread": 0.62, "bias": -0.14, "loop": 0.5, "speedIdx": 3, "deg": "I", "inv": "0", "mode": "EUCLID",
      "bufBits": [1, 0, 1, 0, 0, 0, 0, 0], "bufRaws": [0.3571428, 0, 0.0238095, 0, 0, 0, 0, 0] },
    { "mode": "EUCLID", "bufBits": [0, 0, 0, 0, 0, 0, 0, 0], "bufRaws": [0, 0, 0, 0, 0, 0, 0, 0] },
    { "mode": "EUCLID", "bufBits": [0, 0, 0, 0, 0, 0, 0, 0], "bufRaws": [0, 0, 0, 0, 0, 0, 0, 0] },
    { "mode": "EUCLID", "bufBits": [0, 0, 0, 0, 0, 0, 0, 0], "bufRaws": [0, 0, 0, 0, 0, 0, 0, 0] }
  ],
  "globalNoteLen": 50, "seqLength": 8
})";

// Loads the one plug-in type from the bundle at 48000 Hz with 512-sample blocks. The play head is
// attached before prepareToPlay so the plug-in sees a transport from its first block.
class PluginHost : public ::testing::Test
{
protected:
    // The framework's VST3 host keeps a plug-in's state inside its own XML wrapper; these
    // two put our text into it and take it out again.
    void giveSetting (const char* json)
    {
        juce::XmlElement state ("VST3PluginState");
        // strlen leaves out the terminating zero, so only the JSON text itself is base64-encoded
        // into the IComponent element.
        state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (json, std::strlen (json)).toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (state, wrapped);
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }

    juce::var savedSetting()
    {
        juce::MemoryBlock wrapped;
        plugin->getStateInformation (wrapped);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());
        // Returns an empty var when the wrapper or its IComponent child is missing, so the test's
        // isObject check fails instead of dereferencing null.
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};
        juce::MemoryBlock component;
        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        // The wrapper appends its own private data after a zero byte.
        return juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (component.getData()),
                                                          (int) strnlen (static_cast<const char*> (component.getData()), component.getSize())));
    }

    // Declared first, so the framework is initialised before format and plugin are built and is
    // shut down only after they have been destroyed.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    HostPlayHead head;
    std::vector<Note> notes;

    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, TESSEL_VST3_BUNDLE);
        // The bundle must hold exactly one plug-in type. The message names the bundle path if it
        // does not.
        ASSERT_EQ (types.size(), 1) << TESSEL_VST3_BUNDLE;
        description = *types[0];
        juce::String error;
        plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->setPlayHead (&head);
        plugin->enableAllBuses();
        plugin->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        // SetUp's assertions can return early and leave plugin null, so resources are released
        // only for a plug-in that was actually created.
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    void play (int64_t samples)
    {
        // Uses at least two channels even if the plug-in reports fewer outputs.
        juce::AudioBuffer<float> audio (juce::jmax (2, plugin->getTotalNumOutputChannels()), 512);
        // The loop always runs whole 512-sample blocks, so a count that is not a multiple of 512
        // is rounded up. For example, 97024 samples play 190 blocks, which is 97280 samples.
        for (; samples > 0; samples -= 512)
        {
            juce::MidiBuffer midi;
            audio.clear();
            plugin->processBlock (audio, midi);
            for (const auto meta : midi)
            {
                const auto m = meta.getMessage();
                if (m.isNoteOnOrOff())
                    notes.push_back ({ head.samplePosition + meta.samplePosition, m.isNoteOn(), m.getChannel(), m.getNoteNumber(), m.getVelocity() });
            }
            // Moving the head on after each block keeps the reported position and the recorded
            // times in step.
            head.samplePosition += 512;
        }
    }

    juce::PluginDescription description;
};

TEST_F (PluginHost, DescribesItselfAsTheGeneratorInstrument)
{
    // Checks the name, version and category that the hosting layer reads from the built bundle.
    EXPECT_EQ (description.name, "CORVANE");
    EXPECT_EQ (description.version, "1.0.2");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Generator")) << description.category;
}

TEST_F (PluginHost, PlaysTheSettingItWasGivenWhileTheTransportRuns)
{
    giveSetting (setting);
    // Each step is 6000 samples and each note lasts 3000, half a step. Step 0 (C4) is at 0 and
    // step 2 (48) at 12000, repeated every 48000-sample cycle.
    play (2 * 48000 + 1024);  // two cycles of eight 6000-sample steps
    struct Expected { int64_t time; bool isOn; int note; };
    const std::vector<Expected> expected {
        { 0, true, 60 }, { 3000, false, 60 }, { 12000, true, 48 }, { 15000, false, 48 },
        { 48000, true, 60 }, { 51000, false, 60 }, { 60000, true, 48 }, { 63000, false, 48 }, { 96000, true, 60 },
    };
    ASSERT_EQ (notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR ((double) notes[i].time, (double) expected[i].time, 1.0);
        EXPECT_EQ (notes[i].isOn, expected[i].isOn);
        EXPECT_EQ (notes[i].note, expected[i].note);
        EXPECT_EQ (notes[i].channel, 2);
        if (notes[i].isOn)
            EXPECT_EQ (notes[i].velocity, 100);
    }

    // Stopped: the sounding note still ends, and nothing new starts.
    head.isPlaying = false;
    notes.clear();
    // The run above ended at 97280 with the note from 96000 still sounding. Once stopped, only its
    // note-off at 96000 + 3000 = 99000 may appear.
    play (48000);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_FALSE (notes[0].isOn);
    EXPECT_NEAR ((double) notes[0].time, 99000.0, 1.0);
}

// Saving straight after restoring must give back the given keys through the same XML and base64
// wrapping.
TEST_F (PluginHost, SavedStateComesBackAsTheSameSetting)
{
    giveSetting (setting);
    const auto doc = savedSetting();
    ASSERT_TRUE (doc.isObject());
    EXPECT_EQ ((int) doc["v"], 2);
    EXPECT_EQ ((int) doc["midiOutMode"], 2);
    EXPECT_EQ ((int) doc["seqLength"], 8);
    EXPECT_EQ (doc["slots"][0]["bufBits"][2], juce::var (1));
}
} // namespace

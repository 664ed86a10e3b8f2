// Saving and restoring through the processor's host-facing interface.

#include "TesselQuillonProcessor.h"
#include "CoreLimits.h"
#include "StateFixtures.h"
#include "VarCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Keeps the framework initialised for the lifetime of each test.
class ProcessorState : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

// Returns the saved bytes as text, which serves both as failure output and as input to restore.
std::string savedText (TesselQuillonProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toString().toStdString();
}

juce::var saved (TesselQuillonProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return StateFixtures::parse (std::string ((const char*) block.getData(), block.getSize()));
}

void restore (TesselQuillonProcessor& p, const std::string& text)
{
    p.setStateInformation (text.data(), (int) text.size());
}

// Plays a fixed number of 512-sample blocks at 48000 Hz and records each event as "block:offset
// description". autoplayTick runs after every block so that both processors advance autoplay in
// the same way.
std::vector<std::string> playCycles (TesselQuillonProcessor& p, int blocks)
{
    StateFixtures::PlayingHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);

    std::vector<std::string> events;
    juce::AudioBuffer<float> audio (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
        for (const auto meta : midi)
            events.push_back (std::to_string (b) + ":" + std::to_string (meta.samplePosition) + " "
                              + meta.getMessage().getDescription().toStdString());
        p.core.autoplayTick();
    }
    // head is a local, so the processor must drop the pointer before the function returns.
    p.setPlayHead (nullptr);
    return events;
}

TEST_F (ProcessorState, FullSettingSurvivesSaveAndRestoreAndPlaysTheSame)
{
    TesselQuillonProcessor original;
    StateFixtures::fillEverything (original.core);

    juce::MemoryBlock block;
    original.getStateInformation (block);
    ASSERT_GT (block.getSize(), 0u);
    // The saved bytes do not end in a zero byte, so the text is not zero-terminated.
    EXPECT_NE (((const char*) block.getData())[block.getSize() - 1], '\0');
    const auto doc = saved (original);
    ASSERT_TRUE (doc.isObject());
    EXPECT_EQ (doc["uiBlob"].toString(), original.core.uiBlob);   // non-ASCII text intact
    EXPECT_EQ ((int) doc["locked"], 1);
    EXPECT_EQ ((int) doc["snapAutoplay"], 1);
    EXPECT_EQ (doc["snapBank"].size(), 4);

    TesselQuillonProcessor restored;
    const int sv = restored.core.stateVersion, pv = restored.core.patternVersion;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    // One restore counts as exactly one state change and four pattern changes.
    EXPECT_EQ (restored.core.stateVersion - sv, 1);
    EXPECT_EQ (restored.core.patternVersion - pv, 4);

    // Saving the restored processor must reproduce the original document.
    EXPECT_TRUE (TestVars::sameValue (saved (restored), doc)) << savedText (restored);

    // 1500 blocks of 512 samples make 16 s at 48000 Hz.
    const auto midiOriginal = playCycles (original, 1500);
    const auto midiRestored = playCycles (restored, 1500);
    EXPECT_GT (midiOriginal.size(), 50u);
    EXPECT_EQ (midiOriginal, midiRestored);
}

struct TextCase
{
    const char* name;
    std::string text;
    bool nullData = false;
    // -2 means "use the text's length", which leaves 0 and negative sizes free to be tested.
    int sizeOverride = -2;   // -2: the text's own size
};

TEST_F (ProcessorState, DataThatIsNoDocumentChangesNothing)
{
    // None of these inputs may change anything: the version counters and the saved document must
    // all stay as they were.
    const TextCase cases[] = {
        { "null data", R"({"v": 2})", true },
        { "zero size", R"({"v": 2})", false, 0 },
        { "negative size", R"({"v": 2})", false, -5 },
        { "array", "[]" },
        { "array of documents", R"([{"v": 2, "seqLength": 3}])" },
        { "number", "42" },
        { "string", R"("{\"v\": 2}")" },
        { "not JSON", "CORVANE preset" },
        { "cut short", R"({"v": 2, "seqLength": 3, "slots": [{"density": 0.)" },
        { "size cuts the text", R"({"v": 2, "seqLength": 3})", false, 20 },
        { "version 0", R"({"v": 0, "seqLength": 3})" },
        { "nested arrays past the limit", R"({"v": 2, "seqLength": 3, "uiBlob": )" + std::string (100000, '[') },
        { "nested objects past the limit", [] {
              std::string s = R"({"v": 2, "seqLength": 3, "x": )";
              for (int i = 0; i < 2000; ++i) s += R"({"a": )";
              return s + "1" + std::string (2000, '}') + "}";
          }() },
        { "invalid UTF-8 in a string", "{\"v\": 2, \"seqLength\": 3, \"key\": \"\xc3\x28\"}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TesselQuillonProcessor p;
        StateFixtures::fillEverything (p.core);
        const auto before = saved (p);
        const int sv = p.core.stateVersion, pv = p.core.patternVersion;

        // Picks the text's own length unless the case overrides it, including with 0 or a negative
        // size.
        const int size = c.sizeOverride == -2 ? (int) c.text.size() : c.sizeOverride;
        p.setStateInformation (c.nullData ? nullptr : c.text.data(), size);

        EXPECT_EQ (p.core.stateVersion, sv);
        EXPECT_EQ (p.core.patternVersion, pv);
        EXPECT_TRUE (TestVars::sameValue (saved (p), before));
    }
}

// A document no real setting comes near is refused at once, and the setting kept; the
// largest real setting still loads.
TEST_F (ProcessorState, HugeDocumentsAreRefusedQuicklyAndTheLargestRealSettingLoads)
{
    std::string millionKeys = R"({"v": 2, "seqLength": 3)";
    for (int i = 0; i < 1000000; ++i)
        millionKeys += ",\"k" + std::to_string (i) + "\": 0";
    millionKeys += "}";

    TesselQuillonProcessor largest;
    StateFixtures::fillEverything (largest.core);
    // Every character of the page's text written as a \u escape: the longest saved text.
    largest.core.setUiBlob (juce::String::repeatedString ("\x01", CoreLimits::maxUiBlobBytes));
    const auto largestText = savedText (largest);
    ASSERT_GT (largestText.size(), std::size_t (6) << 20);

    std::string oversized = largestText;
    // Inserts a pad string of maxTextBytes spaces just before the closing brace, so the text is a
    // valid document that is too long.
    oversized.insert (oversized.size() - 1, ", \"pad\": \"" + std::string (StateText::readerLimits.maxTextBytes, ' ') + "\"");

    for (const auto* text : { &millionKeys, &oversized })
    {
        TesselQuillonProcessor p;
        StateFixtures::fillEverything (p.core);
        const auto before = saved (p);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        restore (p, *text);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0); // well under 1 ms when idle
        EXPECT_TRUE (TestVars::sameValue (saved (p), before));
    }

    // A fresh processor must accept the largest real text in full.
    TesselQuillonProcessor p;
    restore (p, largestText);
    EXPECT_EQ (p.core.uiBlob, largest.core.uiBlob);
    EXPECT_TRUE (TestVars::sameValue (saved (p), saved (largest)));
}

TEST_F (ProcessorState, DocumentsThatApplyInPartAreReadByTheirRules)
{
    struct Case
    {
        const char* name;
        std::string text;
        int seqLength;
        int globalNoteLen;
        std::string uiBlob;
    };
    // One byte more than the page text is allowed to hold.
    const std::string big (size_t (CoreLimits::maxUiBlobBytes) + 1, 'z');
    // Each row counts as one restore, which adds one to stateVersion, but changes only the values
    // listed in that row. For example, the oversized page text is refused while its seqLength and
    // globalNoteLen are applied, and the version-1 row changes none of the three.
    const Case cases[] = {
        { "trailing bytes after the document", std::string (R"({"v": 2, "seqLength": 3})") + std::string ("\0\0 x", 4), 3, 0, "kept" },
        { "nesting within the limit", R"({"v": 2, "seqLength": 5, "extra": [[[[[[[[{"a": [[[]]]}]]]]]]]]})", 5, 0, "kept" },
        { "oversized page text", R"({"v": 2, "seqLength": 6, "globalNoteLen": 40, "uiBlob": ")" + big + R"("})", 6, 40, "kept" },
        { "non-finite numbers", R"({"v": 2, "seqLength": 1e999, "globalNoteLen": -1e999, "uiBlob": "new"})", 24, 0, "new" },
        { "version 1 leaves version-2 keys", R"({"v": 1, "seqLength": 7, "globalNoteLen": 40, "uiBlob": "new"})", 24, 70, "kept" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TesselQuillonProcessor p;
        StateFixtures::fillEverything (p.core);   // seqLength 24, note length 70
        p.core.setUiBlob ("kept");
        const int sv = p.core.stateVersion;

        restore (p, c.text);

        EXPECT_EQ (p.core.stateVersion - sv, 1);
        EXPECT_EQ (p.core.seqLength, c.seqLength);
        EXPECT_EQ (p.core.globalNoteLen, c.globalNoteLen);
        EXPECT_EQ (p.core.uiBlob.toStdString(), c.uiBlob);
    }
}

// A snapshot that has its own snapBank inside it is stored without the inner bank. Recalling it
// sets seqLength 9 but leaves snapHas as {1, 0, 0, 0}, ignoring the inner snapHas.
TEST_F (ProcessorState, ASavedSnapshotIsReadAsOneFlatSetting)
{
    const std::string text = R"({"v": 2, "snapHas": [1], "snapBank": [{"v": 2, "seqLength": 9, "snapHas": [1, 1],)"
                             R"( "snapBank": [{"v": 2, "seqLength": 4}, {"v": 2}]}]})";
    TesselQuillonProcessor p;
    restore (p, text);
    const auto doc = saved (p);
    EXPECT_FALSE (doc["snapBank"][0].getDynamicObject()->hasProperty ("snapBank"));
    EXPECT_EQ ((int) doc["snapBank"][0]["seqLength"], 9);

    p.core.snapRecallWithLock (0);
    EXPECT_EQ (p.core.seqLength, 9);
    EXPECT_EQ (p.core.snapHas, (std::array<int, 4> { 1, 0, 0, 0 }));
    // Recalling the snapshot must leave the bank itself exactly as it was saved.
    EXPECT_TRUE (TestVars::sameValue (saved (p)["snapBank"], doc["snapBank"]));
}
} // namespace

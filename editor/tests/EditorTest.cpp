// The editor's bridge without pages: payload reading, the listener table, the push timer's
// sends to a stand-in page, and the performance log.

#include "EditorTestSupport.h"
#include "PayloadReaders.h"
#include "PerformanceLog.h"
#include "TesselQuillonProcessor.h"

#include <clocale>
#include <locale>
#include <cmath>
#include <functional>
#include <limits>

using namespace EditorTests;

namespace
{
// Fixture for the bridge tests: a processor, a reference to its core and a recording sink that
// stands in for the pages. Members are built in declaration order, so the GUI initialiser is up
// before the processor, and core binds to a processor that already exists.
class Editor : public ::testing::Test
{
protected:
    // Declared first, so it is built before anything that needs the framework and destroyed after
    // all of it.
    juce::ScopedJuceInitialiser_GUI juce;
    TesselQuillonProcessor processor;
    SequencerCore& core = processor.core;
    // Records each event the editor sends. Tests read its sent list for payloads, and take() for a
    // space-separated summary such as "e:pattern e:transport", which also empties the record, so
    // the next take() sees only later sends.
    RecordingSink pages;

    // Only pageSink is set, so every event the editor would push to a page lands in the recording
    // sink.
    std::unique_ptr<TesselQuillonEditor> makeEditor()
    {
        PageConnection::TestHooks hooks;
        hooks.pageSink = &pages;
        return std::make_unique<TesselQuillonEditor> (processor, hooks);
    }

    // Calls timerCallback directly rather than waiting for the real timer, so a test can count
    // exact ticks. The tick counts matter: the timer forces a send every 50 ticks and writes a log
    // record every 16.
    void tick (TesselQuillonEditor& editor, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor.timerCallback();
    }
};

// Each payload is read under key "k" as int, float and text. A wrong type, a key whose case
// differs or null gives the default. Fractions truncate toward zero (1.9 to 1, -1.9 to -1). Ints
// clamp at the int limits, floats at the float limits, and non-finite numbers give the default.
TEST (PayloadReaders, ReadTheirKeyOrTheDefault)
{
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    // 1e300 overflows float, so it clamps to this value instead of becoming infinity.
    constexpr float floatMax = std::numeric_limits<float>::max();

    // One row per payload: the int, float and text each reader must return. asText is null where
    // the text form is not checked.
    struct Case
    {
        const char* payload;
        int asInt;
        float asFloat;
        const char* asText;
    };
    // Strings are read through their leading number ("12abc" gives 12, " -7" gives -7), and
    // "DORIAN", with no leading number, gives 0. Booleans read as 1 and 0.
    const Case cases[] = {
        { "null", 0, 0.0f, "" },
        { "{}", 0, 0.0f, "" },
        { "true", 0, 0.0f, "" },
        { "[1]", 0, 0.0f, "" },
        { R"({"K": 5})", 0, 0.0f, "" },                           // names match exactly
        { R"({"k": null})", 0, 0.0f, "" },
        { R"({"k": 1.9})", 1, 1.9f, "1.9" },
        { R"({"k": -1.9})", -1, -1.9f, "-1.9" },
        { R"({"k": 0.5})", 0, 0.5f, "0.5" },
        { R"({"k": true})", 1, 1.0f, "1" },      // the framework writes booleans as 1 and 0
        { R"({"k": false})", 0, 0.0f, "0" },
        { R"({"k": "12abc"})", 12, 12.0f, "12abc" },
        { R"({"k": " -7"})", -7, -7.0f, " -7" },
        { R"({"k": "99999999999999999999"})", intMax, 1.0e20f, "99999999999999999999" },
        { R"({"k": 3000000000})", intMax, 3.0e9f, "3000000000" },
        { R"({"k": -3000000000})", intMin, -3.0e9f, "-3000000000" },
        { R"({"k": 1e300})", intMax, floatMax, nullptr },
        { R"({"k": -1e300})", intMin, -floatMax, nullptr },
        { R"({"k": 1e999})", 0, 0.0f, nullptr },                  // not finite: the default
        { R"({"k": -1e999})", 0, 0.0f, nullptr },
        { R"({"k": "DORIAN"})", 0, 0.0f, "DORIAN" },
    };

    for (const auto& c : cases)
    {
        const auto payload = json (c.payload);
        EXPECT_EQ (readIntArg (payload, "k"), c.asInt) << c.payload;
        EXPECT_EQ (readFloatArg (payload, "k"), c.asFloat) << c.payload;
        // Text is skipped for the huge and infinite numbers, whose printed form is not pinned
        // down.
        if (c.asText != nullptr)
            EXPECT_EQ (readStringArg (payload, "k"), juce::String (c.asText)) << c.payload;
    }
}

// Each event, dispatched through the editor's listener table, must leave the core as its readers
// decode the payload. Examples: a missing "len" gives a sequence length of 1, 1e300 gives 32, mode
// 3000000000 gives 17, and offset -1e300 gives -16.
TEST_F (Editor, EachPageEventChangesTheCoreAsItsListenerReadsIt)
{
    // before prepares the core, expected checks it after dispatch, and countersStay also demands
    // unchanged state and pattern versions.
    struct Case
    {
        const char* event;
        const char* payload;
        std::function<void (SequencerCore&)> before;
        std::function<bool (SequencerCore&)> expected;
        bool countersStay = false;
    };
    // A no-op setup for cases that start from a default core.
    auto nothing = [] (SequencerCore&) {};

    // "Density" and "Slot" differ in case from the real keys, so those values fall back to
    // defaults: density stays 0.5 and the write goes to slot 0. A slot of 1.9 truncates to 1.
    const Case cases[] = {
        { "setSlotSpeed", "null", [] (SequencerCore& c) { c.setSlotSpeed (0, 5); }, [] (SequencerCore& c) { return c.slots[0].speedIdx == 0; } },
        { "setSeqLength", "{}", nothing, [] (SequencerCore& c) { return c.seqLength == 1 && c.stepClock == 0.0; } },
        { "setSeqLength", R"({"len": 1e300})", nothing, [] (SequencerCore& c) { return c.seqLength == 32; } },
        { "setLocked", "{}", [] (SequencerCore& c) { c.setLocked (true); }, [] (SequencerCore& c) { return ! c.locked; } },
        { "setLocked", R"({"locked": true})", nothing, [] (SequencerCore& c) { return c.locked; } },
        { "setLocked", R"({"locked": 0.5})", [] (SequencerCore& c) { c.setLocked (true); }, [] (SequencerCore& c) { return ! c.locked; } },
        { "setSlotParam", R"({"slot": 1, "key": "Density", "value": 0.9})", nothing, [] (SequencerCore& c) { return c.slots[1].density == 0.5f; } },
        { "setSlotParam", R"({"slot": 1.9, "key": "density", "value": 0.9})", nothing, [] (SequencerCore& c) { return c.slots[1].density == 0.9f; } },
        { "setSlotParam", R"({"Slot": 1, "key": "density", "value": 0.9})", nothing, [] (SequencerCore& c) { return c.slots[0].density == 0.9f && c.slots[1].density == 0.5f; } },
        { "setManualOverride", R"({"slot": 2, "step": 3, "value": 0.5})", [] (SequencerCore& c) { c.setManualOverride (2, 3, true); }, [] (SequencerCore& c) { return c.manualOverrides[2][3] == 0; } },
        { "setRest", R"({"slot": 3, "step": 7, "value": true})", nothing, [] (SequencerCore& c) { return c.restSteps[3][7] == 1; } },
        { "setRest", R"({"slot": -1, "step": 0, "value": 1})", nothing, [] (SequencerCore& c) { return c.restSteps == IntStepTable {}; } },
        { "setSlotMode", R"({"slot": 2})", [] (SequencerCore& c) { c.setSlotMode (2, "GRIDS"); }, [] (SequencerCore& c) { return c.slots[2].mode == 1; } },
        { "setSlotChord", R"({"slot": 1, "deg": "IV", "inv": "+1"})", nothing, [] (SequencerCore& c) { return c.slots[1].deg == "IV" && c.slots[1].inv == "+1"; } },
        { "setScale", R"({"name": "DORIAN"})", nothing, [] (SequencerCore& c) { return c.scale == "DORIAN"; } },
        { "setKey", R"({"note": "F#"})", nothing, [] (SequencerCore& c) { return c.key == "F#"; } },
        { "setDivMult", R"({"idx": 4.7})", nothing, [] (SequencerCore& c) { return c.divMult == 4; } },
        { "setMidiOut", R"({"mode": 3000000000})", nothing, [] (SequencerCore& c) { return c.midiOutMode == 17; } },
        { "setStepMask", R"({"pulses": 3, "length": 8, "rotate": 1})", nothing, [] (SequencerCore& c) { return c.maskPulses == 3 && c.maskLength == 8 && c.maskRotate == 1; } },
        { "setSeqOffset", R"({"offset": -1e300})", nothing, [] (SequencerCore& c) { return c.seqOffset == -16; } },
        { "setSeqOffset", R"({"offset": 1e999})", [] (SequencerCore& c) { c.setSeqOffset (5); }, [] (SequencerCore& c) { return c.seqOffset == 0; } },
        { "setDetPitch", R"({"slot": 0, "step": 1, "value": 0.25})", nothing, [] (SequencerCore& c) { return c.detPitch[0][1] == 0.25f; } },
        { "setDetGate", R"({"slot": 0, "step": 2, "value": 0.75})", nothing, [] (SequencerCore& c) { return c.detGate[0][2] == 0.75f; } },
        { "setGlobalNoteLen", R"({"len": 70})", nothing, [] (SequencerCore& c) { return c.globalNoteLen == 70; } },
        { "setSqzHi", R"({"value": 1e300})", nothing, [] (SequencerCore& c) { return c.pitchSqzHi == 1.0f; } },
        { "setSqzLo", R"({"value": 0.25})", nothing, [] (SequencerCore& c) { return c.pitchSqzLo == 0.25f; } },
        { "setStepHold", R"({"slot": 1, "step": 2, "count": 3, "muted": 1})", nothing, [] (SequencerCore& c) { return c.holdCount[1][2] == 3 && c.holdMuted[1][2] == 1; } },
        { "setStepRatchet", R"({"slot": 1, "step": 2, "count": 4, "shape": 0.5, "decay": 0.25})", nothing, [] (SequencerCore& c) { return c.ratchetCount[1][2] == 4 && c.ratchetShape[1][2] == 0.5f && c.ratchetDecay[1][2] == 0.25f; } },
        { "setLinkedMode", R"({"enabled": "1"})", nothing, [] (SequencerCore& c) { return c.linkedMode; } },
        { "setPairOp", R"({"pair": 2, "op": 3})", nothing, [] (SequencerCore& c) { return c.pairOps[2] == 3; } },
        { "setSlotRange", R"({"slot": 3, "start": 2, "end": 5})", nothing, [] (SequencerCore& c) { return c.slotStart[3] == 2 && c.slotEnd[3] == 5; } },
        { "snapStore", R"({"idx": 2})", nothing, [] (SequencerCore& c) { return c.snapHas[2] == 1; } },
        { "snapRecall", R"({"idx": -1})", [] (SequencerCore& c) { c.snapStore (0); }, [] (SequencerCore& c) { return c.snapActive == std::array<int, 4> {}; }, true },
        { "snapClear", R"({"idx": 1})", [] (SequencerCore& c) { c.snapStore (1); }, [] (SequencerCore& c) { return c.snapHas[1] == 0; } },
        { "setSnapVelMask", R"({"idx": 1, "pulses": 2, "length": 6, "rotate": 1})", nothing, [] (SequencerCore& c) { return c.snapVelPulses[1] == 2 && c.snapVelLength[1] == 6 && c.snapVelRotate[1] == 1; } },
        { "setSnapVelAmount", R"({"idx": 3, "amount": 0.5})", nothing, [] (SequencerCore& c) { return c.snapVelAmount[3] == 0.5f; } },
        { "setSnapRepeats", R"({"idx": 0, "repeats": 6})", nothing, [] (SequencerCore& c) { return c.snapRepeats[0] == 6; } },
        { "setSnapOffset", R"({"idx": 0, "offset": 2})", nothing, [] (SequencerCore& c) { return c.snapOffset[0] == 2; } },
        { "snapSwap", R"({"a": 0, "b": 3})", [] (SequencerCore& c) { c.snapStore (0); }, [] (SequencerCore& c) { return c.snapHas[0] == 0 && c.snapHas[3] == 1; } },
        { "setSnapAutoplay", R"({"enabled": 1})", nothing, [] (SequencerCore& c) { return c.snapAutoplay; } },
        { "setUiBlob", R"({"json": "{\"cells\":[1]}"})", nothing, [] (SequencerCore& c) { return c.uiBlob == "{\"cells\":[1]}"; } },
        { "setGlobalOverride", R"({"which": "key", "on": 2})", nothing, [] (SequencerCore& c) { return c.globalOverrides[1]; } },
    };

    // Each case runs on a new processor, so no case sees another's changes.
    for (const auto& c : cases)
    {
        TesselQuillonProcessor p;
        c.before (p.core);
        // The sink is given but no page provider, so no page is loaded.
        auto editor = std::make_unique<TesselQuillonEditor> (p, PageConnection::TestHooks { &pages, {} });
        const auto table = PageEventListeners::forEditor (p, *editor);
        // Read before dispatch, so that countersStay can compare the versions afterwards;
        // snapRecall with idx -1 must move neither.
        const int stateVersion = p.core.stateVersion, patternVersion = p.core.patternVersion;
        // dispatch is true only when the table has a listener under that exact name.
        ASSERT_TRUE (dispatch (table, c.event, json (c.payload))) << c.event;
        EXPECT_TRUE (c.expected (p.core)) << c.event << " " << c.payload;
        if (c.countersStay)
            EXPECT_TRUE (p.core.stateVersion == stateVersion && p.core.patternVersion == patternVersion) << c.event;
    }
}

// The table holds 38 entries, and a few are checked by position so that a reordering or a lost
// registration shows.
TEST_F (Editor, RegistersTheEditorsEventsInOrder)
{
    auto editor = makeEditor();
    const auto table = PageEventListeners::forEditor (processor, *editor);
    ASSERT_EQ (table.size(), 38u);
    // Each pair is an index written as text, read with atoi, and the name expected there.
    const char* expectedAt[][2] = { { "0", "setSlotParam" }, { "8", "setMidiOut" }, { "9", "requestFullState" },
                                    { "10", "setManualOverride" }, { "35", "setGlobalOverride" },
                                    { "36", "popOutSnapshot" }, { "37", "closeSnapshot" } };
    for (auto& e : expectedAt)
        EXPECT_EQ (table[(size_t) std::atoi (e[0])].first.toString(), e[1]);

    // An event no window registers changes nothing.
    const auto before = core.buildState();
    // Names match exactly, so "SetSeqLength" finds no listener and the length keeps its default of
    // 32.
    EXPECT_FALSE (dispatch (table, "SetSeqLength", json (R"({"len": 3})")));
    // closeSnapshot is registered, so dispatch succeeds. With no pop-out open, the pump that
    // follows shows that no window appears and no "snapshotWindowClosed" is sent.
    EXPECT_TRUE (dispatch (table, "closeSnapshot", json ("{}")));   // no pop-out: nothing to close
    pumpFor (20);
    EXPECT_EQ (editor->getSnapshotWindow(), nullptr);
    EXPECT_EQ (core.seqLength, 32);
    EXPECT_EQ (pages.take().find ("snapshotWindowClosed"), std::string::npos);
}

//==============================================================================
TEST_F (Editor, TimerSendsWhatMovedAndForcesTransportAndPlayheadEveryFiftyTicks)
{
    // The timer sends each stream only when it differs from what was last sent, and forces
    // transport and playhead every 50 ticks counted from the first tick.
    auto editor = makeEditor();

    // First tick: the state version is still 0, so no "fullState".
    tick (*editor);
    // Nothing has been sent yet, so pattern, transport and playhead all go out. fullState does
    // not, because the state version is 0.
    EXPECT_EQ (pages.take(), "e:pattern e:transport e:playhead");
    // Ticks 2 to 19 find nothing changed.
    tick (*editor, 18);
    EXPECT_EQ (pages.take(), "");

    // A tempo change on tick 20 sends "transport" then, and the forced send still falls on tick 50.
    core.bpm = 97.5;
    // This is tick 20: only transport changed, and its payload carries the new tempo.
    tick (*editor);
    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ ((double) pages.sent[0].payload["bpm"], 97.5);
    EXPECT_EQ (pages.take(), "e:transport");
    // Ticks 21 to 49 are quiet, and tick 50 forces both sends. Another 49 quiet ticks lead to the
    // forced send on tick 100, so the change on tick 20 did not shift the cycle.
    tick (*editor, 29);
    EXPECT_EQ (pages.take(), "");
    tick (*editor);
    EXPECT_EQ (pages.take(), "e:transport e:playhead");
    tick (*editor, 49);
    EXPECT_EQ (pages.take(), "");
    tick (*editor);
    EXPECT_EQ (pages.take(), "e:transport e:playhead");

    // State version 0 to 1: one "fullState" (the document), and the pattern moves too.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // Saving and restoring the state raises the state version, so the next tick sends the state
    // document, and the pattern moves with it.
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    tick (*editor);
    ASSERT_FALSE (pages.sent.empty());
    // The document's "v" reads 2, and the pattern that follows it has 32 entries.
    EXPECT_EQ ((int) pages.sent[0].payload["v"], 2);
    EXPECT_EQ (pages.sent[1].payload.size(), 32);
    EXPECT_EQ (pages.take(), "e:fullState e:pattern");

    // A playhead that moves every tick is sent every tick.
    for (int i = 0; i < 3; ++i)
    {
        // The step differs on each tick, so the playhead is sent each time, with nothing else.
        core.playheadStep = i;
        tick (*editor);
        EXPECT_EQ (pages.take(), "e:playhead");
    }
    // The lambda moves the step to 7, ticks, and returns the step in the last payload sent.
    EXPECT_EQ ((int) [&] { core.playheadStep = 7; tick (*editor); return pages.sent.back().payload["step"]; }(), 7);
    pages.take();

    // A NaN tempo never equals the last one: sent on every tick.
    core.bpm = std::numeric_limits<double>::quiet_NaN();
    tick (*editor, 2);
    EXPECT_EQ (pages.take(), "e:transport e:transport");
}

TEST_F (Editor, AHiddenPageMissesChangesUntilTheyMoveAgain)
{
    // The first tick sends everything, and take() clears the sink so the steps below see only
    // their own sends.
    auto editor = makeEditor();
    tick (*editor);
    pages.take();

    // While the web view is hidden, the timer sends nothing, even though the pattern changed.
    editor->getWebView().setVisible (false);
    core.setSlotParam (0, "density", 0.9f);
    tick (*editor);
    EXPECT_EQ (pages.take(), "");

    editor->getWebView().setVisible (true);
    tick (*editor);
    // Showing the view again does not resend the missed change; only a later change goes out.
    EXPECT_EQ (pages.take(), "");   // not repeated
    core.setSlotParam (0, "density", 0.1f);
    tick (*editor);
    EXPECT_EQ (pages.take(), "e:pattern");

    // A request from a hidden page gets nothing.
    editor->getWebView().setVisible (false);
    // A full-state request from a hidden view is answered with nothing.
    editor->answerFullStateRequest();
    EXPECT_EQ (pages.take(), "");
}

TEST_F (Editor, AFullStateRequestGetsTheStateThePatternAndTheTransport)
{
    auto editor = makeEditor();
    core.bpm = 133.0;
    core.playheadCluster = 2;
    // The answer sends four events in order: state, pattern, transport and playhead.
    editor->answerFullStateRequest();
    ASSERT_EQ (pages.sent.size(), 4u);
    EXPECT_EQ ((int) pages.sent[0].payload["v"], 2);
    EXPECT_EQ (pages.sent[1].payload.size(), 32);
    EXPECT_EQ ((double) pages.sent[2].payload["bpm"], 133.0);
    EXPECT_EQ ((int) pages.sent[3].payload["cluster"], 2);
    EXPECT_EQ (pages.take(), "e:fullState e:pattern e:transport e:playhead");

    // The timer's own record is untouched: its first tick still sends all it would.
    tick (*editor);
    EXPECT_EQ (pages.take(), "e:pattern e:transport e:playhead");
}

//==============================================================================
TEST (PerformanceLog, RecordsReadTheSameUnderEveryLocale)
{
    // tm_mon counts from zero, so 5 is the sixth month. The record begins with day, month name,
    // year, an unpadded hour, padded minutes and seconds, then two spaces.
    std::tm t {};
    t.tm_mday = 5;
    t.tm_mon = 5;
    t.tm_year = 2026 - 1900;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;

    // Counters hold processing and engine nanoseconds, blocks and samples. The first row: 2250000
    // ns over 90 blocks is 25.0 us each. The 46080 samples at 48 kHz last 960 ms, so 2.25 ms is
    // 0.2 percent, and 1.5 of 2.25 ms is an engine share of 66.7. Zero engine time and zero
    // samples print 0.0. With a zero rate, the 44100 samples still give 4.4 percent.
    struct Case
    {
        PerformanceLog::Counters counters;
        double sampleRate;
        const char* line;
    };
    const Case cases[] = {
        // 90 blocks of 512 samples at 48 kHz, 2.25 ms processing of which 1.5 ms rendering.
        { { 2250000, 1500000, 90, 90 * 512 }, 48000.0, "PERF blocks=90 avgBlock=25.0us total%=0.2 engine=1.50ms engine%=66.7" },
        { { 1000000000, 1000000000, 10, 44100 }, 44100.0, "PERF blocks=10 avgBlock=100000.0us total%=100.0 engine=1000.00ms engine%=100.0" },
        { { 5000, 0, 3, 0 }, 48000.0, "PERF blocks=3 avgBlock=1.7us total%=0.0 engine=0.00ms engine%=0.0" },
        { { 44100000, 0, 1, 44100 }, 0.0, "PERF blocks=1 avgBlock=44100.0us total%=4.4 engine=0.00ms engine%=0.0" },
    };

    // A locale that writes "25,0" for streams, and the C locales of two such languages where
    // the system has them.
    struct CommaDecimals : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // Streams now write a comma as the decimal point. global returns the previous locale, which is
    // restored at the end.
    const auto savedLocale = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals()));

    // setlocale fails and leaves the current locale when the system lacks one, so each row must
    // read the same in every locale the system has.
    for (const char* locale : { "C", "de_DE.UTF-8", "fr_FR.UTF-8" })
    {
        std::setlocale (LC_ALL, locale);
        for (const auto& c : cases)
            EXPECT_EQ (PerformanceLog::formatRecord (t, PerformanceLog::formatReport (c.counters, c.sampleRate)),
                       std::string ("5 Jun 2026 9:05:07  ") + c.line + "\r\n") << locale;
    }
    // Both the C locale and the stream locale are put back so later tests format numbers as
    // before.
    std::setlocale (LC_ALL, "C");
    std::locale::global (savedLocale);
}

// Points HOME at a temporary folder for each test, so the log file lands under it and is removed
// afterwards.
class PerformanceLogFile : public Editor
{
protected:
    juce::TemporaryFile home { "home" };
    // Read when the fixture is built, before SetUp replaces HOME, so TearDown can restore it.
    juce::String savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});

    void SetUp() override
    {
        // The temporary file's path is used as a folder and created here, so the log's parent
        // folders can be made under it.
        home.getFile().createDirectory();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.getFile().deleteRecursively();
    }
    juce::File logFile() const { return home.getFile().getChildFile (".config/CORVANE/perf.log"); }
    // Prepares the processor at 48 kHz with 512-sample blocks, then processes the given number of
    // blocks with empty MIDI, which raises the counters the log reports.
    void play (int blocks)
    {
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> audio (2, 512);
        for (int i = 0; i < blocks; ++i)
        {
            juce::MidiBuffer midi;
            processor.processBlock (audio, midi);
        }
    }
};

TEST_F (PerformanceLogFile, EverySixteenthTickAppendsOneRecordWhenBlocksWereProcessed)
{
    auto editor = makeEditor();
    play (4);
    // Fifteen ticks write nothing, because the log is written only on every sixteenth tick.
    tick (*editor, 15);
    EXPECT_FALSE (logFile().exists());
    tick (*editor);
    const auto lines = juce::StringArray::fromLines (logFile().loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("  PERF blocks=4 avgBlock=")) << lines[0];
    EXPECT_TRUE (logFile().loadFileAsString().endsWith ("\r\n"));
    // Writing the record resets the block counter to zero.
    EXPECT_EQ (processor.blockCount.load(), 0);

    // Counters taken with nothing processed: reset, and no record.
    processor.totalNs = 5;
    // Sixteen ticks reach the next report.
    tick (*editor, 16);
    EXPECT_EQ (processor.totalNs.load(), 0);
    EXPECT_EQ (juce::StringArray::fromLines (logFile().loadFileAsString().trimEnd()).size(), 1);

    // Blocks processed again lead to a second line on the next sixteenth tick.
    play (2);
    tick (*editor, 16);
    EXPECT_EQ (juce::StringArray::fromLines (logFile().loadFileAsString().trimEnd()).size(), 2);
}

TEST_F (PerformanceLogFile, NoHomeFolderMeansNoRecord)
{
    // An empty HOME and the root folder both count as no home folder. The report still takes and
    // resets the counters, but writes no file.
    for (const char* emptyHome : { "", "/" })
    {
        setenv ("HOME", emptyHome, 1);
        EXPECT_FALSE (PerformanceLog::folder().has_value()) << emptyHome;
        play (2);
        PerformanceLog::report (processor);
        EXPECT_EQ (processor.blockCount.load(), 0);
    }
    EXPECT_FALSE (juce::File ("/.config/CORVANE/perf.log").exists());
}
} // namespace

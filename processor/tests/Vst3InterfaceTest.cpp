// The built VST3 bundle seen the way a VST3 host or the format's validator sees it: loaded
// with dlopen and driven only through the SDK's interfaces (factory, component, controller,
// state streams), without the framework's hosting layer in between.

#include <juce_audio_processors/juce_audio_processors.h>

// Defined only around this include, so that juce_VST3Headers.h supplies the SDK interface
// declarations alone; it is undefined straight after so that no later include sees it.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include "VarCompare.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifndef TESSEL_VST3_BUNDLE
 #error "TESSEL_VST3_BUNDLE must name the built .vst3 bundle"
#endif

using namespace Steinberg;

namespace
{
using Bytes = std::vector<char>;

// The characters only, with no terminating zero.
Bytes bytesOf (const std::string& s) { return Bytes (s.begin(), s.end()); }

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// A little-endian 64-bit word, as the framework writes the size of its private trailer.
Bytes word (uint64 v)
{
    // Least significant byte first: word (31) gives 1F followed by seven zero bytes.
    Bytes b (8);
    for (int i = 0; i < 8; ++i)
        b[(size_t) i] = (char) ((v >> (8 * i)) & 0xff);
    return b;
}

// The name without a terminating zero, as it ends a trailer.
const Bytes trailerName = bytesOf ("JUCEPrivateData");

// A plug-in state splits into our setting text and, after a zero byte, the framework's trailer.
struct SavedState
{
    juce::var setting;
    Bytes trailer;
};

SavedState split (const Bytes& state)
{
    // Everything before the first zero byte is parsed as the setting. The trailer starts at that
    // zero byte and keeps it. With no zero byte, the whole state is setting and the trailer is
    // empty. Text that is not JSON leaves the setting void.
    const auto end = std::find (state.begin(), state.end(), '\0');
    return { juce::JSON::parse (juce::String::fromUTF8 (state.data(), (int) (end - state.begin()))),
             Bytes (end, state.end()) };
}

//======================================================================================
// The bundle's shared library, loaded once per test program. It is never unloaded: the
// framework inside it keeps a message thread until the process ends.
struct Bundle
{
    IPluginFactory* factory = nullptr;
    TUID componentClass {};
    bool loaded = false;

    // A function-local static, built on first use and kept until the process exits.
    static Bundle& get()
    {
        static Bundle bundle;
        return bundle;
    }

private:
    Bundle()
    {
        // Exactly one shared library, searched recursively under Contents, is required. Otherwise
        // loaded stays false and every test fails in SetUp.
        const auto libraries = juce::File (TESSEL_VST3_BUNDLE).getChildFile ("Contents")
                                   .findChildFiles (juce::File::findFiles, true, "*.so");
        if (libraries.size() != 1)
            return;

        // RTLD_NOW resolves every symbol at load time, so a missing one fails here. RTLD_LOCAL
        // keeps the library's symbols out of the global scope, where they could clash with the
        // framework that is linked into this test program.
        void* handle = dlopen (libraries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using EntryFn = bool (*) (void*);
        using FactoryFn = IPluginFactory* (PLUGIN_API*) ();
        // The module entry function must succeed before the factory is requested.
        auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
            return;

        factory = getFactory();
        if (factory == nullptr)
            return;

        // The last class in the audio effect category wins. loaded becomes true only if such a
        // class exists.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (componentClass, info.cid, sizeof (TUID));
                loaded = true;
            }
        }
    }
};

// One plug-in instance as a host makes it: the component, its controller, both initialised
// and connected to each other.
struct Instance
{
    // IPtr releases its reference on destruction. owned() adopts the reference that createInstance
    // returns, without adding another.
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;

    Instance()
    {
        auto* factory = Bundle::get().factory;

        Vst::IComponent* c = nullptr;
        if (factory->createInstance (Bundle::get().componentClass, Vst::IComponent::iid, (void**) &c) != kResultOk || c == nullptr)
            return;
        component = owned (c);
        // Initialised with no host context, and the result is not checked.
        component->initialize (nullptr);

        // A failure from here on leaves controller empty, so isValid reports false and SetUp
        // fails.
        TUID controllerClass;
        Vst::IEditController* e = nullptr;
        if (component->getControllerClassId (controllerClass) != kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &e) != kResultOk || e == nullptr)
            return;
        controller = owned (e);
        controller->initialize (nullptr);

        // Each side is queried for the connection interface and connected in both directions, as a
        // host does, so component and controller can exchange messages.
        FUnknownPtr<Vst::IConnectionPoint> a (component), b (controller);
        if (a && b)
        {
            a->connect (b);
            b->connect (a);
        }
    }

    // Teardown reverses setup: disconnect both sides, terminate the controller, then the
    // component; the IPtrs release afterwards.
    ~Instance()
    {
        FUnknownPtr<Vst::IConnectionPoint> a (component), b (controller);
        if (a && b)
        {
            a->disconnect (b);
            b->disconnect (a);
        }
        if (controller)
            controller->terminate();
        if (component)
            component->terminate();
    }

    bool isValid() const { return component && controller; }

    // The bytes go into a memory stream that is rewound, so the component reads from the start. An
    // empty state gives an empty stream. The component's own result is returned.
    tresult setState (const Bytes& state)
    {
        auto stream = owned (new MemoryStream());
        int32 written = 0;
        if (! state.empty())
            stream->write (const_cast<char*> (state.data()), (int32) state.size(), &written);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        return component->setState (stream);
    }

    // Returns empty bytes when the component fails to save.
    Bytes getState()
    {
        auto stream = owned (new MemoryStream());
        if (component->getState (stream) != kResultOk)
            return {};
        return Bytes (stream->getData(), stream->getData() + stream->getSize());
    }
};

// Two settings that differ in what a saved state shows.
const std::string firstSetting = R"({"v":2,"midiOutMode":2,"divMult":3,"seqLength":8,"globalNoteLen":50})";
// midiOutMode is 2 here and 9 in the other, which is how the tests tell which setting is loaded.
const std::string secondSetting = R"({"v":2,"midiOutMode":9,"divMult":5,"seqLength":13,"globalNoteLen":20})";

class Vst3Bundle : public ::testing::Test
{
protected:
    // An ASSERT failure in SetUp ends the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE (Bundle::get().loaded) << "could not load " << TESSEL_VST3_BUNDLE;
        plugin = std::make_unique<Instance>();
        ASSERT_TRUE (plugin->isValid());
    }

    // A state exactly as the framework writes it for the given setting text.
    static Bytes savedStateOf (const std::string& settingText)
    {
        // Uses a separate instance, so the instance under test is left untouched. The load result
        // is not checked.
        Instance other;
        other.setState (bytesOf (settingText));
        return other.getState();
    }

    std::unique_ptr<Instance> plugin;
};

//======================================================================================
TEST_F (Vst3Bundle, ShowsHostsOnlyTheBypassParameter)
{
    // At most one parameter, and it must carry the bypass flag. Having none also passes.
    const auto count = plugin->controller->getParameterCount();
    ASSERT_LE (count, 1);
    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (plugin->controller->getParameterInfo (i, info), kResultOk);
        EXPECT_NE (info.flags & Vst::ParameterInfo::kIsBypass, 0);
    }

    // No controller is mapped to a parameter, not even numbers past the controller table.
    FUnknownPtr<Vst::IMidiMapping> mapping (plugin->controller);
    if (mapping)
    {
        // All 16 channels, and controller numbers up to 255, past the 128 MIDI controllers.
        for (int16 channel = 0; channel < 16; ++channel)
            for (Vst::CtrlNumber cc = 0; cc < 256; ++cc)
            {
                Vst::ParamID id = 0;
                EXPECT_NE (mapping->getMidiControllerAssignment (0, channel, cc, id), kResultTrue) << channel << " " << cc;
            }
    }
}

TEST_F (Vst3Bundle, NamesEveryProgram)
{
    FUnknownPtr<Vst::IUnitInfo> units (plugin->controller);
    ASSERT_TRUE (units);
    ASSERT_GE (units->getProgramListCount(), 1);

    for (int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Vst::ProgramListInfo info {};
        ASSERT_EQ (units->getProgramListInfo (list, info), kResultOk);
        ASSERT_GE (info.programCount, 1);
        for (int32 program = 0; program < info.programCount; ++program)
        {
            Vst::String128 name {};
            ASSERT_EQ (units->getProgramName (info.id, program, name), kResultOk);
            // String128 holds zero-terminated UTF-16.
            const auto text = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
            EXPECT_TRUE (text.isNotEmpty()) << "list " << list << " program " << program;
            if (list == 0 && program == 0)
                EXPECT_EQ (text, "Default");
        }
    }
}

TEST_F (Vst3Bundle, HasOneStereoOutputAndMidiInAndOut)
{
    auto& c = *plugin->component;
    // No audio input, one stereo main output, and one event bus each way for MIDI.
    EXPECT_EQ (c.getBusCount (Vst::kAudio, Vst::kInput), 0);
    ASSERT_EQ (c.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (c.getBusCount (Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ (c.getBusCount (Vst::kEvent, Vst::kOutput), 1);

    Vst::BusInfo output {};
    ASSERT_EQ (c.getBusInfo (Vst::kAudio, Vst::kOutput, 0, output), kResultOk);
    EXPECT_EQ (output.channelCount, 2);
    EXPECT_EQ (output.busType, Vst::kMain);

    FUnknownPtr<Vst::IAudioProcessor> processor (plugin->component);
    ASSERT_TRUE (processor);
    Vst::SpeakerArrangement arrangement = 0;
    ASSERT_EQ (processor->getBusArrangement (Vst::kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
}

TEST_F (Vst3Bundle, SavedStateRoundTrips)
{
    const auto untouched = split (plugin->getState());
    // Setting text with no trailer is accepted on its own.
    ASSERT_EQ (plugin->setState (bytesOf (secondSetting)), kResultTrue);
    const auto saved = plugin->getState();
    const auto first = split (saved);
    ASSERT_TRUE (first.setting.isObject());
    EXPECT_EQ ((int) first.setting["midiOutMode"], 9);
    EXPECT_FALSE (TestVars::sameValue (first.setting, untouched.setting));

    // A fresh instance loads the full saved bytes, trailer included. Setting and trailer must both
    // come back unchanged.
    Instance restored;
    ASSERT_EQ (restored.setState (saved), kResultTrue);
    const auto second = split (restored.getState());
    EXPECT_TRUE (TestVars::sameValue (second.setting, first.setting));
    EXPECT_EQ (second.trailer, first.trailer);
}

// A damaged or hostile project reaches the framework's wrapper before our reader: a trailer
// whose size field does not fit must neither crash the host nor change the setting; valid
// states the framework wrote still load.
TEST_F (Vst3Bundle, DamagedTrailersNeitherCrashNorChangeTheSetting)
{
    // Both reference states pass through another instance, so their trailers are exactly what the
    // framework writes.
    const auto firstState = savedStateOf (firstSetting);
    const auto secondState = savedStateOf (secondSetting);
    const auto second = split (secondState).setting;
    ASSERT_EQ ((int) second["midiOutMode"], 9);

    const auto zero = word (0);
    const auto document = bytesOf (secondSetting);
    // A tree named "X" whose property count, or child count, is the compressed int 0x7fffffff.
    const Bytes propertyBomb { 'X', 0, 4, '\xff', '\xff', '\xff', 0x7f };
    const Bytes childBomb { 'X', 0, 0, 4, '\xff', '\xff', '\xff', 0x7f };
    // loadsSecond says whether the setting must become secondSetting or stay at firstSetting.
    struct Case { const char* what; Bytes state; bool loadsSecond; };
    // The first eight states start with a zero byte, so their setting text is empty and the
    // setting must stay unchanged. The first is 8 + 15 = 23 bytes, and in "size exactly the state"
    // 8 + 8 + 15 = 31. The last four lead with secondSetting.
    const std::vector<Case> cases {
        { "23 bytes: size 0x7fff0000 and the name", word (0x7fff0000) + trailerName, false },
        { "size larger than the state", zero + word (1000) + trailerName, false },
        { "size of all ones", zero + word (~(uint64) 0) + trailerName, false },
        { "size exactly the state", zero + word (31) + trailerName, false },
        { "size reaching into the leading zero word", zero + bytesOf ("ab") + word (3) + trailerName, false },
        { "only a size of 0 and the name", word (0) + trailerName, false },
        { "private data claiming 2^31 properties", zero + propertyBomb + word (propertyBomb.size()) + trailerName, false },
        { "private data claiming 2^31 children", zero + childBomb + word (childBomb.size()) + trailerName, false },
        { "a setting behind which the private data is hostile", document + zero + childBomb + word (childBomb.size()) + trailerName, true },
        { "a setting behind which the size is too large", document + zero + word (0x7fffffff) + trailerName, true },
        { "a setting with an empty trailer", document + zero + word (0) + trailerName, true },
        { "a setting as the framework saves it", secondState, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from firstState, checked through midiOutMode 2, so a case that keeps
        // the setting can be told apart from one that loads secondSetting.
        ASSERT_EQ (plugin->setState (firstState), kResultTrue);
        const auto before = split (plugin->getState()).setting;
        ASSERT_EQ ((int) before["midiOutMode"], 2);

        const auto started = std::chrono::steady_clock::now();
        // The result is ignored. Only the time taken, under two seconds, and the resulting setting
        // are checked.
        plugin->setState (c.state);
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));

        const auto after = split (plugin->getState()).setting;
        EXPECT_TRUE (TestVars::sameValue (after, c.loadsSecond ? second : before));
    }
}
} // namespace

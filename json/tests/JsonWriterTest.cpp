#include "json/JsonReader.h"
#include "json/JsonWriter.h"
#include "processor/tests/VarCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> props)
{
    auto* o = new juce::DynamicObject();
    for (auto& p : props)
        o->setProperty (p.first, p.second);
    return juce::var (o);
}

juce::var array (std::initializer_list<juce::var> items) { return juce::var (juce::Array<juce::var> (items)); }

constexpr TesselJson::ReaderLimits roomy { 1 << 20, 100, 64 };
// Each test that loops runs once per layout, since both layouts share the number and value
// formatting.
constexpr TesselJson::Layout layouts[] = { TesselJson::Layout::compact, TesselJson::Layout::indented };

// A parse failure is reported as a test failure that shows the text. The void result then fails
// whatever comparison follows.
juce::var readBack (const std::string& text)
{
    juce::var back;
    EXPECT_TRUE (TesselJson::parse (text.data(), text.size(), back, roomy)) << text;
    return back;
}

// The document covers empty arrays and objects, a 64-bit integer, negative ints, nested null and
// booleans. Its string holds every kind of escape, from control characters and DEL to a character
// outside the basic plane.
TEST (JsonWriter, LaysOutTextAsTheFrameworkDoes)
{
    const auto doc = object ({ { "v", 2 }, { "scale", "MAJOR" }, { "empty", array ({}) }, { "none", object ({}) },
                               { "flags", array ({ 0, 1, -16, (juce::int64) 5000000000LL }) },
                               { "text", juce::String::fromUTF8 ("a\"b\\\n\t\r\a\b\f\x01\x7f\xc3\xa9\xe2\x80\x94\xf0\x9f\x8e\xb5") },
                               { "nested", array ({ object ({ { "k", juce::var() } }), true, false }) } });

    // The one difference: BEL as a JSON escape instead of the framework's "\a".
    const auto framework = juce::JSON::toString (doc).replace ("\\a", "\\u0007").toStdString();
    // Equality with the framework's text, once BEL is substituted, pins the two-space indents, the
    // CR LF line ends and the spacing after colons and commas.
    EXPECT_EQ (TesselJson::toText (doc, TesselJson::Layout::indented), framework);
    EXPECT_EQ (TesselJson::toText (doc, TesselJson::Layout::indented).find ("\\a"), std::string::npos);
}

TEST (JsonWriter, NumbersReadBackExactly)
{
    // Floats widened to double and values like 1.0 / 3.0 need every significant digit to
    // round-trip. 120.0 and 1e300 are whole numbers that must still be written with a decimal
    // point.
    const double values[] = { 0.0, -0.0, 1.0, -3.0, 120.0, 0.5, (double) 0.62f, (double) -0.14f, 1.0 / 3.0, 1e-7,
                              123456789.125, 1e300, -2.5e-300 };
    juce::Array<juce::var> items;
    for (double d : values)
        items.add (d);

    for (auto layout : layouts)
    {
        const auto text = TesselJson::toText (items, layout);
        const auto back = readBack (text);
        ASSERT_EQ (back.size(), (int) std::size (values));
        for (int i = 0; i < back.size(); ++i)
        {
            EXPECT_TRUE (back[i].isDouble()) << text;   // whole numbers keep a decimal point
            EXPECT_EQ ((double) back[i], values[i]);
        }
        // The framework's own reader agrees.
        const auto framework = juce::JSON::parse (juce::String (text));
        // Compares against the original values rather than this reader's results, so the two
        // readers cannot agree on a shared error.
        for (int i = 0; i < back.size(); ++i)
            EXPECT_EQ ((double) framework[i], values[i]) << i;
    }
}

TEST (JsonWriter, ValuesJsonCannotHoldBecomeNull)
{
    // NaN, both infinities, undefined, void, and a binary MemoryBlock must each produce exactly
    // "null".
    const juce::var values[] = { std::nan (""), HUGE_VAL, -HUGE_VAL, juce::var::undefined(), juce::var(),
                                 juce::var (juce::MemoryBlock ("ab", 2)) };
    for (auto layout : layouts)
        for (const auto& v : values)
            EXPECT_EQ (TesselJson::toText (v, layout), "null") << v.toString();
}

TEST (JsonWriter, CompactTextIsPlainAsciiAndReadsBackAsTheSameValue)
{
    const auto doc = object ({ { "int", 42 }, { "big", (juce::int64) 1234567890123456789LL }, { "negative", -7 },
                               { "fraction", 0.1 }, { "tiny", 1.0e-300 }, { "bool", true },
                               { "text", juce::String::fromUTF8 ("quote\" back\\slash \x01\x07 tab\t line\n \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9") },
                               { "array", array ({ 1, "two", juce::var(), array ({}), object ({}) }) },
                               { "key with \"quotes\"", "v" } });

    const auto text = TesselJson::toText (doc, TesselJson::Layout::compact);
    // Every byte must be in 0x20 to 0x7e. That holds only if tab, newline, the \x01 and \x07
    // control codes, and all non-ASCII characters are escaped.
    for (unsigned char c : text)
        EXPECT_TRUE (c >= 0x20 && c < 0x7f) << "byte " << (int) c << " in " << text;

    EXPECT_TRUE (TestVars::sameValue (readBack (text), doc)) << text;
    // An exact string pins the compact form: no white space, 120.0 keeping its decimal point, and
    // an empty array written as "[]".
    EXPECT_EQ (TesselJson::toText (array ({ 1, object ({ { "a", 120.0 } }), array ({}) }), TesselJson::Layout::compact),
               "[1,{\"a\":120.0},[]]");
}
} // namespace

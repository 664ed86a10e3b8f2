/*
 * Checks the state JSON writer against the framework's. Text must match byte for byte for a
 * document holding every kind of value, doubles must read back to the same value through both
 * readers, and NaN, infinities and undefined must be written as null. Two helpers build test
 * documents from initializer lists.
 */
#include "StateJsonWriter.h"
#include "StateJsonReader.h"
#include "VarCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Properties are set in list order, and the written text keeps that order, which the layout
// comparison relies on.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> props)
{
    auto* o = new juce::DynamicObject();
    for (auto& p : props)
        o->setProperty (p.first, p.second);
    return juce::var (o);
}

juce::var array (std::initializer_list<juce::var> items) { return juce::var (juce::Array<juce::var> (items)); }

TEST (StateJsonWriter, LaysOutTextAsTheFrameworkDoes)
{
    // Covers empty containers, a 64-bit int beyond 32-bit range, quotes, backslash, control
    // characters, DEL, and 2-, 3- and 4-byte UTF-8 characters.
    const auto doc = object ({ { "v", 2 }, { "scale", "MAJOR" }, { "empty", array ({}) }, { "none", object ({}) },
                               { "flags", array ({ 0, 1, -16, (juce::int64) 5000000000LL }) },
                               { "text", juce::String::fromUTF8 ("a\"b\\\n\t\r\a\b\f\x01\x7f\xc3\xa9\xe2\x80\x94\xf0\x9f\x8e\xb5") },
                               { "nested", array ({ object ({ { "k", juce::var() } }), true, false }) } });

    // The one difference: BEL as a JSON escape instead of the framework's "\a".
    const auto framework = juce::JSON::toString (doc).replace ("\\a", "\\u0007").toStdString();
    EXPECT_EQ (StateJson::toText (doc), framework);
    EXPECT_EQ (StateJson::toText (doc).find ("\\a"), std::string::npos);
}

TEST (StateJsonWriter, NumbersReadBackExactly)
{
    // Includes float-rounded values, 1/3 and magnitudes near the double limits, which need many
    // significant digits to return exactly.
    const double values[] = { 0.0, -0.0, 1.0, -3.0, 120.0, 0.5, (double) 0.62f, (double) -0.14f, 1.0 / 3.0, 1e-7,
                              123456789.125, 1e300, -2.5e-300 };
    juce::Array<juce::var> items;
    for (double d : values)
        items.add (d);

    const auto text = StateJson::toText (items);
    juce::var back;
    ASSERT_TRUE (StateJson::parse (text.data(), text.size(), back));
    ASSERT_EQ (back.size(), (int) std::size (values));
    for (int i = 0; i < back.size(); ++i)
    {
        EXPECT_TRUE (back[i].isDouble()) << text;   // whole numbers keep a decimal point
        EXPECT_EQ ((double) back[i], values[i]);
    }
    // The framework's own reader agrees.
    const auto framework = juce::JSON::parse (juce::String (text));
    for (int i = 0; i < back.size(); ++i)
        EXPECT_EQ ((double) framework[i], values[i]) << i;
}

TEST (StateJsonWriter, ValuesJsonCannotHoldBecomeNull)
{
    // NaN, both infinities, undefined and void; all five must read back as void.
    const auto text = StateJson::toText (array ({ std::nan (""), HUGE_VAL, -HUGE_VAL, juce::var::undefined(), juce::var() }));
    juce::var back;
    ASSERT_TRUE (StateJson::parse (text.data(), text.size(), back));
    ASSERT_EQ (back.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (back[i].isVoid()) << text;
}
} // namespace

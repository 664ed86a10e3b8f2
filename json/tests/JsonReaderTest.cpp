/*
 * Tests for TesselJson::parse. Well-formed text is read into vars and compared with values built
 * by hand, and malformed text must be refused. The tests also cover numbers outside the 64-bit
 * range and reading back text written by the framework. Each limit in ReaderLimits is checked on
 * its own: bytes of text, keys per object, and nesting depth. A refused parse must always leave
 * the output void, so the tests preset or check the output around each call. The helpers build
 * DynamicObject and Array vars, and parseText uses the roomy limits unless a case passes its own.
 */
#include "json/JsonReader.h"
#include "processor/tests/VarCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Wide enough for every case below that is not about the limits.
constexpr TesselJson::ReaderLimits roomy { 1 << 20, 100, 64 };

// Passes the bytes and their length, not a C string, so text with an embedded zero byte reaches
// the reader whole.
bool parseText (const std::string& text, juce::var& out, const TesselJson::ReaderLimits& limits = roomy)
{
    return TesselJson::parse (text.data(), text.size(), out, limits);
}

// The returned var takes ownership of the new object. Later properties with the same key replace
// earlier ones, which is what the duplicate-key case expects.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> props)
{
    auto* o = new juce::DynamicObject();
    for (auto& p : props)
        o->setProperty (p.first, p.second);
    return juce::var (o);
}

juce::var array (std::initializer_list<juce::var> items)
{
    return juce::var (juce::Array<juce::var> (items));
}

// Builds only arrays: depth 3 gives "[[[]]]". It is used on both sides of roomy.maxNesting (64).
std::string nested (int depth)
{
    return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']');
}

struct GoodCase
{
    const char* name;
    std::string text;
    juce::var expected;
};

TEST (JsonReader, ReadsWellFormedText)
{
    // The expected value of "deepest allowed" is a void placeholder. The loop below checks that
    // case separately.
    const GoodCase cases[] = {
        { "object", R"({"v": 2, "scale": "DORIAN", "flags": [0, 1, true, false, null]})",
          object ({ { "v", 2 }, { "scale", "DORIAN" },
                    { "flags", array ({ 0, 1, true, false, juce::var() }) } }) },
        { "numbers", "[0, -7, 1.5, -0.25, 2e3, 1E-2, 3000000000, -3000000000]",
          array ({ 0, -7, 1.5, -0.25, 2000.0, 0.01, (juce::int64) 3000000000LL, (juce::int64) -3000000000LL }) },
        { "escapes", R"(["a\"b\\c\/d\n\t\r\b\f", "\u00e9\u20ac", "\a"])",
          array ({ "a\"b\\c/d\n\t\r\b\f", juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac"), "\a" }) },
        { "raw UTF-8", "[\"\xc3\xa9\xf0\x9f\x8e\xb5\"]",
          array ({ juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x8e\xb5") }) },
        { "surrogate pair", R"(["\ud83c\udfb5"])",
          array ({ juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5") }) },
        { "lone surrogate", R"(["\ud83cx"])",
          array ({ juce::String::fromUTF8 ("\xef\xbf\xbdx") }) },
        { "whitespace and trailing text", " \r\n\t{\"a\": {}} trailing", object ({ { "a", object ({}) } }) },
        { "duplicate key keeps the last", R"({"a": 1, "a": 2})", object ({ { "a", 2 } }) },
        { "scalar", "42", 42 },
        { "deepest allowed", nested (roomy.maxNesting), juce::var() },
    };

    // Every case must parse with the roomy limits before its value is compared.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::var v;
        ASSERT_TRUE (parseText (c.text, v));

        // Only the nested-array case starts with "[[", so only that case is checked for shape
        // rather than compared against its placeholder expected value.
        if (c.text[0] == '[' && c.text[1] == '[')
            EXPECT_TRUE (v.isArray());
        else
            EXPECT_TRUE (TestVars::sameValue (v, c.expected)) << juce::JSON::toString (v);
    }
}

TEST (JsonReader, RefusesMalformedText)
{
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "blank", "  \n " },
        { "unclosed object", R"({"v": 2)" },
        { "unclosed array", "[1, 2" },
        { "trailing comma", "[1, 2,]" },
        { "missing colon", R"({"v" 2})" },
        { "unquoted key", "{v: 2}" },
        { "empty key", R"({"": 1})" },
        { "single quotes", "{'v': 2}" },
        { "bare minus", "[-" },
        { "minus alone", "-" },
        { "leading zero", "[01]" },
        { "dot without digits", "[1.]" },
        { "exponent without digits", "[1e]" },
        { "word", "[nul]" },
        { "unterminated string", R"(["abc)" },
        { "short unicode escape", R"(["\u12"])" },
        { "unknown escape", R"(["\x41"])" },
        { "escaped zero", R"(["a\u0000b"])" },
        { "raw zero in string", std::string ("[\"a\0b\"]", 7) },
        { "invalid UTF-8 lead", "[\"\xff\"]" },
        { "truncated UTF-8", "[\"\xe2\x82\"]" },
        { "overlong UTF-8", "[\"\xc0\xaf\"]" },
        { "UTF-8 surrogate", "[\"\xed\xa0\x80\"]" },
        { "too deep", nested (roomy.maxNesting + 1) },
        { "far too deep", nested (200000) },
        { "deep objects", std::string (100, '{') },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        // Preset to a non-void value so the check below proves that a refusal clears the output
        // rather than leaving it untouched.
        juce::var v = 5;
        EXPECT_FALSE (parseText (text, v));
        EXPECT_TRUE (v.isVoid());
    }
}

TEST (JsonReader, LargeNumbersStayFiniteOrBecomeInfinite)
{
    juce::var v;
    // The first literal has 30 digits, which is too many for int64, so it must arrive as a double.
    // 1e400 overflows to an infinity of the same sign, and 1e-400 underflows to zero. None of
    // these is refused.
    ASSERT_TRUE (parseText ("[123456789012345678901234567890, 1e400, -1e400, 1e-400]", v));
    EXPECT_TRUE (v[0].isDouble());
    EXPECT_DOUBLE_EQ ((double) v[0], 1.2345678901234568e29);
    EXPECT_TRUE (std::isinf ((double) v[1]) && (double) v[1] > 0);
    EXPECT_TRUE (std::isinf ((double) v[2]) && (double) v[2] < 0);
    EXPECT_EQ ((double) v[3], 0.0);
}

TEST (JsonReader, ReadsBackWhatTheFrameworkWrites)
{
    // Includes characters the writer escapes (BEL, control codes, non-basic-plane).
    const auto blob = juce::String::fromUTF8 ("x\a\x01\xf0\x9f\x8e\xb5\"\\\xc3\xa9");
    auto doc = object ({ { "v", 2 }, { "uiBlob", blob }, { "n", 0.620000004768372 },
                         { "slots", array ({ object ({ { "bufRaws", array ({ 0.1, 1.0, 0 }) } }) }) } });

    // Both of the framework's layouts: multi-line with CR LF indents, and a single line.
    for (bool oneLine : { false, true })
    {
        const auto text = juce::JSON::toString (doc, oneLine).toStdString();
        juce::var back;
        ASSERT_TRUE (parseText (text, back));
        EXPECT_TRUE (TestVars::sameValue (back, doc)) << text;
        // Also compares the string directly, so control characters and the pair encoding of the
        // non-basic-plane character survive exactly.
        EXPECT_EQ (back["uiBlob"].toString(), blob);
    }
}
// objectWithKeys (3) gives {"k0":0,"k1":0,"k2":0}. Every key is distinct, so only the key count
// matters.
std::string objectWithKeys (int count)
{
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ",\"k" : "\"k") + std::to_string (i) + "\":0";
    return text + "}";
}

TEST (JsonReader, KeepsToTheCallersLimits)
{
    // Up to 64 bytes of text, 3 keys in any one object, and 2 levels of nesting, as the cases
    // below trace: 1 + 62 + 1 = 64 bytes passes and 65 fails, and "[[1]]" passes while "[[[1]]]"
    // fails.
    const TesselJson::ReaderLimits tight { 64, 3, 2 };

    struct Case
    {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Four "a" keys are refused even though the object would hold only one key, so the limit
    // counts keys as read. Nine keys spread over three objects of three keys each are accepted, so
    // the count is per object.
    const Case cases[] = {
        { "keys at the limit", objectWithKeys (3), true },
        { "one key too many", objectWithKeys (4), false },
        { "duplicate keys count", R"({"a":1,"a":2,"a":3,"a":4})", false },
        { "keys count per object", R"({"a":{"b":1,"c":2,"d":3},"e":{"f":1,"g":2,"h":3},"i":0})", true },
        { "text at the limit", "[" + std::string (62, ' ') + "]", true },
        { "text one byte over", "[" + std::string (63, ' ') + "]", false },
        { "nesting at the limit", "[[1]]", true },
        { "nesting too deep", "[[[1]]]", false },
    };

    for (const auto& c : cases)
    {
        juce::var v;
        EXPECT_EQ (parseText (c.text, v, tight), c.accepted) << c.name;
        // Every accepted case here is an array or object, so void output and refusal must
        // coincide.
        EXPECT_EQ (v.isVoid(), ! c.accepted) << c.name;
    }
}

TEST (JsonReader, RefusesAHugeObjectQuickly)
{
    // Reading every key of this would take minutes: the framework's objects insert each
    // key with a linear search.
    const auto text = objectWithKeys (1000000);
    // The size limit is exactly the text's length and nesting is only 1, so only the 256-key limit
    // can refuse this text. The time bound shows the reader stops once the count is passed instead
    // of building the whole object.
    const TesselJson::ReaderLimits limits { text.size(), 256, 64 };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::var v;
    EXPECT_FALSE (parseText (text, v, limits));
    // Refusing takes well under a millisecond; the bound leaves room for a loaded, sanitized run.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}
} // namespace

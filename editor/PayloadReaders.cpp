/*
 * Each reader first gets the key's value through findKey(), which returns null when the payload is
 * not an object or lacks the key, and then returns its default for null. The integer reader passes
 * doubles, 64-bit integers and text through saturate() or leadingInteger() so no value overflows
 * int. The float reader clamps to float's finite range.
 */
#include "PayloadReaders.h"

#include <cmath>
#include <limits>

namespace
{
const juce::var* findKey (const juce::var& payload, const char* key)
{
    // Null for anything that is not an object, such as an array, a string or a number.
    auto* object = payload.getDynamicObject();
    if (object == nullptr)
        return nullptr;
    return object->getProperties().getVarPointer (juce::Identifier (key));
}

int saturate (double value)
{
    if (! std::isfinite (value))
        return 0;
    // Both limits convert to double exactly: 3e9 gives INT_MAX, -3e9 gives INT_MIN and -2.7 gives
    // -2.
    constexpr double lowest = (double) std::numeric_limits<int>::min();
    constexpr double highest = (double) std::numeric_limits<int>::max();
    return value <= lowest ? std::numeric_limits<int>::min()
         : value >= highest ? std::numeric_limits<int>::max()
         : (int) value;   // truncates toward zero
}

// The leading integer of a text as the framework reads it (white space, a sign, digits),
// saturating instead of overflowing.
int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    double magnitude = 0.0;
    // Reading stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; the 1e10 cap
    // keeps long digit runs finite yet above int's range, so "-99999999999" gives INT_MIN.
    for (; p.isDigit(); ++p)
        magnitude = std::min (magnitude * 10.0 + (double) (*p - '0'), 1.0e10);

    return saturate (negative ? -magnitude : magnitude);
}
} // namespace

int readIntArg (const juce::var& payload, const char* key)
{
    const auto* value = findKey (payload, key);
    if (value == nullptr)
        return 0;
    // A 64-bit integer goes through double; any value beyond double's exact range is also far
    // beyond int's, so it saturates.
    if (value->isDouble() || value->isInt64())
        return saturate ((double) *value);
    if (value->isString())
        return leadingInteger (value->toString());
    return (int) *value;   // int, bool; null, arrays and objects read as 0
}

float readFloatArg (const juce::var& payload, const char* key)
{
    const auto* value = findKey (payload, key);
    if (value == nullptr)
        return 0.0f;
    // Text and booleans convert as var converts them, and a NaN or an infinity then reads as 0.
    const auto d = (double) *value;
    if (! std::isfinite (d))
        return 0.0f;
    constexpr auto highest = (double) std::numeric_limits<float>::max();
    // For example, 1e300 gives the largest float and -1e300 the lowest.
    return (float) juce::jlimit (-highest, highest, d);
}

juce::String readStringArg (const juce::var& payload, const char* key)
{
    const auto* value = findKey (payload, key);
    // Void and undefined give the empty text rather than var's own text form for them.
    if (value == nullptr || value->isVoid() || value->isUndefined())
        return {};
    return value->toString();
}

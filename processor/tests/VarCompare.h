/*
 * Deep equality for parsed JSON values, tolerant of the differences that a write and re-read can
 * introduce. sameValue tests kinds in a fixed order: numbers, arrays, objects, strings, bools,
 * then void and undefined. Two values of different kinds are never equal, except that int, int64
 * and double all compare as doubles.
 */
#pragma once
// Deep comparison of parsed JSON values for tests: objects by their properties (order
// ignored), arrays element by element, numbers by value whatever their stored type.

#include <juce_core/juce_core.h>

#include <cmath>

namespace TestVars
{
inline bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

inline bool sameValue (const juce::var& a, const juce::var& b)
{
    // The comparison goes through double, so two int64 values above 2^53 that differ only in their
    // low bits compare equal.
    if (isNumber (a) && isNumber (b))
        return (double) a == (double) b;

    if (a.isArray() || b.isArray())
    {
        if (! (a.isArray() && b.isArray()) || a.size() != b.size())
            return false;

        for (int i = 0; i < a.size(); ++i)
            if (! sameValue (a[i], b[i]))
                return false;
        return true;
    }

    if (a.isObject() || b.isObject())
    {
        auto* oa = a.getDynamicObject();
        auto* ob = b.getDynamicObject();

        // Equal property counts, plus every name of a being found in b, means both objects hold
        // exactly the same names.
        if (oa == nullptr || ob == nullptr
            || oa->getProperties().size() != ob->getProperties().size())
            return false;

        for (const auto& p : oa->getProperties())
            if (! ob->hasProperty (p.name) || ! sameValue (p.value, ob->getProperty (p.name)))
                return false;
        return true;
    }

    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.toString() == b.toString();

    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b;

    return a.isVoid() == b.isVoid() && a.isUndefined() == b.isUndefined();
}

} // namespace TestVars

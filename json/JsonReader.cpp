/*
 * Parses JSON text into juce::var values with a recursive-descent Reader that walks a pointer over
 * a fixed byte range. readValue dispatches on the next character to the object, array, string,
 * literal or number readers, and objects and arrays call readValue again for each member. The
 * shared depth counter, raised by enter and lowered on each closing bracket, enforces the nesting
 * limit, while the key and text-length limits bound the work. Any failure returns false straight
 * up the call chain, and parse then leaves the result void.
 */
#include "json/JsonReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace TesselJson
{
namespace
{
    // p is the read position and only moves forward; end is one past the last byte that may be
    // read.
    struct Reader
    {
        const char* p;
        const char* end;
        const ReaderLimits& limits;
        // Current nesting of open arrays and objects, compared with limits.maxNesting in enter.
        int depth = 0;

        bool atEnd() const { return p >= end; }
        char peek() const  { return atEnd() ? '\0' : *p; }

        void skipWhitespace()
        {
            while (! atEnd() && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
                ++p;
        }

        // Advances p as it matches, even on a mismatch; every caller then fails, so the position
        // no longer matters.
        bool matchWord (const char* word)
        {
            for (; *word != 0; ++word, ++p)
                if (atEnd() || *p != *word)
                    return false;
            return true;
        }

        bool readValue (juce::var& out)
        {
            skipWhitespace();

            switch (peek())
            {
                case '{': return readObject (out);
                case '[': return readArray (out);
                case '"':
                {
                    juce::String s;
                    if (! readString (s))
                        return false;
                    out = s;
                    return true;
                }
                case 't': if (! matchWord ("true"))  return false; out = true;  return true;
                case 'f': if (! matchWord ("false")) return false; out = false; return true;
                case 'n': if (! matchWord ("null"))  return false; out = juce::var(); return true;
                // Numbers start with '-' or a digit; any other character, including the '\0' that
                // peek returns at the end, is refused by readNumber.
                default:  return readNumber (out);
            }
        }

        // Steps over the opening bracket and counts one more level; with maxNesting 64, the 65th
        // nested container fails.
        bool enter()
        {
            ++p;
            return ++depth <= limits.maxNesting;
        }

        bool readObject (juce::var& out)
        {
            if (! enter())
                return false;

            // out already holds the object while its members are read, so a failure part-way
            // leaves a partial object in out; parse discards it.
            auto* object = new juce::DynamicObject();
            out = juce::var (object);
            skipWhitespace();

            if (peek() == '}')
            {
                ++p;
                --depth;
                return true;
            }

            // keys counts every pair read, so repeated names count against maxObjectKeys as well.
            for (int keys = 1;; ++keys)
            {
                if (keys > limits.maxObjectKeys)
                    return false;

                skipWhitespace();
                juce::String name;

                // Names must be strings, and empty names are refused.
                if (peek() != '"' || ! readString (name) || name.isEmpty())
                    return false;

                skipWhitespace();
                if (peek() != ':')
                    return false;
                ++p;

                juce::var value;
                if (! readValue (value))
                    return false;

                object->setProperty (juce::Identifier (name), std::move (value));
                skipWhitespace();

                if (peek() == ',') { ++p; continue; }
                if (peek() == '}') { ++p; --depth; return true; }
                return false;
            }
        }

        bool readArray (juce::var& out)
        {
            if (! enter())
                return false;

            out = juce::Array<juce::var>();
            auto* items = out.getArray();
            skipWhitespace();

            if (peek() == ']')
            {
                ++p;
                --depth;
                return true;
            }

            for (;;)
            {
                juce::var value;
                if (! readValue (value))
                    return false;

                items->add (std::move (value));
                skipWhitespace();

                if (peek() == ',') { ++p; continue; }
                if (peek() == ']') { ++p; --depth; return true; }
                return false;
            }
        }

        static int hexValue (char c)
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        }

        bool readHex4 (juce::uint32& out)
        {
            // Checks that four bytes remain before reading, so p never passes end.
            if (end - p < 4)
                return false;

            out = 0;
            for (int i = 0; i < 4; ++i)
            {
                const int digit = hexValue (*p++);
                if (digit < 0)
                    return false;
                // Each digit shifts in four bits; e.g. "00e9" gives 0xe9.
                out = (out << 4) | (juce::uint32) digit;
            }
            return true;
        }

        // Encodes one code point as 1 to 4 bytes; e.g. U+00E9 gives 0xc3 (0xc0 | 0xe9 >> 6) then
        // 0xa9 (0x80 | 0x29).
        static void appendUtf8 (std::string& s, juce::uint32 c)
        {
            if (c < 0x80)
            {
                s += (char) c;
            }
            else if (c < 0x800)
            {
                s += (char) (0xc0 | (c >> 6));
                s += (char) (0x80 | (c & 0x3f));
            }
            else if (c < 0x10000)
            {
                s += (char) (0xe0 | (c >> 12));
                s += (char) (0x80 | ((c >> 6) & 0x3f));
                s += (char) (0x80 | (c & 0x3f));
            }
            else
            {
                s += (char) (0xf0 | (c >> 18));
                s += (char) (0x80 | ((c >> 12) & 0x3f));
                s += (char) (0x80 | ((c >> 6) & 0x3f));
                s += (char) (0x80 | (c & 0x3f));
            }
        }

        bool readEscape (std::string& s)
        {
            if (atEnd())
                return false;

            switch (*p++)
            {
                case '"':  s += '"';  return true;
                case '\\': s += '\\'; return true;
                case '/':  s += '/';  return true;
                // Besides the standard JSON escapes, a single quote and \a are accepted too.
                case '\'': s += '\''; return true;
                case 'a':  s += '\a'; return true;   // the framework's writer escapes BEL this way
                case 'b':  s += '\b'; return true;
                case 'f':  s += '\f'; return true;
                case 'n':  s += '\n'; return true;
                case 'r':  s += '\r'; return true;
                case 't':  s += '\t'; return true;
                case 'u':
                {
                    juce::uint32 c = 0;
                    if (! readHex4 (c) || c == 0)   // a zero would cut the string short
                        return false;

                    if (c >= 0xd800 && c < 0xdc00)
                    {
                        // The writer splits characters outside the basic plane into two escapes.
                        juce::uint32 low = 0;
                        const char* save = p;

                        // Six bytes are needed: the backslash, the 'u' and four hex digits.
                        if (end - p >= 6 && p[0] == '\\' && p[1] == 'u')
                        {
                            p += 2;
                            if (readHex4 (low) && low >= 0xdc00 && low < 0xe000)
                            {
                                appendUtf8 (s, 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00));
                                return true;
                            }
                        }

                        // A high surrogate without a valid low partner becomes U+FFFD, and the
                        // bytes after it are read again as ordinary text.
                        p = save;
                        c = 0xfffd;
                    }
                    else if (c >= 0xdc00 && c < 0xe000)
                    {
                        // A low surrogate on its own also becomes U+FFFD.
                        c = 0xfffd;
                    }

                    appendUtf8 (s, c);
                    return true;
                }
                default:
                    return false;
            }
        }

        // Copies one UTF-8 sequence, refusing overlong forms, surrogates and values past U+10FFFF.
        bool copyUtf8Sequence (std::string& s)
        {
            // lo and hi bound only the second byte: E0 needs A0-BF and F0 needs 90-BF to refuse
            // overlong forms, ED needs 80-9F to refuse surrogates, and F4 needs 80-8F to stop at
            // U+10FFFF; C0, C1, F5 and above, and continuation bytes are refused as leads.
            const auto lead = (unsigned char) *p;
            int extra = 0;
            unsigned char lo = 0x80, hi = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)      extra = 1;
            else if (lead == 0xe0)                 { extra = 2; lo = 0xa0; }
            else if (lead == 0xed)                 { extra = 2; hi = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef) extra = 2;
            else if (lead == 0xf0)                 { extra = 3; lo = 0x90; }
            else if (lead >= 0xf1 && lead <= 0xf3) extra = 3;
            else if (lead == 0xf4)                 { extra = 3; hi = 0x8f; }
            else                                   return false;

            // Fails unless the lead byte and all its continuation bytes lie before end.
            if (end - p <= extra)
                return false;

            for (int i = 1; i <= extra; ++i)
            {
                const auto b = (unsigned char) p[i];
                if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xbf))
                    return false;
            }

            s.append (p, (size_t) extra + 1);
            p += extra + 1;
            return true;
        }

        bool readString (juce::String& out)
        {
            ++p;   // opening quote
            std::string s;

            for (;;)
            {
                if (atEnd())
                    return false;

                const char c = *p;

                if (c == '"')
                {
                    ++p;
                    break;
                }

                if (c == '\0')
                    return false;

                if (c == '\\')
                {
                    ++p;
                    if (! readEscape (s))
                        return false;
                }
                else if ((unsigned char) c < 0x80)
                {
                    s += c;
                    ++p;
                }
                else if (! copyUtf8Sequence (s))
                {
                    return false;
                }
            }

            // s holds only validated UTF-8 at this point, so the conversion sees well-formed
            // input.
            out = juce::String::fromUTF8 (s.data(), (int) s.size());
            return true;
        }

        static bool isDigit (char c) { return c >= '0' && c <= '9'; }

        bool readNumber (juce::var& out)
        {
            const char* start = p;
            bool integral = true;

            if (peek() == '-')
                ++p;

            // A leading 0 ends the integer part, so in "012" only "0" is read, and the digits
            // after it are left for the caller.
            if (peek() == '0')
                ++p;
            else if (isDigit (peek()))
                while (isDigit (peek())) ++p;
            else
                return false;

            if (peek() == '.')
            {
                integral = false;
                ++p;
                if (! isDigit (peek()))
                    return false;
                while (isDigit (peek())) ++p;
            }

            bool negativeExponent = false;

            if (peek() == 'e' || peek() == 'E')
            {
                integral = false;
                ++p;
                if (peek() == '+' || peek() == '-')
                    negativeExponent = (*p++ == '-');
                if (! isDigit (peek()))
                    return false;
                while (isDigit (peek())) ++p;
            }

            const bool negative = (*start == '-');

            // Integers of at most 18 digits fit in int64 without overflow; those in int range
            // become int, e.g. "3000000000" becomes int64, and longer integers go through
            // from_chars as a double.
            if (integral && (p - start) - (negative ? 1 : 0) <= 18)
            {
                juce::int64 magnitude = 0;
                for (const char* d = start + (negative ? 1 : 0); d < p; ++d)
                    magnitude = magnitude * 10 + (*d - '0');

                const juce::int64 value = negative ? -magnitude : magnitude;

                if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                    out = (int) value;
                else
                    out = value;
                return true;
            }

            double value = 0.0;
            const auto parsed = std::from_chars (start, p, value);

            // from_chars leaves value untouched when out of range, so value is set here: 0 for a
            // negative exponent (underflow) and infinity otherwise (overflow).
            if (parsed.ec == std::errc::result_out_of_range)
                value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            else if (parsed.ec != std::errc() || parsed.ptr != p)
                return false;

            // In range, from_chars has already applied the minus sign; only the substituted
            // out-of-range value needs negating, e.g. "-1e400" gives negative infinity.
            out = (negative && parsed.ec == std::errc::result_out_of_range) ? -value : value;
            return true;
        }
    };
}

bool parse (const char* text, std::size_t numBytes, juce::var& result, const ReaderLimits& limits)
{
    // result is cleared first, so every failing return leaves it void.
    result = juce::var();

    if (text == nullptr || numBytes > limits.maxTextBytes)
        return false;

    Reader reader { text, text + numBytes, limits };
    juce::var value;

    if (! reader.readValue (value))
        return false;

    result = std::move (value);
    return true;
}
}

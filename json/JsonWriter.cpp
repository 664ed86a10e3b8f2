/*
 * Turns a juce::var into JSON text, either compact or indented by two spaces with CRLF line
 * breaks. toText picks the layout, and Writer recurses through arrays and objects, passing scalars
 * to the free helpers. Strings come out as pure ASCII: printable characters pass through and
 * everything else becomes an escape, with characters outside the basic plane split into surrogate
 * pairs that JsonReader joins again. Doubles are written so they read back as doubles, and values
 * JSON cannot hold become null.
 */
#include "json/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace TesselJson
{
namespace
{
    constexpr int indentSize = 2;
    constexpr const char* newLine = "\r\n";

    void writeSpaces (std::string& out, int n) { out.append ((size_t) n, ' '); }

    void writeEscaped (std::string& out, juce::uint32 unit)
    {
        static const char hex[] = "0123456789abcdef";
        const char text[] = { '\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15] };
        out.append (text, sizeof (text));
    }

    void writeString (std::string& out, const juce::String& s)
    {
        out += '"';
        // Walks code points until the terminating zero, which closes the quote and returns.
        for (auto p = s.getCharPointer();;)
        {
            const auto c = (juce::uint32) p.getAndAdvance();
            switch (c)
            {
                case 0:    out += '"'; return;
                case '"':  out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                default:
                    if (c >= 32 && c < 127)
                    {
                        out += (char) c;
                    }
                    else if (c >= 0x10000)
                    {
                        writeEscaped (out, 0xd800 + ((c - 0x10000) >> 10));
                        writeEscaped (out, 0xdc00 + ((c - 0x10000) & 0x3ff));
                    }
                    else
                    {
                        writeEscaped (out, c);
                    }
                    break;
            }
        }
    }

    template <typename Number>
    void writeNumber (std::string& out, Number n)
    {
        char buffer[32];
        // Without a format argument, to_chars writes plain decimal; 32 bytes hold any int64.
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), n);
        out.append (buffer, r.ptr);
    }

    void writeDouble (std::string& out, double d)
    {
        // NaN and infinities have no JSON form.
        if (! std::isfinite (d))
        {
            out += "null";
            return;
        }

        char buffer[32];
        // Shortest text that reads back as the same double, e.g. 0.1 gives "0.1" and 3.0 gives
        // "3", which the check below turns into "3.0"; 1e20 gives "1e+20" and is left alone.
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), d);
        out.append (buffer, r.ptr);

        // A whole number stays recognisably a double, as "1.0".
        if (std::find_if (buffer, r.ptr, [] (char ch) { return ch == '.' || ch == 'e'; }) == r.ptr)
            out += ".0";
    }

    // Writes one value; `level` counts the indents of the indented layout.
    struct Writer
    {
        std::string& out;
        bool indented;

        void newLineAndIndent (int level)
        {
            out += newLine;
            writeSpaces (out, level * indentSize);
        }

        void writeArray (const juce::Array<juce::var>& items, int level)
        {
            out += '[';
            if (! items.isEmpty())
            {
                for (int i = 0; i < items.size(); ++i)
                {
                    if (i > 0)
                        out += ',';
                    if (indented)
                        newLineAndIndent (level + 1);
                    write (items.getReference (i), level + 1);
                }
                if (indented)
                    newLineAndIndent (level);
            }
            out += ']';
        }

        void writeObject (juce::DynamicObject& object, int level)
        {
            out += '{';
            auto& props = object.getProperties();
            for (int i = 0; i < props.size(); ++i)
            {
                if (i > 0)
                    out += ',';
                if (indented)
                    newLineAndIndent (level + 1);
                writeString (out, props.getName (i).toString());
                // The indented layout puts a space after each colon.
                out += indented ? ": " : ":";
                write (props.getValueAt (i), level + 1);
            }
            // The framework breaks the line even in an empty object, but not in an empty array.
            if (indented)
                newLineAndIndent (level);
            out += '}';
        }

        void write (const juce::var& v, int level)
        {
            if (v.isString())                        writeString (out, v.toString());
            else if (v.isBool())                     out += (bool) v ? "true" : "false";
            else if (v.isInt())                      writeNumber (out, (int) v);
            else if (v.isInt64())                    writeNumber (out, (juce::int64) v);
            else if (v.isDouble())                   writeDouble (out, (double) v);
            else if (auto* a = v.getArray())         writeArray (*a, level);
            else if (auto* o = v.getDynamicObject()) writeObject (*o, level);
            else                                     out += "null";   // void, undefined, or nothing JSON can hold
        }
    };
}

std::string toText (const juce::var& value, Layout layout)
{
    std::string out;
    // Only containers reserve space; scalar texts are short.
    if (value.isObject() || value.isArray())
        out.reserve (4 * 1024);
    // The top value starts at level 0, so its members are indented by one level.
    Writer { out, layout == Layout::indented }.write (value, 0);
    return out;
}
}

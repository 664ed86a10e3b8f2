/*
 * Turns a juce::var tree into JSON text by recursive descent, appending everything to one
 * std::string. toText starts write at indent 0. write picks a writer by the value's type. Arrays
 * and objects call back into write for each element, each time adding indentSize to the indent. No
 * state is shared between calls except the output string.
 */
#include "StateJsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace StateJson
{
namespace
{
    // Each nesting level adds two spaces; the indent argument counts spaces, not levels.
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
        for (auto p = s.getCharPointer();;)
        {
            // getAndAdvance decodes one whole code point per call, and the loop ends only at the
            // string's terminating zero, which also writes the closing quote.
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
        // 32 bytes hold any int or int64, since the longest is 20 characters with its sign.
        char buffer[32];
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), n);
        out.append (buffer, r.ptr);
    }

    void writeDouble (std::string& out, double d)
    {
        if (! std::isfinite (d))
        {
            out += "null";
            return;
        }

        char buffer[32];
        // Without a format argument, to_chars writes the shortest text that reads back to the same
        // double.
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), d);
        out.append (buffer, r.ptr);

        // A whole number stays recognisably a double, as "1.0".
        if (std::find_if (buffer, r.ptr, [] (char ch) { return ch == '.' || ch == 'e'; }) == r.ptr)
            out += ".0";
    }

    // Declared ahead because writeArray and writeObject call back into write.
    void write (std::string& out, const juce::var& v, int indent);

    void writeArray (std::string& out, const juce::Array<juce::var>& items, int indent)
    {
        out += '[';
        // An empty array stays on one line as "[]", while an empty object still spans two lines.
        if (! items.isEmpty())
        {
            out += newLine;
            for (int i = 0; i < items.size(); ++i)
            {
                writeSpaces (out, indent + indentSize);
                write (out, items.getReference (i), indent + indentSize);
                // Every item except the last gets a comma.
                if (i < items.size() - 1)
                    out += ',';
                out += newLine;
            }
            writeSpaces (out, indent);
        }
        out += ']';
    }

    void writeObject (std::string& out, juce::DynamicObject& object, int indent)
    {
        out += '{';
        out += newLine;
        auto& props = object.getProperties();
        for (int i = 0; i < props.size(); ++i)
        {
            writeSpaces (out, indent + indentSize);
            // Keys go through the same escaping as string values.
            writeString (out, props.getName (i).toString());
            out += ": ";
            write (out, props.getValueAt (i), indent + indentSize);
            if (i < props.size() - 1)
                out += ',';
            out += newLine;
        }
        writeSpaces (out, indent);
        out += '}';
    }

    void write (std::string& out, const juce::var& v, int indent)
    {
        if (v.isString())                      writeString (out, v.toString());
        else if (v.isBool())                   out += (bool) v ? "true" : "false";
        else if (v.isInt())                    writeNumber (out, (int) v);
        else if (v.isInt64())                  writeNumber (out, (juce::int64) v);
        else if (v.isDouble())                 writeDouble (out, (double) v);
        else if (auto* a = v.getArray())       writeArray (out, *a, indent);
        else if (auto* o = v.getDynamicObject()) writeObject (out, *o, indent);
        else                                   out += "null";   // void, undefined, or nothing JSON can hold
    }
}

std::string toText (const juce::var& value)
{
    std::string out;
    // Reserving 64 KiB avoids most regrowth for typical settings; larger text still grows as
    // needed.
    out.reserve (64 * 1024);
    write (out, value, 0);
    return out;
}
}

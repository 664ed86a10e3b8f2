#include "platform/HelperProtocol.h"

#include <charconv>
#include <cmath>

namespace TesselPlatform::Protocol
{

namespace
{
    void appendEscapedUnit (std::string& out, std::uint32_t unit)
    {
        static const char* hex = "0123456789abcdef";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back (hex[(unit >> shift) & 0xf]);
    }

    void appendString (std::string& out, const juce::String& text)
    {
        out.push_back ('"');

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (std::uint32_t) p.getAndAdvance();

            switch (c)
            {
                case '"':  out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (c >= 0x20 && c < 0x7f)
                        out.push_back ((char) c);
                    else if (c >= 0x10000 && c <= 0x10ffff)
                    {
                        // Written as UTF-8: readers that take \u escapes one unit at a time
                        // would split a surrogate pair.
                        char utf8[4] = { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)),
                                         (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
                        out.append (utf8, 4);
                    }
                    else if (c < 0x10000)
                        appendEscapedUnit (out, c);
                    else
                        appendEscapedUnit (out, 0xfffd);
                    break;
            }
        }

        out.push_back ('"');
    }

    void appendValue (std::string& out, const juce::var& v)
    {
        if (v.isString())
            appendString (out, v.toString());
        else if (v.isBool())
            out += (bool) v ? "true" : "false";
        else if (v.isInt() || v.isInt64())
            out += std::to_string ((juce::int64) v);
        else if (v.isDouble())
        {
            const auto d = (double) v;
            if (std::isfinite (d))
            {
                // Shortest text that reads back as the same double, whatever the locale.
                char buffer[64];
                const auto end = std::to_chars (buffer, buffer + sizeof (buffer), d).ptr;
                out.append (buffer, end);
            }
            else
                out += "null";
        }
        else if (auto* array = v.getArray())
        {
            out.push_back ('[');
            for (int i = 0; i < array->size(); ++i)
            {
                if (i > 0)
                    out.push_back (',');
                appendValue (out, array->getReference (i));
            }
            out.push_back (']');
        }
        else if (auto* object = v.getDynamicObject())
        {
            out.push_back ('{');
            bool first = true;
            for (auto& property : object->getProperties())
            {
                if (! first)
                    out.push_back (',');
                first = false;
                appendString (out, property.name.toString());
                out.push_back (':');
                appendValue (out, property.value);
            }
            out.push_back ('}');
        }
        else
            out += "null";
    }

    std::string objectText (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* object = new juce::DynamicObject();
        juce::var holder (object);
        for (auto& f : fields)
            object->setProperty (f.first, f.second);
        return toStrictJson (holder);
    }

    std::string_view bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
} // namespace

std::string toStrictJson (const juce::var& value)
{
    std::string out;
    appendValue (out, value);
    return out;
}

std::string encodeLoad (const juce::String& address)
{
    return Wire::encodeFrame (objectText ({ { "type", "load" } }), bytesOf (address));
}

std::string encodeEmit (const juce::String& eventName, const juce::var& payload)
{
    std::string body = "{\"name\":";
    appendString (body, eventName);
    body += ",\"payload\":";
    appendValue (body, payload);
    body += "}";
    return Wire::encodeFrame (objectText ({ { "type", "emit" } }), body);
}

std::string encodeResourceFound (std::int64_t requestId, const juce::String& mimeType,
                                 const std::byte* data, std::size_t size)
{
    return Wire::encodeFrame (objectText ({ { "type", "resource" },
                                            { "id", (juce::int64) requestId },
                                            { "status", 200 },
                                            { "mimeType", mimeType } }),
                              std::string_view (reinterpret_cast<const char*> (data), size));
}

std::string encodeResourceMissing (std::int64_t requestId)
{
    return Wire::encodeFrame (objectText ({ { "type", "resource" },
                                            { "id", (juce::int64) requestId },
                                            { "status", 404 } }));
}

std::string encodeVisibility (bool visible)
{
    return Wire::encodeFrame (objectText ({ { "type", "visibility" }, { "visible", visible } }));
}

std::string encodeQuit()
{
    return Wire::encodeFrame (objectText ({ { "type", "quit" } }));
}

HelperMessage decodeHelperMessage (const Wire::Frame& frame)
{
    HelperMessage message;
    juce::var header;

    if (juce::JSON::parse (juce::String::fromUTF8 (frame.json.data(), (int) frame.json.size()), header).failed()
        || header.getDynamicObject() == nullptr)
        return message;

    const auto type = header["type"];

    if (! type.isString())
        return message;

    const auto attachmentText = juce::String::fromUTF8 (frame.attachment.data(), (int) frame.attachment.size());

    if (type == "ready")
    {
        const auto plug = header["plug"];
        if ((plug.isInt() || plug.isInt64()) && (juce::int64) plug > 0)
        {
            message.kind = HelperMessage::Kind::ready;
            message.plugWindow = (std::uint64_t) (juce::int64) plug;
        }
    }
    else if (type == "event")
    {
        juce::var body;
        if (juce::JSON::parse (attachmentText, body).wasOk() && body.getDynamicObject() != nullptr
            && body["name"].isString())
        {
            message.kind = HelperMessage::Kind::event;
            message.eventName = body["name"].toString();
            message.payload = body.getDynamicObject()->hasProperty ("payload") ? body["payload"] : juce::var();
        }
    }
    else if (type == "resourceRequest")
    {
        const auto id = header["id"];
        if ((id.isInt() || id.isInt64()) && (juce::int64) id >= 0)
        {
            message.kind = HelperMessage::Kind::resourceRequest;
            message.requestId = (juce::int64) id;
            message.address = attachmentText;
        }
    }

    return message;
}

} // namespace TesselPlatform::Protocol

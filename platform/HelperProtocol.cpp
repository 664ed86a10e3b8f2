/*
 * Builds the frames sent to the helper and decodes the frames it sends back. Each outgoing message
 * is a compact JSON header carrying a "type", plus for some messages an attachment, and both are
 * passed to Wire::encodeFrame. The attachment is the page address, a JSON event body, or raw
 * resource bytes. decodeHelperMessage parses the header under helperHeaderLimits and branches on
 * its type. It fills the message only when that type's fields pass their checks. Any other input
 * returns the message exactly as default-constructed.
 */
#include "platform/HelperProtocol.h"

#include "json/JsonWriter.h"

namespace TesselPlatform::Protocol
{

namespace
{
    // The holder var owns the object from the start, so the object is freed when this returns. The
    // compact layout keeps the header free of white space and plain ASCII.
    std::string objectText (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* object = new juce::DynamicObject();
        juce::var holder (object);
        for (auto& f : fields)
            object->setProperty (f.first, f.second);
        return TesselJson::toText (holder, TesselJson::Layout::compact);
    }

    // Well-formed JSON that is not an object, such as "42" or an array, is refused like malformed
    // text.
    bool parseObject (const std::string& text, const TesselJson::ReaderLimits& limits, juce::var& result)
    {
        return TesselJson::parse (text.data(), text.size(), result, limits) && result.getDynamicObject() != nullptr;
    }

    // Raw UTF-8 bytes without a terminator. The view is valid only while the String lives, which
    // here is the duration of the encodeFrame call.
    std::string_view bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
} // namespace

std::string encodeLoad (const juce::String& address)
{
    return Wire::encodeFrame (objectText ({ { "type", "load" } }), bytesOf (address));
}

// A negative ack leaves the key out of the header. For example, ack 5 gives
// {"type":"emit","ack":5}. The name and payload travel as a separate JSON attachment.
std::string encodeEmit (const juce::String& eventName, const juce::var& payload, std::int64_t ack)
{
    // A void payload is still named, as null.
    return Wire::encodeFrame (ack >= 0 ? objectText ({ { "type", "emit" }, { "ack", (juce::int64) ack } })
                                       : objectText ({ { "type", "emit" } }),
                              objectText ({ { "name", eventName }, { "payload", payload } }));
}

// The resource bytes are passed as the attachment unchanged. Only the header is JSON.
std::string encodeResourceFound (std::int64_t requestId, const juce::String& mimeType,
                                 const std::byte* data, std::size_t size)
{
    return Wire::encodeFrame (objectText ({ { "type", "resource" },
                                            { "id", (juce::int64) requestId },
                                            { "status", 200 },
                                            { "mimeType", mimeType } }),
                              std::string_view (reinterpret_cast<const char*> (data), size));
}

// A 404 carries no attachment.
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

std::string encodeBackground (int red, int green, int blue)
{
    return Wire::encodeFrame (objectText ({ { "type", "background" }, { "red", red }, { "green", green }, { "blue", blue } }));
}

std::string encodeReload()
{
    return Wire::encodeFrame (objectText ({ { "type", "reload" } }));
}

std::string encodeQuit()
{
    return Wire::encodeFrame (objectText ({ { "type", "quit" } }));
}

HelperMessage decodeHelperMessage (const Wire::Frame& frame)
{
    HelperMessage message;
    juce::var header;

    if (! parseObject (frame.json, helperHeaderLimits, header))
        return message;

    const auto type = header["type"];

    if (! type.isString())
        return message;

    // Decoded once here, but used only as the address of a resource request.
    const auto attachmentText = juce::String::fromUTF8 (frame.attachment.data(), (int) frame.attachment.size());

    if (type == "ready")
    {
        const auto plug = header["plug"];
        // The plug must be a positive integer. A double, zero or a negative value leaves the
        // message unset.
        if ((plug.isInt() || plug.isInt64()) && (juce::int64) plug > 0)
        {
            message.kind = HelperMessage::Kind::ready;
            message.plugWindow = (std::uint64_t) (juce::int64) plug;
        }
    }
    else if (type == "event")
    {
        juce::var body;
        // The event body is a second JSON object in the attachment, read under pageEventLimits.
        // Its name must be a string, and a body without a payload gives a void payload.
        if (parseObject (frame.attachment, pageEventLimits, body) && body["name"].isString())
        {
            message.kind = HelperMessage::Kind::event;
            message.eventName = body["name"].toString();
            message.payload = body.getDynamicObject()->hasProperty ("payload") ? body["payload"] : juce::var();
        }
    }
    else if (type == "pageStopped")
    {
        message.kind = HelperMessage::Kind::pageStopped;
    }
    else if (type == "resourceRequest" || type == "delivered")
    {
        const auto id = header["id"];
        // Shared by both types: the id must be a non-negative integer, and only a resource request
        // takes the attachment as its address.
        if ((id.isInt() || id.isInt64()) && (juce::int64) id >= 0)
        {
            message.kind = type == "delivered" ? HelperMessage::Kind::delivered : HelperMessage::Kind::resourceRequest;
            message.requestId = (juce::int64) id;
            if (message.kind == HelperMessage::Kind::resourceRequest)
                message.address = attachmentText;
        }
    }

    return message;
}

} // namespace TesselPlatform::Protocol

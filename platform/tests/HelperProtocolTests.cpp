/*
 * Tests the framed byte stream between host and helper and the messages carried in it. Each frame
 * is a header with two big-endian 32-bit sizes, then a JSON text and a raw attachment. The tests
 * check that frames survive any split of the stream, that impossible sizes break the decoder for
 * good, and that only addresses under the resource root are accepted. They also check that every
 * outgoing message carries its fields, and that incoming helper messages are read or rejected by
 * their header and, within limits, their attachment.
 */
#include "platform/HelperProtocol.h"
#include "platform/WireFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace TesselPlatform;

namespace
{
    // Parses the text as JSON, and fails the running test, showing the text, when it does not
    // parse; in that case the result is a void var.
    juce::var parse (const std::string& text)
    {
        juce::var result;
        EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), result).wasOk()) << text;
        return result;
    }

    // Decodes bytes that must hold exactly one whole frame: the second call to next must find no
    // further complete frame.
    Wire::Frame onlyFrame (const std::string& bytes)
    {
        Wire::FrameDecoder decoder;
        decoder.feed (bytes.data(), bytes.size());
        Wire::Frame frame;
        EXPECT_TRUE (decoder.next (frame));
        Wire::Frame extra;
        EXPECT_FALSE (decoder.next (extra));
        return frame;
    }

    // Builds a flat JSON object with count keys, e.g. 2 gives {"k0":0,"k1":0} and 0 gives {}.
    std::string manyKeys (int count)
    {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? ",\"k" : "\"k") + std::to_string (i) + "\":0";
        return text + "}";
    }

    std::string helperFrame (const std::string& json, const std::string& attachment = {})
    {
        return Wire::encodeFrame (json, attachment);
    }
} // namespace

//==============================================================================
TEST (WireFormat, FramesSurviveAnySplitOfTheByteStream)
{
    // Attachments hold raw bytes, including zeros and bytes that are not UTF-8.
    const std::string binary ("\x00\xff\x01\x80\x00", 5);
    // The frames mix an empty attachment, raw bytes with zeros, an attachment far larger than any
    // chunk below, and a short one at the end.
    const std::vector<std::pair<std::string, std::string>> frames {
        { "{\"type\":\"a\"}", "" },
        { "{\"type\":\"b\"}", binary },
        { "{}", std::string (200000, 'x') },
        { "{\"type\":\"c\"}", "tail" },
    };

    std::string stream;
    for (auto& f : frames)
        stream += Wire::encodeFrame (f.first, f.second);

    // A chunk of 1 byte splits every header field apart, 3 and 7 cut headers and bodies at uneven
    // offsets, 4096 cuts the large attachment many times, and the full size delivers everything in
    // one feed.
    for (std::size_t chunk : { std::size_t (1), std::size_t (3), std::size_t (7), std::size_t (4096), stream.size() })
    {
        Wire::FrameDecoder decoder;
        std::vector<Wire::Frame> received;
        Wire::Frame frame;

        for (std::size_t pos = 0; pos < stream.size(); pos += chunk)
        {
            // The last feed is clipped to what remains, e.g. 2 bytes when only 2 are left.
            decoder.feed (stream.data() + pos, std::min (chunk, stream.size() - pos));
            // One feed may complete several frames or none, so frames are drained after every
            // feed.
            while (decoder.next (frame))
                received.push_back (frame);
        }

        ASSERT_EQ (received.size(), frames.size()) << "chunk " << chunk;
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ (received[i].json, frames[i].first) << "chunk " << chunk;
            EXPECT_EQ (received[i].attachment, frames[i].second) << "chunk " << chunk;
        }
        EXPECT_FALSE (decoder.isBroken());
    }
}

TEST (WireFormat, ImpossibleSizesBreakTheConnection)
{
    // First value is the JSON size, second the attachment size; each pair exceeds a limit by one,
    // or both limits at once.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> headers {
        { Wire::maxJsonBytes + 1, 0 },
        { 2, Wire::maxAttachmentBytes + 1 },
        { 0xffffffffu, 0xffffffffu },
    };

    for (auto& h : headers)
    {
        std::string bytes;
        Wire::appendBigEndian32 (bytes, h.first);
        Wire::appendBigEndian32 (bytes, h.second);
        // Only two body bytes follow, so the decoder has to reject the header from its sizes
        // alone, without waiting for the claimed bytes.
        bytes += "{}";

        Wire::FrameDecoder decoder;
        decoder.feed (bytes.data(), bytes.size());
        Wire::Frame frame;
        EXPECT_FALSE (decoder.next (frame));
        EXPECT_TRUE (decoder.isBroken());

        // Nothing after a broken header is trusted, even a well-formed frame.
        const auto good = Wire::encodeFrame ("{}");
        decoder.feed (good.data(), good.size());
        // A broken decoder stays broken: a valid frame fed later still yields nothing.
        EXPECT_FALSE (decoder.next (frame));
    }

    // The encoder refuses a JSON text over the limit by returning an empty string, so it never
    // makes a frame the decoder would reject.
    EXPECT_TRUE (Wire::encodeFrame (std::string (Wire::maxJsonBytes + 1, ' ')).empty());
}

TEST (WireFormat, OnlyAddressesUnderTheResourceRootAreReachable)
{
    // Accepted are the root with or without a slash, with a query, fragment or path. Rejected are
    // host names that extend the root or embed it before an at sign, a port, another host, an
    // upper-case or different scheme, the root inside another address's path, and empty text.
    const std::vector<std::pair<const char*, bool>> cases {
        { "juce://juce.backend/", true },
        { "juce://juce.backend", true },
        { "juce://juce.backend/index.html?v=Jun__5_2026_20_51_43", true },
        { "juce://juce.backend?view=snapshot", true },
        { "juce://juce.backend#top", true },
        { "juce://juce.backend/compiled/app.js", true },
        { "juce://juce.backend.evil.example/", false },
        { "juce://juce.backendx/index.html", false },
        { "juce://juce.backend@evil.example/", false },
        { "juce://juce.backend:8080/", false },
        { "juce://other/", false },
        { "JUCE://juce.backend/", false },
        { "https://juce.backend/", false },
        { "https://example.com/juce://juce.backend/", false },
        { "about:blank", false },
        { "", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (Wire::isUnderResourceRoot (c.first), c.second) << c.first;
}

//==============================================================================
TEST (HelperProtocol, MessagesToTheHelperCarryTheirFields)
{
    {
        // The address travels in the attachment, not in the JSON header.
        const auto frame = onlyFrame (Protocol::encodeLoad ("juce://juce.backend/index.html?v=1&view=snapshot"));
        EXPECT_EQ (parse (frame.json)["type"].toString(), "load");
        EXPECT_EQ (frame.attachment, "juce://juce.backend/index.html?v=1&view=snapshot");
    }
    {
        // The var holds a reference to the object, so properties set afterwards are part of the
        // payload.
        auto* object = new juce::DynamicObject();
        juce::var payload (object);
        object->setProperty ("bpm", 120.5);
        object->setProperty ("playing", true);

        const auto frame = onlyFrame (Protocol::encodeEmit ("transport", payload));
        EXPECT_EQ (parse (frame.json)["type"].toString(), "emit");
        // An ack field appears only when an ack number is passed, as with 12 on the next line.
        EXPECT_FALSE (parse (frame.json).getDynamicObject()->hasProperty ("ack"));
        EXPECT_EQ ((int) parse (onlyFrame (Protocol::encodeEmit ("fullState", payload, 12)).json)["ack"], 12);
        // The event's name and payload travel as JSON in the attachment, not in the header.
        const auto body = parse (frame.attachment);
        EXPECT_EQ (body["name"].toString(), "transport");
        EXPECT_EQ ((double) body["payload"]["bpm"], 120.5);
        EXPECT_TRUE ((bool) body["payload"]["playing"]);
    }
    {
        // An event without payload still names a payload, as null.
        const auto frame = onlyFrame (Protocol::encodeEmit ("snapshotWindowClosed", juce::var()));
        const auto body = parse (frame.attachment);
        EXPECT_TRUE (body.getDynamicObject()->hasProperty ("payload"));
        EXPECT_TRUE (body["payload"].isVoid());
    }
    {
        // A zero byte and 0xff show that the resource body passes through as raw bytes.
        const std::vector<std::byte> data { std::byte { 0 }, std::byte { 0xff }, std::byte { 'a' } };
        const auto frame = onlyFrame (Protocol::encodeResourceFound (7, "video/mp4", data.data(), data.size()));
        const auto header = parse (frame.json);
        EXPECT_EQ (header["type"].toString(), "resource");
        EXPECT_EQ ((int) header["id"], 7);
        EXPECT_EQ ((int) header["status"], 200);
        EXPECT_EQ (header["mimeType"].toString(), "video/mp4");
        // The literal is split so that the hex escape stops after ff instead of also taking the a.
        EXPECT_EQ (frame.attachment, std::string ("\x00\xff" "a", 3));
    }
    {
        // A missing resource is status 404 with no body and no mime type checked.
        const auto frame = onlyFrame (Protocol::encodeResourceMissing (9));
        const auto header = parse (frame.json);
        EXPECT_EQ ((int) header["id"], 9);
        EXPECT_EQ ((int) header["status"], 404);
        EXPECT_TRUE (frame.attachment.empty());
    }
    {
        for (bool visible : { true, false })
        {
            const auto header = parse (onlyFrame (Protocol::encodeVisibility (visible)).json);
            EXPECT_EQ (header["type"].toString(), "visibility");
            EXPECT_EQ ((bool) header["visible"], visible);
        }
        EXPECT_EQ (parse (onlyFrame (Protocol::encodeQuit()).json)["type"].toString(), "quit");
        EXPECT_EQ (parse (onlyFrame (Protocol::encodeReload()).json)["type"].toString(), "reload");
    }
}

TEST (HelperProtocol, HelperMessagesAreReadOrRejected)
{
    using Kind = Protocol::HelperMessage::Kind;

    // One decoding case: a label for failures, the frame's header and attachment, and the kind
    // expected.
    struct Case
    {
        const char* what;
        std::string json, attachment;
        Kind kind;
    };

    // A ready message needs a positive numeric plug, and an event needs a text name in valid JSON
    // while its payload is optional. The last four cases set limits: 100 levels of nesting and
    // 100000 keys are refused, a 6 MiB string is read, and a header of about 5000 bytes is refused
    // even with valid fields.
    const std::vector<Case> cases {
        { "ready", "{\"type\":\"ready\",\"plug\":4194307}", "", Kind::ready },
        { "ready without window", "{\"type\":\"ready\"}", "", Kind::invalid },
        { "ready with text window", "{\"type\":\"ready\",\"plug\":\"12\"}", "", Kind::invalid },
        { "ready with zero window", "{\"type\":\"ready\",\"plug\":0}", "", Kind::invalid },
        { "event", "{\"type\":\"event\"}", "{\"name\":\"setSlotParam\",\"payload\":{\"slot\":2,\"value\":0.25}}", Kind::event },
        { "event without payload", "{\"type\":\"event\"}", "{\"name\":\"closeSnapshot\"}", Kind::event },
        { "event without name", "{\"type\":\"event\"}", "{\"payload\":1}", Kind::invalid },
        { "event with numeric name", "{\"type\":\"event\"}", "{\"name\":5}", Kind::invalid },
        { "event that is not JSON", "{\"type\":\"event\"}", "{\"name\":\"x\",", Kind::invalid },
        // The page's text rides in the attachment: fields in it cannot change the message's type.
        { "page text posing as ready", "{\"type\":\"event\"}", "{\"type\":\"ready\",\"plug\":5,\"name\":\"n\"}", Kind::event },
        { "resource request", "{\"type\":\"resourceRequest\",\"id\":3}", "juce://juce.backend/index.html", Kind::resourceRequest },
        { "resource request without id", "{\"type\":\"resourceRequest\"}", "juce://juce.backend/", Kind::invalid },
        { "resource request with negative id", "{\"type\":\"resourceRequest\",\"id\":-1}", "x", Kind::invalid },
        { "delivered", "{\"type\":\"delivered\",\"id\":4}", "", Kind::delivered },
        { "delivered without id", "{\"type\":\"delivered\"}", "", Kind::invalid },
        { "page stopped", "{\"type\":\"pageStopped\"}", "", Kind::pageStopped },
        { "unknown type", "{\"type\":\"launch\"}", "", Kind::invalid },
        { "type not text", "{\"type\":1}", "", Kind::invalid },
        { "header not an object", "[\"ready\"]", "", Kind::invalid },
        { "header not JSON", "ready", "", Kind::invalid },
        // Outside input is read within limits: a page cannot make the host read for minutes
        // or recurse without end.
        { "event nested too deep", "{\"type\":\"event\"}", "{\"name\":\"n\",\"payload\":" + std::string (100, '[') + std::string (100, ']') + "}", Kind::invalid },
        { "event with a huge object", "{\"type\":\"event\"}", "{\"name\":\"n\",\"payload\":" + manyKeys (100000) + "}", Kind::invalid },
        { "event with a large text", "{\"type\":\"event\"}", "{\"name\":\"setUiBlob\",\"payload\":{\"json\":\"" + std::string (6u << 20, 'x') + "\"}}", Kind::event },
        { "oversized header", "{\"type\":\"ready\",\"plug\":1,\"pad\":\"" + std::string (5000, ' ') + "\"}", "", Kind::invalid },
    };

    // Only the kind is compared here; the fields of accepted messages are checked below.
    for (auto& c : cases)
        EXPECT_EQ (Protocol::decodeHelperMessage ({ c.json, c.attachment }).kind, c.kind) << c.what;

    // Decoded again with an empty attachment, showing that a ready message takes nothing from it.
    const auto ready = Protocol::decodeHelperMessage ({ cases[0].json, {} });
    EXPECT_EQ (ready.plugWindow, 4194307u);

    const auto event = Protocol::decodeHelperMessage ({ cases[4].json, cases[4].attachment });
    EXPECT_EQ (event.eventName, "setSlotParam");
    EXPECT_EQ ((int) event.payload["slot"], 2);
    EXPECT_EQ ((double) event.payload["value"], 0.25);

    EXPECT_TRUE (Protocol::decodeHelperMessage ({ cases[5].json, cases[5].attachment }).payload.isVoid());

    // The type comes from the header only, so the plug in the attachment is ignored and only the
    // name is read from it.
    const auto posing = Protocol::decodeHelperMessage ({ cases[9].json, cases[9].attachment });
    EXPECT_EQ (posing.plugWindow, 0u);
    EXPECT_EQ (posing.eventName, "n");

    // The id comes from the header and the address from the attachment.
    const auto request = Protocol::decodeHelperMessage ({ cases[10].json, cases[10].attachment });
    EXPECT_EQ (request.requestId, 3);
    EXPECT_EQ (request.address, "juce://juce.backend/index.html");
}

#pragma once

// The framing shared by the web view component and its helper process, and the rule for
// which addresses belong to the resource root. Plain C++17, no framework: the helper
// program includes it too.
//
// A frame is: 4 bytes JSON length, 4 bytes attachment length (both big-endian), the JSON
// text (one object with a "type"), then the attachment bytes (document contents; empty for
// most messages). Raw bytes travel beside the JSON so documents need no text encoding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace TesselPlatform::Wire
{

inline constexpr std::string_view resourceRoot = "juce://juce.backend/";

// Larger frames mean a broken or hostile peer: the reader gives up on the connection.
inline constexpr std::uint32_t maxJsonBytes = 64u * 1024u * 1024u;
inline constexpr std::uint32_t maxAttachmentBytes = 512u * 1024u * 1024u;

inline constexpr std::size_t headerBytes = 8;

inline void appendBigEndian32 (std::string& out, std::uint32_t v)
{
    out.push_back ((char) ((v >> 24) & 0xff));
    out.push_back ((char) ((v >> 16) & 0xff));
    out.push_back ((char) ((v >> 8) & 0xff));
    out.push_back ((char) (v & 0xff));
}

inline std::uint32_t readBigEndian32 (const char* p)
{
    auto b = [p] (int i) { return (std::uint32_t) (unsigned char) p[i]; };
    return (b (0) << 24) | (b (1) << 16) | (b (2) << 8) | b (3);
}

/** One frame as bytes. Returns an empty string when a part exceeds its limit. */
inline std::string encodeFrame (std::string_view json, std::string_view attachment = {})
{
    if (json.size() > maxJsonBytes || attachment.size() > maxAttachmentBytes)
        return {};

    std::string out;
    out.reserve (headerBytes + json.size() + attachment.size());
    appendBigEndian32 (out, (std::uint32_t) json.size());
    appendBigEndian32 (out, (std::uint32_t) attachment.size());
    out.append (json);
    out.append (attachment);
    return out;
}

struct Frame
{
    std::string json;
    std::string attachment;
};

/** Collects bytes as they arrive, in pieces of any size, and hands out whole frames. */
class FrameDecoder
{
public:
    void feed (const char* data, std::size_t size)
    {
        if (! broken)
            buffer.append (data, size);
    }

    /** Takes the next whole frame out, if one has arrived. */
    bool next (Frame& frame)
    {
        if (broken || buffer.size() - readPos < headerBytes)
            return false;

        const auto jsonSize = readBigEndian32 (buffer.data() + readPos);
        const auto attachmentSize = readBigEndian32 (buffer.data() + readPos + 4);

        if (jsonSize > maxJsonBytes || attachmentSize > maxAttachmentBytes)
        {
            broken = true;
            buffer.clear();
            readPos = 0;
            return false;
        }

        const auto total = headerBytes + (std::size_t) jsonSize + (std::size_t) attachmentSize;

        if (buffer.size() - readPos < total)
            return false;

        const auto* start = buffer.data() + readPos + headerBytes;
        frame.json.assign (start, jsonSize);
        frame.attachment.assign (start + jsonSize, attachmentSize);
        readPos += total;

        // Drop consumed bytes now and then rather than on every frame.
        if (readPos == buffer.size())
        {
            buffer.clear();
            readPos = 0;
        }
        else if (readPos > 65536 && readPos * 2 > buffer.size())
        {
            buffer.erase (0, readPos);
            readPos = 0;
        }

        return true;
    }

    /** True once a header announced an impossible size; nothing more is decoded. */
    bool isBroken() const noexcept { return broken; }

private:
    std::string buffer;
    std::size_t readPos = 0;
    bool broken = false;
};

/** True for the resource root itself and any address below it: the root written with or
    without its trailing "/", followed by a path, a query or a fragment. Compared exactly,
    so another host that merely starts with the same letters does not pass. */
inline bool isUnderResourceRoot (std::string_view address)
{
    const auto rootWithoutSlash = resourceRoot.substr (0, resourceRoot.size() - 1);

    if (address.substr (0, rootWithoutSlash.size()) != rootWithoutSlash)
        return false;

    if (address.size() == rootWithoutSlash.size())
        return true;

    const char next = address[rootWithoutSlash.size()];
    return next == '/' || next == '?' || next == '#';
}

} // namespace TesselPlatform::Wire

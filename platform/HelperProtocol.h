#pragma once

// The messages the web view component and its helper process exchange, on the
// component's side. Each message is one frame (WireFormat.h): a JSON object with a "type",
// and for some messages an attachment of raw bytes.
//
//   to the helper                          attachment
//   {"type":"load"}                        the address
//   {"type":"emit"[,"ack":n]}              {"name":..., "payload":...} as compact JSON text
//   {"type":"resource","id":n,"status":200,"mimeType":...}   the document bytes
//   {"type":"resource","id":n,"status":404}
//   {"type":"visibility","visible":true|false}
//   {"type":"background","red":r,"green":g,"blue":b}   a spare answers "ready" after its first
//   {"type":"reload"}                      -   (loads the page again after "pageStopped")
//   {"type":"quit"}
//
//   from the helper
//   {"type":"ready","plug":window id}      -
//   {"type":"event"}                       {"name":..., "payload":...} as JSON text, written by the page
//   {"type":"resourceRequest","id":n}      the address asked for
//   {"type":"delivered","id":n}            -   (the page's listeners have run for emit "ack" n)
//   {"type":"pageStopped"}                 -   (the page's web process ended; the view is blank until "reload")
//
// Texts built by the page travel as attachments, never spliced into the helper's own JSON,
// so nothing a page sends can pose as another kind of message.

#include "json/JsonReader.h"
#include "platform/WireFormat.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TesselPlatform::Protocol
{

/** What the component reads from the helper. Headers are small objects the helper writes.
    A page event is whatever the page sent: its largest real one carries the page's text of
    up to 1 MiB, which JSON escapes can make six times longer; its objects hold a handful of
    keys. */
inline constexpr TesselJson::ReaderLimits helperHeaderLimits { 4096, 16, 4 };
inline constexpr TesselJson::ReaderLimits pageEventLimits { std::size_t (16) << 20, 256, 64 };

std::string encodeLoad (const juce::String& address);
/** With an ack of 0 or more, the helper answers "delivered" with that id once the page's
    listeners have run for the event (or the page could not run them). */
std::string encodeEmit (const juce::String& eventName, const juce::var& payload, std::int64_t ack = -1);
std::string encodeResourceFound (std::int64_t requestId, const juce::String& mimeType,
                                 const std::byte* data, std::size_t size);
std::string encodeResourceMissing (std::int64_t requestId);
std::string encodeVisibility (bool visible);
/** The colour the view shows until the page draws (0..255 each). */
std::string encodeBackground (int red, int green, int blue);
std::string encodeReload();
std::string encodeQuit();

struct HelperMessage
{
    enum class Kind
    {
        invalid,
        ready,
        event,
        resourceRequest,
        delivered,
        pageStopped
    };

    Kind kind = Kind::invalid;
    std::uint64_t plugWindow = 0;   // ready
    juce::String eventName;         // event
    juce::var payload;              // event; void when the page sent none
    std::int64_t requestId = -1;    // resourceRequest; delivered: the emit's ack
    juce::String address;           // resourceRequest
};

/** Reads one frame from the helper. Anything malformed (bad JSON, a missing or mistyped
    field, an unknown type) comes back as Kind::invalid and is ignored by the caller. */
HelperMessage decodeHelperMessage (const Wire::Frame& frame);

} // namespace TesselPlatform::Protocol

#pragma once

#include "webui/EmbeddedFiles.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace TesselWebUI
{

/** The bytes of one embedded document: null and 0 when there is no such document. */
struct EmbeddedData
{
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

/** A document as it is served: its own copy of the bytes and the MIME type. */
struct ServedDocument
{
    std::vector<std::byte> data;
    juce::String mimeType;
};

/** The text that stands in "index.html" wherever the build id belongs. */
inline constexpr const char* buildVersionPlaceholder = "__CORVANEVER__";

/** The document at exactly this request path (case-sensitive) in the program's table. */
EmbeddedData findEmbeddedFile (const juce::String& requestPath) noexcept;
EmbeddedData findEmbeddedFile (const EmbeddedFileTable& table, const juce::String& requestPath) noexcept;

/** The MIME type served for a request path, chosen by its ending; unknown endings give
    "application/octet-stream". */
juce::String getMimeType (const juce::String& requestPath);

/** The build id: the compile date and time of the embedded documents, joined by "_", with
    every space and colon turned into "_" (e.g. "Jun__5_2026_20_51_43"). Made once per
    process, thread-safe. */
juce::String getBuildVersion();

/** The build id for a compiler date ("Mmm dd yyyy") and time ("hh:mm:ss"). */
juce::String makeBuildVersion (const juce::String& compileDate, const juce::String& compileTime);

/** The request path for an address the web view asks for: without the resource root (given
    with or without its trailing "/"), without one leading "/", cut before the first "?" and
    then before the first "#"; nothing left means "index.html". */
juce::String getRequestPath (const juce::String& address, const juce::String& resourceRoot);

/** Answers an address from a table: the document with its MIME type, "index.html" with
    every placeholder replaced by the build id, or nothing for a path not in the table. */
std::optional<ServedDocument> serveEmbeddedFile (const EmbeddedFileTable& table,
                                                 const juce::String& resourceRoot,
                                                 const juce::String& address);

} // namespace TesselWebUI

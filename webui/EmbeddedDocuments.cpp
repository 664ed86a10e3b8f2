/*
 * Serves the documents built into the program. An address is reduced to a request path, looked up
 * by exact match in a table, given a MIME type by its ending, and copied out. Only "index.html" is
 * altered on the way: each build-id placeholder is replaced by the build id, which is made once.
 * Lookup returns pointers into the table, while serving hands back a fresh copy, so the table is
 * only read.
 */
#include "webui/EmbeddedDocuments.h"

#include <cstring>

namespace TesselWebUI
{

namespace
{
struct MimeRule
{
    const char* suffix;
    const char* type;
};

// Tested in this order; the first suffix that ends the path wins.
constexpr MimeRule mimeRules[] = {
    { ".html", "text/html" },
    { ".jsx", "text/javascript" },
    { ".js", "text/javascript" },
    { ".css", "text/css" },
    { ".json", "application/json" },
    { ".svg", "image/svg+xml" },
    { ".png", "image/png" },
    { ".jpg", "image/jpeg" },
    { ".jpeg", "image/jpeg" },
    { ".mp4", "video/mp4" },
};

constexpr const char* fallbackMimeType = "application/octet-stream";
constexpr const char* pageDocument = "index.html";

std::vector<std::byte> copyBytes (const unsigned char* data, std::size_t size)
{
    const auto* first = reinterpret_cast<const std::byte*> (data);
    return std::vector<std::byte> (first, first + size);
}

// Every occurrence, left to right, each search going on after the inserted text. Done on the
// UTF-8 bytes: the placeholder and the build id are plain ASCII, so this is the same as
// replacing in the decoded text, and needs no decoding.
std::vector<std::byte> replaceAll (const unsigned char* data, std::size_t size,
                                   const char* placeholder, const juce::String& replacement)
{
    const auto placeholderLength = std::strlen (placeholder);
    const auto* replacementText = replacement.toRawUTF8();
    const auto replacementLength = replacement.getNumBytesAsUTF8();

    std::vector<std::byte> out;
    out.reserve (size + 64);
    std::size_t i = 0;
    while (i < size)
    {
        // The length check stops memcmp from reading past the end, so a placeholder cut short at
        // the tail is copied as plain bytes. After a match, i jumps past it, so two placeholders
        // back to back both match.
        if (size - i >= placeholderLength && std::memcmp (data + i, placeholder, placeholderLength) == 0)
        {
            const auto* r = reinterpret_cast<const std::byte*> (replacementText);
            out.insert (out.end(), r, r + replacementLength);
            i += placeholderLength;
        }
        else
        {
            out.push_back (static_cast<std::byte> (data[i]));
            ++i;
        }
    }
    return out;
}
} // namespace

EmbeddedData findEmbeddedFile (const EmbeddedFileTable& table, const juce::String& requestPath) noexcept
{
    const auto* path = requestPath.toRawUTF8();
    // This is a linear scan with an exact, case-sensitive byte comparison, and with duplicate
    // paths the first entry wins. An empty document still has non-null data, so absence is told by
    // the null pointer, not by a size of 0.
    for (std::size_t i = 0; i < table.count; ++i)
        if (std::strcmp (table.files[i].path, path) == 0)
            return { table.files[i].data, table.files[i].size };
    return {};
}

EmbeddedData findEmbeddedFile (const juce::String& requestPath) noexcept
{
    return findEmbeddedFile (getEmbeddedFileTable(), requestPath);
}

juce::String getMimeType (const juce::String& requestPath)
{
    for (const auto& rule : mimeRules)
        if (requestPath.endsWith (rule.suffix))
            return rule.type;
    return fallbackMimeType;
}

juce::String makeBuildVersion (const juce::String& compileDate, const juce::String& compileTime)
{
    // A compiler date pads a one-digit day with a space, so that day yields two underscores in a
    // row. For the compiler's format the result holds only letters, digits and underscores.
    return (compileDate + "_" + compileTime).replaceCharacter (' ', '_').replaceCharacter (':', '_');
}

juce::String getBuildVersion()
{
    // A function-local static: created once, and concurrent first callers wait for it.
    static const juce::String version = makeBuildVersion (getEmbeddedFilesCompileDate(),
                                                          getEmbeddedFilesCompileTime());
    return version;
}

juce::String getRequestPath (const juce::String& address, const juce::String& resourceRoot)
{
    auto path = address;
    // Dropping one trailing slash lets the root match whether or not the address repeats it; the
    // slash after the root is then removed by the leading-slash step below.
    const auto root = resourceRoot.endsWithChar ('/') ? resourceRoot.dropLastCharacters (1) : resourceRoot;

    // The prefix test is case-sensitive, so a root in other case stays in the path and later finds
    // no document.
    if (root.isNotEmpty() && path.startsWith (root))
        path = path.substring (root.length());

    if (path.startsWithChar ('/'))
        path = path.substring (1);

    // Each cut keeps what comes before its character, so the path ends at whichever of "?" and "#"
    // comes first.
    const auto query = path.indexOfChar ('?');
    if (query >= 0)
        path = path.substring (0, query);

    const auto fragment = path.indexOfChar ('#');
    if (fragment >= 0)
        path = path.substring (0, fragment);

    return path.isEmpty() ? juce::String (pageDocument) : path;
}

std::optional<ServedDocument> serveEmbeddedFile (const EmbeddedFileTable& table,
                                                 const juce::String& resourceRoot,
                                                 const juce::String& address)
{
    const auto path = getRequestPath (address, resourceRoot);
    const auto file = findEmbeddedFile (table, path);
    if (file.data == nullptr)
        return std::nullopt;

    ServedDocument served;
    served.mimeType = getMimeType (path);
    // The path is compared after it is reduced, so "/index.html?v=1" and the bare root both get
    // the replaced page, while other documents keep any placeholder they contain.
    served.data = path == pageDocument
                      ? replaceAll (file.data, file.size, buildVersionPlaceholder, getBuildVersion())
                      : copyBytes (file.data, file.size);
    return served;
}

} // namespace TesselWebUI

/*
 * Checks the serving rules on a small hand-made table, then checks the table the build generated.
 * Parameterised suites cover address reduction and MIME endings, and direct tests cover the build
 * id, placeholder replacement, byte-exact serving and lookup misses. The last two tests compare
 * the generated table with the built document folder on disk in both directions, and confirm that
 * serving leaves the stored page untouched.
 */
#include "webui/EmbeddedDocuments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

using namespace TesselWebUI;

namespace
{
// The root is given with its trailing slash, so the cases without it test the slash-dropping rule.
const juce::String root = "juce://juce.backend/";

std::string toString (const std::vector<std::byte>& bytes)
{
    return std::string (reinterpret_cast<const char*> (bytes.data()), bytes.size());
}

// Reads exactly size bytes, so embedded zeros and a missing terminator are handled.
std::string toString (const EmbeddedData& d)
{
    return std::string (reinterpret_cast<const char*> (d.data), d.size);
}

// A small table whose documents show the serving rules: placeholders in and out of the
// page, bytes that are not text, an empty document.
const unsigned char pageBytes[] = "<p>\xe2\x80\xa6__CORVANEVER__|__CORVANEVER____CORVANEVER__|__CORVANEVER_|"
                                  "__corvanever__|x?v=__CORVANEVER__</p>";
// The script holds a placeholder too, to show that only the page gets replaced.
const unsigned char scriptBytes[] = "load('a.js?v=__CORVANEVER__');";
// Contains zero bytes and high bytes, so any text handling would change it; it has no terminator,
// so its full size is used.
const unsigned char binaryBytes[] = { 0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p', 0xff, 0x00, 0x80 };
// Has one element only to give a non-null pointer; the table lists its size as 0.
const unsigned char emptyBytes[] = { 0 };

// The sizes of the string literals drop the terminating zero the literal adds.
const EmbeddedFile fixtureFiles[] = {
    { "index.html", pageBytes, sizeof (pageBytes) - 1 },
    { "compiled/app.js", scriptBytes, sizeof (scriptBytes) - 1 },
    { "pillow-loop.mp4", binaryBytes, sizeof (binaryBytes) },
    { "data/empty.json", emptyBytes, 0 },
};
const EmbeddedFileTable fixture { fixtureFiles, sizeof (fixtureFiles) / sizeof (fixtureFiles[0]) };
} // namespace

//==============================================================================
struct PathCase
{
    const char* address;
    const char* expected;
};

// Lets gtest show each case by its address instead of raw bytes.
void PrintTo (const PathCase& c, std::ostream* os) { *os << '"' << c.address << '"'; }

class RequestPath : public ::testing::TestWithParam<PathCase> {};

TEST_P (RequestPath, FollowsTheAddressRules)
{
    EXPECT_EQ (getRequestPath (GetParam().address, root), juce::String (GetParam().expected))
        << "address: " << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P (Addresses, RequestPath, ::testing::Values (
    // The root itself, with or without its slash, the bare slash and nothing at all.
    PathCase { "juce://juce.backend", "index.html" },
    PathCase { "juce://juce.backend/", "index.html" },
    PathCase { "/", "index.html" },
    PathCase { "", "index.html" },
    PathCase { "?v=1", "index.html" },
    PathCase { "/#top", "index.html" },
    // The two windows' start addresses.
    PathCase { "juce://juce.backend/index.html?v=Jun__5_2026_20_51_43", "index.html" },
    PathCase { "juce://juce.backend/index.html?view=snapshot&v=Jun__5_2026_20_51_43", "index.html" },
    // Paths relative to the page, with query and fragment in either order.
    PathCase { "juce://juce.backend/compiled/app.js?v=1#frag", "compiled/app.js" },
    PathCase { "/compiled/app.js#frag?v=1", "compiled/app.js" },
    PathCase { "fonts/fonts.css", "fonts/fonts.css" },
    // Only one leading slash goes.
    PathCase { "juce://juce.backend//index.html", "/index.html" },
    PathCase { "//index.html", "/index.html" },
    // Another root, or the root in other case, is not removed.
    PathCase { "JUCE://juce.backend/index.html", "JUCE://juce.backend/index.html" },
    PathCase { "https://example.test/index.html", "https://example.test/index.html" }));

//==============================================================================
struct MimeCase
{
    const char* path;
    const char* expected;
};

void PrintTo (const MimeCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class MimeType : public ::testing::TestWithParam<MimeCase> {};

TEST_P (MimeType, GoesByTheFirstMatchingEnding)
{
    EXPECT_EQ (getMimeType (GetParam().path), juce::String (GetParam().expected)) << "path: " << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P (Endings, MimeType, ::testing::Values (
    MimeCase { "index.html", "text/html" },
    MimeCase { "src/view.jsx", "text/javascript" },
    MimeCase { "compiled/app.js", "text/javascript" },
    MimeCase { "fonts/fonts.css", "text/css" },
    MimeCase { "data/state.json", "application/json" },
    MimeCase { "icon.svg", "image/svg+xml" },
    MimeCase { "icon.png", "image/png" },
    MimeCase { "photo.jpg", "image/jpeg" },
    MimeCase { "photo.jpeg", "image/jpeg" },
    MimeCase { "pillow-loop.mp4", "video/mp4" },
    // Only the very end counts, case-sensitively; anything else is plain bytes.
    MimeCase { "page.html.js", "text/javascript" },
    MimeCase { "script.js.map", "application/octet-stream" },
    MimeCase { "INDEX.HTML", "application/octet-stream" },
    MimeCase { "fonts/jetbrains-mono-latin-400-normal.woff2", "application/octet-stream" },
    MimeCase { "html", "application/octet-stream" },
    MimeCase { "", "application/octet-stream" }));

//==============================================================================
TEST (BuildVersion, TurnsSpacesAndColonsIntoUnderscores)
{
    // A space-padded day gives two underscores, while a two-digit day gives one.
    EXPECT_EQ (makeBuildVersion ("Jun  5 2026", "20:51:43"), "Jun__5_2026_20_51_43");
    EXPECT_EQ (makeBuildVersion ("Dec 13 2026", "09:05:00"), "Dec_13_2026_09_05_00");
}

TEST (BuildVersion, IsTheEmbeddedDocumentsCompileTimeAndStaysTheSame)
{
    const auto version = getBuildVersion();
    EXPECT_EQ (version, makeBuildVersion (getEmbeddedFilesCompileDate(), getEmbeddedFilesCompileTime()));
    // The day field allows "_" or 1 to 3 as its first character, which covers the space-padded
    // days.
    EXPECT_TRUE (std::regex_match (version.toStdString(), std::regex ("[A-Z][a-z]{2}_[_1-3][0-9]_[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{2}")))
        << version;
    // A second call must give the same id, since the id is made only once.
    EXPECT_EQ (getBuildVersion(), version);
}

//==============================================================================
TEST (ServeEmbeddedFile, ReplacesEveryPlaceholderInThePageOnly)
{
    const auto id = getBuildVersion().toStdString();
    // In the fixture page, whole placeholders become the id and the back-to-back pair becomes two
    // ids. The one short by an underscore and the lower-case one stay as they are, and the
    // non-ASCII bytes pass through unchanged.
    const auto page = serveEmbeddedFile (fixture, root, "juce://juce.backend/index.html?v=" + getBuildVersion());
    ASSERT_TRUE (page.has_value());
    EXPECT_EQ (page->mimeType, "text/html");
    EXPECT_EQ (toString (page->data),
               "<p>\xe2\x80\xa6" + id + "|" + id + id + "|__CORVANEVER_|__corvanever__|x?v=" + id + "</p>");

    // The script holds the same placeholder but is not the page, so it comes back exactly as
    // stored.
    const auto script = serveEmbeddedFile (fixture, root, "juce://juce.backend/compiled/app.js?v=" + getBuildVersion() + "#x");
    ASSERT_TRUE (script.has_value());
    EXPECT_EQ (script->mimeType, "text/javascript");
    EXPECT_EQ (toString (script->data), "load('a.js?v=__CORVANEVER__');");
}

TEST (ServeEmbeddedFile, ServesTheSamePageToBothWindowsAndOnEveryCall)
{
    const auto editor = serveEmbeddedFile (fixture, root, "juce://juce.backend/index.html?v=" + getBuildVersion());
    const auto popOut = serveEmbeddedFile (fixture, root, "juce://juce.backend/index.html?view=snapshot&v=" + getBuildVersion());
    // The bare root reduces to "index.html", so it gets the same replaced page as the two start
    // addresses with their different queries.
    const auto atRoot = serveEmbeddedFile (fixture, root, "juce://juce.backend/");
    ASSERT_TRUE (editor && popOut && atRoot);
    EXPECT_EQ (editor->data, popOut->data);
    EXPECT_EQ (editor->data, atRoot->data);
}

TEST (ServeEmbeddedFile, ServesOtherDocumentsByteForByte)
{
    const auto video = serveEmbeddedFile (fixture, root, "pillow-loop.mp4");
    ASSERT_TRUE (video.has_value());
    EXPECT_EQ (video->mimeType, "video/mp4");
    ASSERT_EQ (video->data.size(), sizeof (binaryBytes));
    EXPECT_EQ (std::memcmp (video->data.data(), binaryBytes, sizeof (binaryBytes)), 0);

    const auto empty = serveEmbeddedFile (fixture, root, "/data/empty.json");
    ASSERT_TRUE (empty.has_value());
    EXPECT_EQ (empty->mimeType, "application/json");
    EXPECT_TRUE (empty->data.empty());
}

TEST (ServeEmbeddedFile, AnswersNothingForPathsNotInTheTable)
{
    // Each address misses for a different reason: other case, a second leading slash left in the
    // path, a backslash, a missing ending, an unresolved "..", another root kept whole, and a name
    // not in the table.
    for (const char* address : { "juce://juce.backend/INDEX.HTML",
                                 "juce://juce.backend//index.html",
                                 "compiled\\app.js",
                                 "compiled/app",
                                 "../index.html",
                                 "https://example.test/index.html",
                                 "juce://juce.backend/missing.js?v=1" })
        EXPECT_FALSE (serveEmbeddedFile (fixture, root, address).has_value()) << address;
}

TEST (FindEmbeddedFile, MatchesWholePathsExactly)
{
    EXPECT_EQ (toString (findEmbeddedFile (fixture, "compiled/app.js")), "load('a.js?v=__CORVANEVER__');");
    // These are near misses: one byte short, a trailing space, other case, a bare name without its
    // folder, and the empty path.
    for (const char* path : { "compiled/app.j", "compiled/app.js ", "Compiled/app.js", "app.js", "" })
    {
        const auto none = findEmbeddedFile (fixture, path);
        EXPECT_EQ (none.data, nullptr) << path;
        EXPECT_EQ (none.size, 0u) << path;
    }
}

//==============================================================================
// The table the build generated from the page's document folder.
TEST (BuiltDocuments, TableHoldsEveryBuiltFileWithItsExactBytes)
{
    // The built document folder is the one named by TESSEL_WEBUI_DIST.
    const juce::File dist (TESSEL_WEBUI_DIST);
    ASSERT_TRUE (dist.isDirectory()) << TESSEL_WEBUI_DIST;

    juce::StringArray onDisk;
    for (const auto& entry : juce::RangedDirectoryIterator (dist, true, "*", juce::File::findFiles))
    {
        // Backslashes become slashes so relative paths match the table's keys on any platform.
        const auto path = entry.getFile().getRelativePathFrom (dist).replaceCharacter ('\\', '/');
        onDisk.add (path);
        juce::MemoryBlock expected;
        ASSERT_TRUE (entry.getFile().loadFileAsData (expected));
        const auto found = findEmbeddedFile (path);
        ASSERT_NE (found.data, nullptr) << path;
        ASSERT_EQ (found.size, expected.getSize()) << path;
        // Every file on disk must be in the table with the same size and bytes.
        EXPECT_EQ (std::memcmp (found.data, expected.getData(), found.size), 0) << path;
    }

    // These files must exist on disk, so a build that embeds too little fails here.
    for (const char* required : { "index.html", "pillow-loop.mp4", "compiled/Sequencer.js", "compiled/VariantD.js",
                                  "compiled/app.js", "vendor/react.production.min.js",
                                  "vendor/react-dom.production.min.js", "fonts/fonts.css" })
        EXPECT_TRUE (onDisk.contains (required)) << required;

    const auto table = getEmbeddedFileTable();
    // This is the reverse check; together with the first loop, it shows the table and the folder
    // hold the same paths.
    for (std::size_t i = 0; i < table.count; ++i)
        EXPECT_TRUE (onDisk.contains (table.files[i].path)) << table.files[i].path;
}

TEST (BuiltDocuments, PageIsServedWithTheBuildVersionInPlaceOfEveryPlaceholder)
{
    const auto page = serveEmbeddedFile (getEmbeddedFileTable(), root,
                                         "juce://juce.backend/index.html?v=" + getBuildVersion());
    ASSERT_TRUE (page.has_value());
    EXPECT_EQ (page->mimeType, "text/html");
    const auto text = toString (page->data);
    // No placeholder survives in the served page, and the script address in it carries the id.
    EXPECT_EQ (text.find (buildVersionPlaceholder), std::string::npos);
    EXPECT_NE (text.find ("compiled/app.js?v=" + getBuildVersion().toStdString()), std::string::npos);

    // The stored page still holds the placeholder, so the replacement works on a copy.
    const auto stored = toString (findEmbeddedFile ("index.html"));
    EXPECT_NE (stored.find (buildVersionPlaceholder), std::string::npos);
}

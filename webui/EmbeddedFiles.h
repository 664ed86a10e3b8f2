#pragma once

#include <cstddef>

namespace TesselWebUI
{

/** One document built into the program: its request path relative to the page ("index.html",
    "compiled/app.js", ...), its bytes and their count (the bytes carry no terminating zero). */
struct EmbeddedFile
{
    const char* path;
    const unsigned char* data;
    std::size_t size;
};

/** A read-only list of documents. */
struct EmbeddedFileTable
{
    const EmbeddedFile* files;
    std::size_t count;
};

/** Every document of the built page. Defined in the source that the build generates from
    the page's document folder (webui/embed.mjs). */
EmbeddedFileTable getEmbeddedFileTable() noexcept;

/** The compiler's date ("Mmm dd yyyy") and time ("hh:mm:ss") of the generated source, which
    is compiled afresh whenever a document changes. */
const char* getEmbeddedFilesCompileDate() noexcept;
const char* getEmbeddedFilesCompileTime() noexcept;

} // namespace TesselWebUI

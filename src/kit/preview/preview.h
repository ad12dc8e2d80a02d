// vorxkit preview: every page of a magazine as the reader shows it, before anyone reads it.
//
// From a source folder (its manifest, built as vorxkit build builds it, into a temporary
// folder) or from a magazine folder (vorx.AVD and vorx.cfg, copied into one), the reader itself
// runs headless with its own font, palette and colour scheme (see preview_plan.h), and each
// contents page and each article page is cut from its pictures into a PNG of 320 x 219. Beside
// them an index.html shows them all in order, each with the warnings that concern it: the
// contents' layout on its contents page, an article's own (its typographic characters, no text)
// on its first page, the rest at the top.
//
// Each page of the sheet links to the web reader at that page: a web build of the reader is
// copied into reader/ and the magazine into magazine/, and the reader, run headless again with a
// mouse as the web reader has one, writes the link of each screen the pictures were taken of
// (kit/site/reader_links.h). Without a web build the sheet says so and links nothing.
//
// The output folder is written whole and moved into place at the end; it must be absent, empty
// or an earlier output of the kit, which is replaced.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kit {

struct PreviewRequest {
    std::filesystem::path source;  // a source folder or its manifest, or a magazine folder
    std::filesystem::path output;  // the folder for the pictures and index.html
    std::filesystem::path reader;  // the vorx to run
    // The web build to copy (see find_web_build); empty: the installation's or the build tree's.
    std::filesystem::path web;
    bool no_web_reader = false;  // no web reader and no links
    // Progress as it comes (called often; may be empty): "pictured" while the reader takes the
    // pictures, then "written" while the pages are cut out, with the pages done so far of all.
    std::function<void(const char* stage, int done, int of)> progress;
};

struct PreviewResult {
    int contents_pages = 0;
    int article_pages = 0;
    int articles = 0;
    size_t warnings = 0;     // on the sheet, the magazine's faults among them
    int linked = 0;          // pages that link to the web reader at themselves
    std::string links_note;  // why the others do not; empty when all do
};

// KitError for a source that does not build, a folder that holds no magazine, a reader that
// cannot run it or stops before the last picture (with its message), an output folder taken.
PreviewResult make_preview(const PreviewRequest& request);

}  // namespace kit

// One magazine as a static site: index.html with its contents pages (their section pictures as
// PNG, every title linked), one page per article with all its text (page breaks kept as
// marks), the magazine's own files in magazine/ for the web reader, a style sheet. Every page
// reads without JavaScript and links to the same place in the web reader.
#pragma once

#include <string>
#include <vector>

#include "kit/site/magazine_input.h"
#include "kit/site/site_output.h"

namespace kit {

struct ExportOptions {
    // The web reader's page, relative to the export's folder ("reader/index.html"); empty when
    // there is none to link to.
    std::string reader;
    // The magazine/ folder of the export as the reader's page finds it ("../magazine/").
    std::string magazine_from_reader;
    // Links that open the reader at each article (made by running the reader headless, see
    // reader_links.h); without them the links open the magazine at its start.
    bool place_links = true;
    // The shelf's page relative to the export's folder, for a link back; empty for none.
    std::string shelf;
    // The magazine's language in place of the one its archive records (Polish without one);
    // an article's own, where the archive records one, stays.
    std::string language;
};

// What the search of a shelf needs of one article.
struct SearchDocument {
    int record = 0;
    std::string title;
    std::string language;
    std::vector<std::string> pages;  // the article's pages, "\n" between lines
    std::string page;                // the article's page, relative to the export's folder
    std::vector<std::string> at;     // for each page, the "at=VALUE" that opens the reader there
};

struct ExportSummary {
    int articles = 0;
    int missing = 0;         // articles the contents name that the archive lacks
    int placed = 0;          // articles whose reader link opens the article itself
    std::string links_note;  // why some reader links open the magazine at its start
    std::vector<SearchDocument> documents;
};

// The export's files under `prefix` ("" or "issues/a/") of the output. KitError when the
// magazine has no contents.
ExportSummary export_magazine(const MagazineInput& magazine, SiteOutput& out, const std::string& prefix,
                              const ExportOptions& options);

// The style sheet the export's pages share.
extern const char* const export_style;

}  // namespace kit

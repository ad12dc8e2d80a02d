// One magazine as a static site: index.html with its contents pages (their section pictures as
// PNG, every title linked), one page per article with all its text (page breaks kept as
// marks), the magazine's own files in magazine/ for the web reader, a style sheet. Every page
// reads without JavaScript and links to the same place in the web reader.
#pragma once

#include <string>
#include <vector>

#include "kit/formats/issue_info.h"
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
    // Where the export will be read ("https://example.org/vorx/12/"), for the absolute links Open
    // Graph and the citation tags want; empty: the links stay relative.
    std::string base_url;
    // The language of the pages' own words (links, marks; site_words.h).
    std::string words = "en";
    // Readers run side by side for the links (0: one a core, at most four).
    size_t reader_jobs = 0;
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
    IssueInfo info;        // the issue's title, number and date (issue.txt)
    std::string heading;   // the issue as its pages name it (issue_heading)
    std::string language;  // the magazine's language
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

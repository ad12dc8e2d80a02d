// A shelf of issues in one folder: pages of covers with the issues' names and a search box, the
// web reader in reader/, each issue's export in issues/NAME/, the search's index and each
// issue's documents in search/ beside the search library and the page's script.
//
//   index.html, shelf-2.html, ...   the shelf, a page of covers at a time (shelf_pages.h)
//   reader/          the web reader (the web build's page, scripts and wasm)
//   search/          minisearch.js, shelf.js (from the web build); index/ (search_index.h);
//                    docs/SLOT.json (one issue's articles: titles, text, links)
//   issues/NAME/     the export of one issue (index.html, article-K.html, pictures/,
//                    magazine/), cover.png (its first title picture)
//   .vorxkit-shelf/  what the next run keeps (shelf_state.h)
//
// The issues are made on several cores at once. Given the shelf it made before, vorxkit site
// makes again only the issues whose magazine changed (by content) and keeps the others' files
// as they stand; the shelf is replaced as a whole once the new one is complete.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kit {

struct ShelfOptions {
    std::string title;          // the shelf's heading; empty: "Magazines" in the site's words
    std::filesystem::path web;  // the web build's folder (index.html, vorx.wasm, search/...)
    std::string language;       // the site's words, "pl" or "en"; empty: the issues' own language
    std::string base_url;       // where the shelf will be read, for the exports' tags; may be empty
    size_t jobs = 0;            // issues made at once; 0: one a core
};

struct ShelfIssue {
    std::string path;  // as given
    std::string name;
    std::string slug;  // its folder under issues/
    bool made = false;
    bool kept = false;  // unchanged since the shelf before: its files kept as they stood
    std::string error;  // why it was skipped
    int articles = 0;
    int placed = 0;          // articles whose reader link opens the article itself
    std::string links_note;  // why the others open the magazine at its start
};

struct ShelfSummary {
    std::vector<ShelfIssue> issues;    // in the order given
    std::vector<std::string> dropped;  // issues of the shelf before that are no longer named
};

// Makes the shelf at `place` from the magazines in `paths`. An issue that cannot be read is
// skipped and named; progress (one line an issue, in the order given) goes to `progress`.
// KitError when the web build is incomplete or the place cannot be written; also when no issue
// could be made.
ShelfSummary make_shelf(const std::vector<std::string>& paths, const std::filesystem::path& place,
                        const ShelfOptions& options, const std::function<void(const std::string&)>& progress);

// The web build's folder: the one given, else the data folder of an installation
// (PREFIX/share/vorx/web beside PREFIX/bin/vorxkit, the package vorx-web's), else the build
// tree's build-web/www beside build/vorxkit. KitError naming that package, and of the places it
// looked those that are there, when none holds the reader and the search.
std::filesystem::path find_web_build(const std::filesystem::path& given);

// KitError when the output's place lies inside the web build it copies from (the copy would
// take in its own files as it grows).
void check_outside_web_build(const std::filesystem::path& place, const std::filesystem::path& web);

}  // namespace kit

// A shelf of issues in one folder: index.html with a cover and the name of each issue and a
// search box, the web reader in reader/, each issue's export in issues/NAME/, the search's
// documents in search/ beside the search library and the page's script.
//
//   index.html  style.css
//   reader/     the web reader (the web build's page, scripts and wasm)
//   search/     minisearch.js, shelf.js (from the web build), NAME.json (one issue's articles)
//   issues/NAME/  the export of one issue (index.html, article-K.html, pictures/, magazine/),
//                 cover.png (its first title picture)
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kit {

struct ShelfOptions {
    std::string title = "Magazines";
    std::filesystem::path web;  // the web build's folder (index.html, vorx.wasm, search/...)
};

struct ShelfIssue {
    std::string path;  // as given
    std::string name;
    std::string slug;  // its folder under issues/
    bool made = false;
    std::string error;  // why it was skipped
    int articles = 0;
    int placed = 0;          // articles whose reader link opens the article itself
    std::string links_note;  // why the others open the magazine at its start
};

// Makes the shelf at `place` from the magazines in `paths`, one at a time. An issue that cannot
// be read is skipped and named; progress (one line an issue) goes to `progress`. KitError when
// the web build is incomplete or the place cannot be written; also when no issue could be made.
std::vector<ShelfIssue> make_shelf(const std::vector<std::string>& paths, const std::filesystem::path& place,
                                   const ShelfOptions& options,
                                   const std::function<void(const std::string&)>& progress);

// The web build's folder: the one given, else the data folder of an installation
// (PREFIX/share/vorx/web beside PREFIX/bin/vorxkit, the package vorx-web's), else the build
// tree's build-web/www beside build/vorxkit. KitError naming that package, and of the places it
// looked those that are there, when none holds the reader and the search.
std::filesystem::path find_web_build(const std::filesystem::path& given);

// KitError when the output's place lies inside the web build it copies from (the copy would
// take in its own files as it grows).
void check_outside_web_build(const std::filesystem::path& place, const std::filesystem::path& web);

}  // namespace kit

#include "kit/site/shelf_site.h"

#include <unistd.h>

#include <algorithm>
#include <set>

#include "kit/formats/png_image.h"
#include "kit/site/export_site.h"
#include "kit/site/magazine_input.h"
#include "kit/site/magazine_view.h"
#include "kit/site/site_output.h"
#include "kit/site/web_text.h"

namespace kit {

namespace {

namespace fs = std::filesystem;

// What a web build must hold for a shelf.
const char* const web_files[] = {"index.html",           "reader.js",      "vorx.js", "vorx.wasm",
                                 "search/minisearch.js", "search/shelf.js"};

bool complete_web_build(const fs::path& dir) {
    std::error_code ec;
    for (const char* f : web_files)
        if (!fs::is_regular_file(dir / f, ec)) return false;
    return true;
}

std::string slug_of(const std::string& name) {
    std::string s;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        s += keep ? char(c) : '-';
    }
    while (!s.empty() && s.front() == '-') s.erase(s.begin());
    return s.empty() ? "issue" : s;
}

const char* const shelf_style =
    R"(.shelf { list-style: none; padding: 0; display: grid; grid-template-columns: repeat(auto-fill, minmax(15rem, 1fr)); gap: 1.2rem; }
.shelf li { margin: 0; }
.shelf .name { display: block; font-weight: bold; margin: .3rem 0 0; }
.shelf .cover-missing { display: flex; align-items: center; justify-content: center; aspect-ratio: 8 / 5; border: 1px dashed var(--line); color: var(--soft); }
form.search { display: flex; flex-wrap: wrap; gap: .5rem; align-items: center; margin: .8rem 0 1rem; }
form.search input { flex: 1 1 12rem; font: inherit; padding: .35rem .5rem; }
form.search button { font: inherit; padding: .35rem .8rem; }
#results ol { padding-left: 1.4rem; }
#results li { margin: 0 0 .9rem; }
#results .where { color: var(--soft); font-size: .9rem; }
#results .snippet { margin: .15rem 0 0; }
mark { background: #ffe27a; color: #000; }
)";

std::string json_list(const std::vector<std::string>& items) {
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + json_string(items[i]);
    return s + "]";
}

}  // namespace

fs::path find_web_build(const fs::path& given) {
    if (!given.empty()) {
        if (!complete_web_build(given))
            throw KitError(given.string() +
                           ": not a web build of the reader (it needs index.html, vorx.wasm and "
                           "search/minisearch.js; 'make web' makes one)");
        return given;
    }
    // An installation's (PREFIX/share/vorx/web beside PREFIX/bin/vorxkit: the package vorx-web
    // puts it in /usr/share/vorx/web), and, for a kit in a build tree (its CMakeCache.txt beside
    // it), the one `make web` makes beside that tree.
    std::vector<fs::path> candidates;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path bin = exe.parent_path();
        candidates.push_back(bin.parent_path() / "share" / "vorx" / "web");
        if (fs::exists(bin / "CMakeCache.txt", ec)) candidates.push_back(bin.parent_path() / "build-web" / "www");
    }
    for (const fs::path& c : candidates)
        if (complete_web_build(c)) return c;
    // Only the places that are there are named: the others say nothing of use.
    std::string there;
    for (const fs::path& c : candidates)
        if (fs::is_directory(c, ec)) there += (there.empty() ? "" : ", ") + c.string();
    throw KitError("no web build of the reader found" +
                   (there.empty() ? std::string() : " (" + there + " lacks some of its files)") +
                   ": install the package vorx-web, or give one with --web DIR ('make web' makes one)");
}

void check_outside_web_build(const fs::path& place, const fs::path& web) {
    std::error_code ec;
    const fs::path w = fs::weakly_canonical(web, ec);
    const fs::path p = fs::weakly_canonical(fs::absolute(place, ec), ec);
    auto [end, rest] = std::mismatch(w.begin(), w.end(), p.begin(), p.end());
    if (end == w.end())
        throw KitError(place.string() + ": inside the web build " + web.string() + "; write the site elsewhere");
}

std::vector<ShelfIssue> make_shelf(const std::vector<std::string>& paths, const fs::path& place,
                                   const ShelfOptions& options,
                                   const std::function<void(const std::string&)>& progress) {
    const fs::path web = find_web_build(options.web);
    if (place.extension() == ".zip" || place.extension() == ".ZIP")
        throw KitError(place.string() + ": a shelf is written to a folder, not a zip");
    check_outside_web_build(place, web);
    std::unique_ptr<SiteOutput> out = open_output(place, "vorxkit site");

    out->put_tree(web, "reader/", {"sample", "search", ".vorxkit-output"});
    out->put_tree(web / "search", "search/");

    std::vector<ShelfIssue> issues;
    std::set<std::string> slugs;
    std::string items;
    int made = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        ShelfIssue issue;
        issue.path = paths[i];
        const std::string count = "[" + std::to_string(i + 1) + "/" + std::to_string(paths.size()) + "] ";
        try {
            MagazineInput magazine = open_magazine(paths[i]);
            issue.name = magazine.name;
            std::string slug = slug_of(magazine.name);
            for (int n = 2; slugs.count(slug); ++n) slug = slug_of(magazine.name) + "-" + std::to_string(n);
            issue.slug = slug;
            const std::string prefix = "issues/" + slug + "/";
            ExportOptions eo;
            eo.reader = "../../reader/index.html";
            eo.shelf = "../../index.html";
            const std::string from_reader = "../" + prefix + "magazine/";
            eo.magazine_from_reader = from_reader;
            ExportSummary summary = export_magazine(magazine, *out, prefix, eo);
            std::optional<Image> cover = read_first_title(magazine.archive);
            if (cover)
                out->put(prefix + "cover.png",
                         encode_png_indexed(cover->width, cover->height, cover->indices, cover->palette));
            // The issue's search documents: its articles, addresses relative to the shelf.
            std::string json = "[\n";
            for (size_t d = 0; d < summary.documents.size(); ++d) {
                const SearchDocument& doc = summary.documents[d];
                json += std::string(d ? ",\n" : "") +
                        "{\"id\":" + json_string(slug + "/" + std::to_string(doc.record)) +
                        ",\"title\":" + json_string(doc.title) + ",\"lang\":" + json_string(doc.language) +
                        ",\"pages\":" + json_list(doc.pages) + ",\"page\":" + json_string(prefix + doc.page) +
                        ",\"reader\":" + json_string(reader_link("reader/index.html", from_reader)) +
                        ",\"at\":" + json_list(doc.at) + "}";
            }
            json += "\n]\n";
            out->put("search/" + slug + ".json", json);

            items += "<li data-documents=\"search/" + html_escape(url_part(slug)) + ".json\" data-name=\"" +
                     html_escape(magazine.name) + "\">\n<a href=\"" + html_escape(prefix) + "index.html\">";
            if (cover)
                items += "<img class=\"cover\" src=\"" + html_escape(prefix) +
                         "cover.png\" width=\"320\" height=\"200\" alt=\"\">";
            else
                items += "<span class=\"cover-missing\" lang=\"en\">no title picture</span>";
            items += "<span class=\"name\">" + html_escape(magazine.name) + "</span></a>\n<a lang=\"en\" href=\"" +
                     html_escape(reader_link("reader/index.html", from_reader)) +
                     "\">Open in the web reader</a>\n</li>\n";
            slugs.insert(slug);
            issue.made = true;
            issue.articles = summary.articles;
            issue.placed = summary.placed;
            issue.links_note = summary.links_note;
            ++made;
            progress(count + magazine.name + ": " + std::to_string(summary.articles) + " articles" +
                     (summary.missing ? ", " + std::to_string(summary.missing) + " without their entry" : ""));
        } catch (const std::exception& e) {
            // A write into the shelf that failed (a full disk) is no fault of the issue's: the
            // whole shelf is given up, and the old one stays.
            if (out->broken()) throw;
            issue.error = e.what();
            progress(count + paths[i] + ": skipped: " + issue.error);
        }
        issues.push_back(std::move(issue));
    }
    if (made == 0) throw KitError("no issue could be made; nothing written");

    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        html_escape(options.title) + "</title>\n<style>\n" + export_style + shelf_style +
        "</style>\n"
        "<script src=\"search/minisearch.js\" defer></script>\n"
        "<script src=\"search/shelf.js\" defer></script>\n</head>\n<body>\n<header>\n<h1>" +
        html_escape(options.title) +
        "</h1>\n<form class=\"search\" role=\"search\" id=\"search\" action=\"\" method=\"get\">\n"
        "<label for=\"q\">Search every issue</label>\n"
        "<input type=\"search\" id=\"q\" name=\"q\" autocomplete=\"off\">\n"
        "<button type=\"submit\">Search</button>\n</form>\n"
        "<noscript><p>The search needs JavaScript; every issue below reads without it.</p></noscript>\n"
        "<div id=\"results\" aria-live=\"polite\"></div>\n</header>\n<main>\n<h2>Issues</h2>\n"
        "<ul class=\"shelf\" lang=\"pl\">\n" +
        items + "</ul>\n</main>\n</body>\n</html>\n";
    out->put("index.html", page);
    out->commit();
    return issues;
}

}  // namespace kit

#include "kit/site/export_site.h"

#include <map>

#include "common/magazine_format.h"
#include "kit/formats/page_language.h"
#include "kit/formats/png_image.h"
#include "kit/reader/reader_process.h"
#include "kit/site/magazine_view.h"
#include "kit/site/reader_links.h"
#include "kit/site/web_text.h"

namespace kit {

const char* const export_style =
    R"(:root { color-scheme: light dark; --paper: #f6f4ee; --ink: #1d1d28; --soft: #5b5b6e; --line: #c9c6ba; }
@media (prefers-color-scheme: dark) { :root { --paper: #16161e; --ink: #e8e6df; --soft: #a4a2b4; --line: #3a3a48; } }
* { box-sizing: border-box; }
body { margin: 0; background: var(--paper); color: var(--ink); font: 1rem/1.5 system-ui, sans-serif; }
header, main, footer { max-width: 44rem; margin: 0 auto; padding: 0 1rem; }
header { padding-top: 1rem; }
h1 { font-size: 1.6rem; margin: .2rem 0 .6rem; }
a { color: inherit; }
nav ul { list-style: none; padding: 0; margin: .4rem 0; display: flex; flex-wrap: wrap; gap: .4rem 1.2rem; }
.contents-page { margin: 1.2rem 0 2rem; }
.contents-page img, .cover { display: block; max-width: 100%; height: auto; image-rendering: pixelated; }
.lines { list-style: none; padding: 0; margin: .4rem 0; font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
.lines li { white-space: pre; min-height: 1.5em; overflow-x: auto; }
.lines .heading { font-weight: bold; }
.mark a.open { margin-left: .6rem; }
.mark { font-size: .8rem; font-weight: normal; color: var(--soft); border-top: 1px dashed var(--line); margin: 1.4rem 0 .4rem; padding-top: .2rem; }
pre.text { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 1rem; margin: 0; white-space: pre-wrap; overflow-wrap: anywhere; }
.missing { color: var(--soft); font-style: italic; }
footer { color: var(--soft); font-size: .85rem; padding-bottom: 2rem; }
)";

namespace {

std::string article_file(int record) { return "article-" + std::to_string(record) + ".html"; }

std::string page_head(const std::string& language, const std::string& title, const std::string& style) {
    return "<!DOCTYPE html>\n<html lang=\"" + html_escape(language) +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           html_escape(title) + "</title>\n<style>\n" + style + "</style>\n</head>\n<body>\n";
}

// Navigation links in English, the pages' own language aside.
struct Link {
    std::string href, text, rel;
};
std::string nav(const std::string& label, const std::vector<Link>& links) {
    bool any = false;
    for (const Link& l : links) any = any || !l.href.empty();
    if (!any) return {};
    std::string s = "<nav lang=\"en\" aria-label=\"" + label + "\"><ul>";
    for (const Link& l : links) {
        if (l.href.empty()) continue;
        s += "<li><a href=\"" + html_escape(l.href) + "\"" + (l.rel.empty() ? "" : " rel=\"" + l.rel + "\"") + ">" +
             html_escape(l.text) + "</a></li>";
    }
    return s + "</ul></nav>\n";
}

// Where the web reader opens for each record (0: the contents), one link a page.
struct ReaderPlaces {
    const ExportOptions& options;
    std::map<int, std::vector<std::string>> at;

    // The "at=VALUE" of a record's page; empty when the reader could not reach it.
    std::string at_of(int record, size_t page = 0) const {
        auto it = at.find(record);
        return it == at.end() || page >= it->second.size() ? std::string() : it->second[page];
    }
    // The link to the web reader there (at its start without a place); empty with no reader.
    std::string link(int record, size_t page = 0) const {
        if (options.reader.empty()) return {};
        return reader_link(options.reader, options.magazine_from_reader, at_of(record, page));
    }
};

// The reader run headless on the magazine for the places of its contents and articles.
std::map<int, std::vector<std::string>> find_places(const MagazineInput& magazine, const std::vector<Article>& articles,
                                                    const ExportOptions& options, std::string& links_note) {
    if (options.reader.empty() || !options.place_links || magazine.config.empty()) return {};
    std::vector<ArticlePlace> wanted = {{0, 0, 0, 1}};
    for (const Article& a : articles)
        if (!a.missing)
            wanted.push_back({a.record, a.contents_page, a.contents_line, std::max<int>(1, int(a.pages.size()))});
    return article_links(find_reader(), magazine, wanted, links_note);
}

// The magazine's files, for the web reader.
void put_magazine_files(const MagazineInput& magazine, SiteOutput& out, const std::string& prefix) {
    const std::string folder = prefix + "magazine/";
    out.put(folder + vorx::format::archive_file, magazine.archive_bytes);
    if (!magazine.config.empty()) out.put(folder + vorx::format::config_file, magazine.config);
    if (!magazine.module.empty()) out.put(folder + vorx::format::module_file, magazine.module);
}

void put_section_pictures(const std::vector<Image>& pictures, SiteOutput& out, const std::string& prefix) {
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Image& p = pictures[i];
        out.put(prefix + "pictures/section-" + std::to_string(i + 1) + ".png",
                encode_png_indexed(p.width, p.height, p.indices, p.palette));
    }
}

// One contents page: its section picture, then its lines up to the last that is not blank.
std::string contents_page_html(const ContentsPage& page, size_t p, bool pictures, const PageLanguages& languages) {
    const std::string& lang = languages.magazine;
    const std::string id = "contents-" + std::to_string(p + 1);
    std::string html = "<section class=\"contents-page\" id=\"" + id + "\" aria-label=\"Contents, page " +
                       std::to_string(p + 1) + "\">\n";
    if (pictures && page.section_picture > 0)
        html += "<img src=\"pictures/section-" + std::to_string(page.section_picture) +
                ".png\" width=\"320\" height=\"50\" alt=\"\">\n";
    html += "<ul class=\"lines\">\n";
    size_t last = 0;
    for (size_t i = 0; i < page.lines.size(); ++i)
        if (page.lines[i].kind != LineKind::blank) last = i + 1;
    // The lines the reader draws over the section picture are blank on a page that has one
    // (its upper three): here the picture stands above the lines instead.
    size_t first = 0;
    if (pictures && page.section_picture > 0)
        while (first < 3 && first < last && page.lines[first].kind == LineKind::blank) ++first;
    for (size_t i = first; i < last; ++i) {
        const ContentsLine& line = page.lines[i];
        if (line.kind == LineKind::article)
            html +=
                "<li><a href=\"" + article_file(line.record) + "\"" +
                (languages.of(line.entry) == lang ? "" : " lang=\"" + html_escape(languages.of(line.entry)) + "\"") +
                ">" + html_escape(line.title) + "</a></li>\n";
        else if (line.kind == LineKind::heading)
            html += "<li class=\"heading\">" + html_escape(line.title) + "</li>\n";
        else
            html += "<li class=\"blank\" aria-hidden=\"true\">&#160;</li>\n";
    }
    return html + "</ul>\n</section>\n";
}

// index.html: the contents pages in use, every title linked to its article's page.
std::string contents_html(const MagazineInput& magazine, const std::vector<ContentsPage>& pages, size_t articles,
                          bool pictures, const PageLanguages& languages, const ExportOptions& options,
                          const ReaderPlaces& places) {
    std::string index = page_head(languages.magazine, magazine.name, export_style);
    index += "<header>\n" +
             nav("Site", {{options.shelf, "All issues", ""}, {places.link(0), "Open in the web reader", ""}}) + "<h1>" +
             html_escape(magazine.name) + "</h1>\n</header>\n<main>\n";
    for (size_t p = 0; p < pages_in_use(pages); ++p) index += contents_page_html(pages[p], p, pictures, languages);
    return index + "</main>\n<footer lang=\"en\"><p>" + std::to_string(articles) +
           " articles. Made with vorxkit export.</p></footer>\n</body>\n</html>\n";
}

// The text of an article's page, "\n" between its lines.
std::string page_text(const ArticlePage& page) {
    std::string text;
    for (size_t l = 0; l < page.lines.size(); ++l) {
        if (l) text += "\n";
        text += page.lines[l];
    }
    return text;
}

// An article's page: all its text, a mark where each of its pages begins.
std::string article_html(const std::vector<Article>& articles, size_t k, const std::string& magazine_name,
                         const std::string& article_lang, const ReaderPlaces& places) {
    const Article& a = articles[k];
    std::string html = page_head(article_lang, a.title + " — " + magazine_name, export_style);
    const std::string prev = k > 0 ? article_file(articles[k - 1].record) : "";
    const std::string next = k + 1 < articles.size() ? article_file(articles[k + 1].record) : "";
    const std::string links =
        nav("Article", {{prev, "← Previous", "prev"},
                        {"index.html#contents-" + std::to_string(a.contents_page + 1), "Contents", ""},
                        {next, "Next →", "next"},
                        {places.link(a.record), "Open in the web reader", ""}});
    html += "<header>\n" + links + "<p lang=\"en\">" + html_escape(magazine_name) + "</p>\n<h1>" +
            html_escape(a.title) + "</h1>\n</header>\n<main>\n<article>\n";
    if (a.missing)
        html += "<p class=\"missing\" lang=\"en\">The magazine has no entry " + html_escape(a.entry_shown) +
                " for this article.</p>\n";
    for (size_t p = 0; p < a.pages.size(); ++p) {
        const std::string id = "page-" + std::to_string(p + 1);
        html +=
            "<section id=\"" + id + "\" aria-labelledby=\"" + id + "-mark\">\n<h2 class=\"mark\" id=\"" + id +
            "-mark\" lang=\"en\">Page " + std::to_string(p + 1) +
            (places.at_of(a.record, p).empty() ? std::string()
                                               : " <a class=\"open\" href=\"" + html_escape(places.link(a.record, p)) +
                                                     "\">open this page in the web reader</a>") +
            "</h2>\n<pre class=\"text\">" + html_escape(page_text(a.pages[p])) + "</pre>\n</section>\n";
    }
    return html + "</article>\n</main>\n<footer>\n" + links + "</footer>\n</body>\n</html>\n";
}

// What the shelf's search takes of an article.
SearchDocument search_document(const Article& a, const std::string& article_lang, const ReaderPlaces& places) {
    std::vector<std::string> texts;
    for (const ArticlePage& page : a.pages) texts.push_back(page_text(page));
    std::vector<std::string> at;
    if (places.at.count(a.record)) at = places.at.at(a.record);
    return {a.record, a.title, article_lang, texts, article_file(a.record), at};
}

}  // namespace

ExportSummary export_magazine(const MagazineInput& magazine, SiteOutput& out, const std::string& prefix,
                              const ExportOptions& options) {
    const std::vector<ContentsPage> pages = read_contents_pages(magazine.archive);
    const std::vector<Article> articles = read_articles(magazine.archive, pages);
    const std::optional<std::vector<Image>> pictures = read_section_pictures(magazine.archive);
    PageLanguages languages = read_page_languages(magazine.archive);
    if (!options.language.empty()) languages.magazine = options.language;
    ExportSummary summary;
    const ReaderPlaces places{options, find_places(magazine, articles, options, summary.links_note)};
    put_magazine_files(magazine, out, prefix);
    if (pictures) put_section_pictures(*pictures, out, prefix);
    out.put(prefix + "index.html",
            contents_html(magazine, pages, articles.size(), pictures.has_value(), languages, options, places));
    for (size_t k = 0; k < articles.size(); ++k) {
        const Article& a = articles[k];
        const std::string& article_lang = languages.of(a.entry);
        out.put(prefix + article_file(a.record), article_html(articles, k, magazine.name, article_lang, places));
        summary.documents.push_back(search_document(a, article_lang, places));
        if (!places.at_of(a.record).empty()) ++summary.placed;
        ++summary.articles;
        if (a.missing) ++summary.missing;
    }
    return summary;
}

}  // namespace kit

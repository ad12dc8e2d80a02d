/*
 * Writes one magazine as a static site: a contents page, one page for each article, the pictures,
 * and the magazine's own files for the web reader. export_magazine reads everything from the
 * archive first, then runs the reader for the places its links open at, and only then writes
 * pages, since these carry the links and name the screen pictures. The pages are built as strings
 * by small functions that share the options, the issue's summary and ReaderPlaces. File names and
 * section ids are made in one place and linked from others, so both sides must change together.
 */
#include "kit/site/export_site.h"

#include <map>

#include "common/magazine_format.h"
#include "kit/formats/page_language.h"
#include "kit/formats/png_image.h"
#include "kit/reader/reader_process.h"
#include "kit/site/magazine_view.h"
#include "kit/site/reader_links.h"
#include "kit/site/site_words.h"
#include "kit/site/web_text.h"

namespace kit {

// Written into the head of both kinds of page, so a page keeps its look when it is opened alone.
// The dark scheme replaces just the four colour variables, so a new rule should use these rather
// than fixed colours; .served sets its own pair and looks the same in both schemes.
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
.cite { overflow-wrap: anywhere; }
.served { margin: 0; padding: .6rem 1rem; background: #ffe27a; color: #000; font-weight: bold; }
)";

namespace {

// Named by record and not by position, so the contents, the neighbouring articles, the citation
// and the search all reach the same file: record 12 is article-12.html.
std::string article_file(int record) { return "article-" + std::to_string(record) + ".html"; }

// Language and title are escaped here, while meta and style go in as they are: meta must be
// finished HTML, as meta_tag returns it.
std::string page_head(const std::string& language, const std::string& title, const std::string& style,
                      const std::string& meta = {}) {
    return "<!DOCTYPE html>\n<html lang=\"" + html_escape(language) +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           html_escape(title) + "</title>\n" + meta + "<style>\n" + style + "</style>\n</head>\n<body>\n";
}

// Only the content is escaped, so attribute and name must be fixed text from the code.
std::string meta_tag(const char* attribute, const std::string& name, const std::string& content) {
    return "<meta " + std::string(attribute) + "=\"" + name + "\" content=\"" + html_escape(content) + "\">\n";
}

// A file of the export as its readers reach it: absolute under the base address when there is
// one, else as it stands.
std::string address_of(const ExportOptions& options, const std::string& file) {
    if (options.base_url.empty()) return file;
    // A base address of "B" or "B/" gives "B/index.html" either way. The export's prefix is not
    // added, so the base must already lead to the folder the pages are in.
    return options.base_url + (options.base_url.back() == '/' ? "" : "/") + file;
}

// The date as the citation tags write it: 1996/05/17, 1996/05, 1996.
std::string citation_date(const std::string& date) {
    std::string d = date;
    for (char& c : d)
        if (c == '-') c = '/';
    return d;
}

// Open Graph's and the reference managers' tags of an article's page.
struct Picture {
    std::string file;  // empty for none
    // Width first, then height, as png_size returns them.
    std::pair<uint32_t, uint32_t> size;
};

std::string article_meta(const std::string& title, const Picture& picture, const std::string& page,
                         const std::string& language, const ExportSummary& issue, const ExportOptions& options) {
    std::string m = meta_tag("property", "og:type", "article") + meta_tag("property", "og:title", title) +
                    meta_tag("property", "og:site_name", issue.heading);
    // A page's own address is of use in its tags only when it is complete, so og:url and
    // citation_public_url are both left out without a base address.
    if (!options.base_url.empty()) m += meta_tag("property", "og:url", address_of(options, page));
    if (!picture.file.empty())
        m += meta_tag("property", "og:image", address_of(options, picture.file)) +
             meta_tag("property", "og:image:type", "image/png") +
             meta_tag("property", "og:image:width", std::to_string(picture.size.first)) +
             meta_tag("property", "og:image:height", std::to_string(picture.size.second)) +
             meta_tag("property", "og:image:alt", title + " — " + issue.heading);
    // A magazine that gives no title is cited under its heading, so the journal's name is still
    // filled in.
    m += meta_tag("name", "citation_title", title) +
         meta_tag("name", "citation_journal_title", issue.info.title.empty() ? issue.heading : issue.info.title);
    if (!issue.info.number.empty()) m += meta_tag("name", "citation_issue", issue.info.number);
    if (!issue.info.date.empty())
        m += meta_tag("name", "citation_date", citation_date(issue.info.date)) +
             meta_tag("name", "citation_publication_date", citation_date(issue.info.date));
    m += meta_tag("name", "citation_language", language);
    if (!options.base_url.empty()) m += meta_tag("name", "citation_public_url", address_of(options, page));
    return m;
}

// "Cite: “Title”. Vorx 12 (1996-05). ADDRESS", the address the page's own once it is read from a
// server (a script puts it in; without one it stays what the export knows).
std::string cite_line(const std::string& title, const std::string& page, const ExportSummary& issue,
                      const ExportOptions& options, const SiteWords& words) {
    const std::string address = address_of(options, page);
    std::string line = "<p class=\"cite\"><span lang=\"" + words.lang + "\">" + words.cite + ":</span> “" +
                       html_escape(title) + "”. " + html_escape(issue.heading) + ". <a class=\"cite-link\" href=\"" +
                       html_escape(page) + "\">" + html_escape(address) + "</a></p>\n";
    // Without a base address the link's text is just a file name such as article-12.html. The
    // browser has resolved a.href to the full address, which the script shows instead unless the
    // page was opened from disk.
    if (options.base_url.empty())
        line +=
            "<script>for (const a of document.querySelectorAll('a.cite-link')) "
            "if (location.protocol !== 'file:') a.textContent = a.href;</script>\n";
    return line;
}

// Navigation links in the site's words, the pages' own language aside.
struct Link {
    // An empty href drops the link from the navigation, and an empty rel leaves out the attribute.
    std::string href, text, rel;
};
std::string nav(const std::string& lang, const std::string& label, const std::vector<Link>& links) {
    // Callers pass links without checking them, such as the previous one of the first article.
    // When none has an address the whole element is left out, so that no empty navigation is
    // announced to a screen reader.
    bool any = false;
    for (const Link& l : links) any = any || !l.href.empty();
    if (!any) return {};
    std::string s = "<nav lang=\"" + lang + "\" aria-label=\"" + label + "\"><ul>";
    for (const Link& l : links) {
        if (l.href.empty()) continue;
        s += "<li><a href=\"" + html_escape(l.href) + "\"" + (l.rel.empty() ? "" : " rel=\"" + l.rel + "\"") + ">" +
             html_escape(l.text) + "</a></li>";
    }
    return s + "</ul></nav>\n";
}

// Where the web reader opens for each record (0: the contents), one link a page.
struct ReaderPlaces {
    // Held by reference, so the options must outlive this object; within one export_magazine call
    // they do.
    const ExportOptions& options;
    // By record, with one value for each page in page order; at_of counts pages from 0.
    std::map<int, std::vector<std::string>> at;

    // The "at=VALUE" of a record's page; empty when the reader could not reach it.
    std::string at_of(int record, size_t page = 0) const {
        auto it = at.find(record);
        // An unknown record and a page past the known places both give an empty string: with two
        // places for an article of three pages, page index 2 has none.
        return it == at.end() || page >= it->second.size() ? std::string() : it->second[page];
    }
    // The link to the web reader there (at its start without a place); empty with no reader.
    std::string link(int record, size_t page = 0) const {
        if (options.reader.empty()) return {};
        return reader_link(options.reader, options.magazine_from_reader, at_of(record, page));
    }
};

// The reader run headless on the magazine for the places of its contents and articles.
// The first screen of each article as the reader draws it, from the same runs (PNG).
std::map<int, std::vector<std::string>> find_places(const MagazineInput& magazine, const std::vector<Article>& articles,
                                                    const ExportOptions& options, std::string& links_note,
                                                    std::map<int, Bytes>& shots) {
    // Without a reader address, with place links turned off or without a config the reader is not
    // run. No places are known then, and a link to the reader, if there is one, opens at its
    // start.
    if (options.reader.empty() || !options.place_links || magazine.config.empty()) return {};
    // The first entry, record 0 with one page, stands for the contents. Missing articles are not
    // asked for, and an article without pages is still asked for as one page.
    std::vector<ArticlePlace> wanted = {{0, 0, 0, 1, false}};
    for (const Article& a : articles)
        if (!a.missing)
            wanted.push_back({a.record, a.contents_page, a.contents_line, std::max<int>(1, int(a.pages.size())), true});
    return article_links(find_reader(), magazine, wanted, links_note, options.reader_jobs, &shots);
}

// A PNG's width and height from its header; zeros when it has none.
std::pair<uint32_t, uint32_t> png_size(const Bytes& png) {
    int width = 0, height = 0;
    if (!png_dimensions(png, width, height)) return {0, 0};
    return {uint32_t(width), uint32_t(height)};
}

// Used both for writing the picture and for naming it in the article's tags. The path has no
// prefix, because the pages lie in the same folder as pictures/.
std::string screen_file(int record) { return "pictures/article-" + std::to_string(record) + ".png"; }

// The magazine's files, for the web reader.
void put_magazine_files(const MagazineInput& magazine, SiteOutput& out, const std::string& prefix) {
    const std::string folder = prefix + "magazine/";
    out.put(folder + vorx::format::archive_file, magazine.archive_bytes);
    // An empty config or module means the magazine has none, so no file is written rather than an
    // empty one.
    if (!magazine.config.empty()) out.put(folder + vorx::format::config_file, magazine.config);
    if (!magazine.module.empty()) out.put(folder + vorx::format::module_file, magazine.module);
}

void put_section_pictures(const std::vector<Image>& pictures, SiteOutput& out, const std::string& prefix) {
    // Files count from 1 while the vector counts from 0: pictures[0] becomes section-1.png. This
    // matches section_picture in contents_page_html, where 0 stands for no picture.
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Image& p = pictures[i];
        out.put(prefix + "pictures/section-" + std::to_string(i + 1) + ".png",
                encode_png_indexed(p.width, p.height, p.indices, p.palette));
    }
}

// One contents page: its section picture, then its lines up to the last that is not blank.
std::string contents_page_html(const ContentsPage& page, size_t p, bool pictures, const PageLanguages& languages) {
    const std::string& lang = languages.magazine;
    // Article pages link back to this id as index.html#contents-N, also counted from 1.
    const std::string id = "contents-" + std::to_string(p + 1);
    std::string html = "<section class=\"contents-page\" id=\"" + id + "\" aria-label=\"Contents, page " +
                       std::to_string(p + 1) + "\">\n";
    if (pictures && page.section_picture > 0)
        html += "<img src=\"pictures/section-" + std::to_string(page.section_picture) +
                ".png\" width=\"320\" height=\"50\" alt=\"\">\n";
    html += "<ul class=\"lines\">\n";
    // One past the last line that is not blank: for blank, heading, article, blank, blank it is 3.
    // A page of blanks leaves it at 0 and the list empty.
    size_t last = 0;
    for (size_t i = 0; i < page.lines.size(); ++i)
        if (page.lines[i].kind != LineKind::blank) last = i + 1;
    // The lines the reader draws over the section picture are blank on a page that has one
    // (its upper three): here the picture stands above the lines instead.
    size_t first = 0;
    // Stops at the first line with text, so no title is lost: for blank, blank, heading it skips
    // two lines, not three. The test against last also keeps the index inside page.lines.
    if (pictures && page.section_picture > 0)
        while (first < 3 && first < last && page.lines[first].kind == LineKind::blank) ++first;
    // Blank lines between the others stay as items to keep the page's spacing, but are hidden from
    // screen readers. An article's title names its language only when it differs from the
    // magazine's, which the html element already carries.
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
std::string contents_html(const ExportSummary& issue, const std::vector<ContentsPage>& pages, size_t articles,
                          bool pictures, const PageLanguages& languages, const ExportOptions& options,
                          const ReaderPlaces& places) {
    const SiteWords& words = site_words(options.words);
    std::string meta = meta_tag("property", "og:type", "website") + meta_tag("property", "og:title", issue.heading);
    if (!options.base_url.empty()) meta += meta_tag("property", "og:url", address_of(options, "index.html"));
    std::string index = page_head(languages.magazine, issue.heading, export_style, meta);
    // The navigation and the footer are in the site's words and carry their own lang, since the
    // page itself is marked with the magazine's language. An export with neither a shelf nor a
    // reader gets no navigation here.
    index +=
        "<header>\n" +
        nav(words.lang, "Site", {{options.shelf, words.all_issues, ""}, {places.link(0), words.open_in_reader, ""}}) +
        "<h1>" + html_escape(issue.heading) + "</h1>\n</header>\n<main>\n";
    // Only the pages in use are written; the id still comes from the page's place in the whole
    // list, so links from the articles fit.
    for (size_t p = 0; p < pages_in_use(pages); ++p) index += contents_page_html(pages[p], p, pictures, languages);
    return index + "</main>\n<footer lang=\"" + words.lang + "\"><p>" + std::to_string(articles) + " " +
           words.articles_made_with + "</p></footer>\n" + served_note_script(words) + "</body>\n</html>\n";
}

// The text of an article's page, "\n" between its lines.
std::string page_text(const ArticlePage& page) {
    std::string text;
    for (size_t l = 0; l < page.lines.size(); ++l) {
        // The break goes before each line but the first, so the text does not end in an empty
        // line.
        if (l) text += "\n";
        text += page.lines[l];
    }
    return text;
}

// An article's page: all its text, a mark where each of its pages begins.
std::string article_html(const std::vector<Article>& articles, size_t k, const ExportSummary& issue,
                         const std::string& article_lang, const ReaderPlaces& places, const Picture& picture) {
    const Article& a = articles[k];
    const ExportOptions& options = places.options;
    const SiteWords& words = site_words(options.words);
    const std::string& magazine_name = issue.heading;
    std::string html = page_head(article_lang, a.title + " — " + magazine_name, export_style,
                                 article_meta(a.title, picture, article_file(a.record), article_lang, issue, options));
    // Neighbours go by position in the list, not by record number. The first and the last article
    // get an empty name on one side, which nav leaves out.
    const std::string prev = k > 0 ? article_file(articles[k - 1].record) : "";
    const std::string next = k + 1 < articles.size() ? article_file(articles[k + 1].record) : "";
    // Built once and used in both the header and the footer. contents_page counts from 0 and the
    // ids from 1, so an article on contents page 0 links to #contents-1.
    const std::string links = nav(words.lang, "Article",
                                  {{prev, words.previous, "prev"},
                                   {"index.html#contents-" + std::to_string(a.contents_page + 1), words.contents, ""},
                                   {next, words.next, "next"},
                                   {places.link(a.record), words.open_in_reader, ""}});
    html += "<header>\n" + links + "<p lang=\"" + words.lang + "\">" + html_escape(magazine_name) + "</p>\n<h1>" +
            html_escape(a.title) + "</h1>\n</header>\n<main>\n<article>\n";
    // This note is fixed English text, so it is marked as such whatever the article's language.
    // The page is written all the same, which keeps the links from the contents and the neighbours
    // working.
    if (a.missing)
        html += "<p class=\"missing\" lang=\"en\">The magazine has no entry " + html_escape(a.entry_shown) +
                " for this article.</p>\n";
    // The link beside a page's mark is shown only when the place of that very page is known.
    // places.link would otherwise fall back to the reader's start, which is no use as a link to
    // one page.
    for (size_t p = 0; p < a.pages.size(); ++p) {
        const std::string id = "page-" + std::to_string(p + 1);
        html +=
            "<section id=\"" + id + "\" aria-labelledby=\"" + id + "-mark\">\n<h2 class=\"mark\" id=\"" + id +
            "-mark\" lang=\"" + words.lang + "\">" + words.page + " " + std::to_string(p + 1) +
            (places.at_of(a.record, p).empty() ? std::string()
                                               : " <a class=\"open\" href=\"" + html_escape(places.link(a.record, p)) +
                                                     "\">" + words.open_page_in_reader + "</a>") +
            "</h2>\n<pre class=\"text\">" + html_escape(page_text(a.pages[p])) + "</pre>\n</section>\n";
    }
    return html + "</article>\n</main>\n<footer>\n" + links +
           cite_line(a.title, article_file(a.record), issue, options, words) + "</footer>\n" +
           served_note_script(words) + "</body>\n</html>\n";
}

// What the shelf's search takes of an article.
SearchDocument search_document(const Article& a, const std::string& article_lang, const ReaderPlaces& places) {
    // One text for each page rather than one for the article, so that a text and the place in at
    // with the same index belong together. at can be shorter, or empty when the reader found no
    // place.
    std::vector<std::string> texts;
    for (const ArticlePage& page : a.pages) texts.push_back(page_text(page));
    std::vector<std::string> at;
    // The count comes first because std::map::at throws for a record it does not hold.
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
    // A language given in the options wins over the one the archive names. This has to come before
    // the summary and the pages take the language from here.
    if (!options.language.empty()) languages.magazine = options.language;
    ExportSummary summary;
    summary.info = read_issue_info(magazine.archive);
    summary.heading = issue_heading(summary.info, magazine.name);
    summary.language = languages.magazine;
    std::map<int, Bytes> shots;
    // find_places also fills summary.links_note and shots, so it must run before the pictures are
    // written and before any page is built.
    const ReaderPlaces places{options, find_places(magazine, articles, options, summary.links_note, shots)};
    put_magazine_files(magazine, out, prefix);
    // An archive without section pictures is no error: the contents pages are told so and leave
    // out their images and the skipping of blank lines.
    if (pictures) put_section_pictures(*pictures, out, prefix);
    for (const auto& [record, png] : shots) out.put(prefix + screen_file(record), png);
    // The summary has its heading and issue details by now but not its counts, which grow in the
    // loop below; that is why the number of articles is passed on its own.
    out.put(prefix + "index.html",
            contents_html(summary, pages, articles.size(), pictures.has_value(), languages, options, places));
    for (size_t k = 0; k < articles.size(); ++k) {
        const Article& a = articles[k];
        const std::string& article_lang = languages.of(a.entry);
        // Only an article with a screen picture names one. The count guards shots[...], which
        // would otherwise add an empty entry, and an empty Picture leaves the image tags out.
        out.put(prefix + article_file(a.record),
                article_html(
                    articles, k, summary, article_lang, places,
                    shots.count(a.record) ? Picture{screen_file(a.record), png_size(shots[a.record])} : Picture{}));
        summary.documents.push_back(search_document(a, article_lang, places));
        // An article counts as placed when its first page has a place, even if later pages have
        // none.
        if (!places.at_of(a.record).empty()) ++summary.placed;
        ++summary.articles;
        // A missing article is also in the total above: ten articles with two missing give
        // articles 10 and missing 2.
        if (a.missing) ++summary.missing;
    }
    return summary;
}

}  // namespace kit

// vorxkit export and vorxkit site on magazines the tests build with the kit: every line of an
// article on its page in order and in UTF-8, the page breaks where the reader turns, the section
// pictures in the reader's own pixels; the output's place kept safe; a shelf that names and
// skips a broken issue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <regex>
#include <set>

#include "kit/formats/contents_table.h"
#include "kit/formats/png_image.h"
#include "kit/site/reader_links.h"
#include "support/run_vorx.h"
#include "support/run_vorxkit.h"
#include "support/web_build.h"
#include "support/zip_writer.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Line n of the long article: short enough that it is never wrapped, with every Polish letter.
std::string article_line(int n) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", n);
    return std::string("Wiersz ") + number + ": zażółć gęślą jaźń ŁÓDŹ";
}
constexpr int article_lines = 60;
constexpr int break_after = 10;  // a page break after this line

// A magazine built by the kit from the template, with a long article and contents whose page 1
// leaves the section picture's rows free of text.
struct TestIssue : test_support::TempDir {
    // manifest: lines added to the template's magazine.txt.
    explicit TestIssue(const std::string& article_title = "Długi artykuł", const std::string& manifest = "")
        : TempDir("vorx-export") {
        KitRun r = vorxkit({"new", src().string()});
        if (r.exit_code != 0) throw std::runtime_error("vorxkit new: " + r.err);
        write_text(src() / "magazine.txt", read_text(src() / "magazine.txt") + manifest);
        std::string text;
        for (int n = 1; n <= article_lines; ++n) {
            text += article_line(n) + "\n";
            if (n == break_after) text += "\\f\n";
        }
        write_text(src() / "articles" / "first.txt", text);
        std::string contents = "\n\n\n= Na początek\n\n\n" + article_title + " | first.txt\nDrugi | second.txt\n";
        for (int i = 8; i < 17; ++i) contents += "\n";
        contents += "\n\n\n\n= Strona 1\n";
        for (int i = 5; i < 17; ++i) contents += "\n";
        contents += "= Strona 2\n";
        write_text(src() / "contents.txt", contents);
        KitRun b = vorxkit({"build", src().string(), "-o", issue().string()});
        if (b.exit_code != 0) throw std::runtime_error("vorxkit build: " + b.err);
    }
    fs::path src() const { return *this / "src"; }
    fs::path issue() const { return *this / "issue"; }
};

// The text of every <pre class="text"> of a page, one string a page, character references
// resolved.
std::vector<std::string> pages_of(const std::string& html) {
    std::vector<std::string> pages;
    std::regex pre("<pre class=\"text\">([^<]*)</pre>");
    for (std::sregex_iterator it(html.begin(), html.end(), pre), end; it != end; ++it) {
        std::string t = (*it)[1];
        for (auto [ref, ch] : std::vector<std::pair<std::string, std::string>>{
                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
            for (size_t at; (at = t.find(ref)) != std::string::npos;) t.replace(at, ref.size(), ch);
        }
        pages.push_back(t);
    }
    return pages;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

TEST(KitExport, EveryLineOfALongArticleInOrderWithItsPageBreaks) {
    TestIssue m;
    const fs::path out = m / "site";
    KitRun r = vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader"});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The contents: the article's title linked to its page (record 7), the heading shown.
    const std::string index = read_text(out / "index.html");
    EXPECT_NE(index.find("<html lang=\"pl\">"), std::string::npos);
    EXPECT_NE(index.find("<a href=\"article-7.html\">Długi artykuł</a>"), std::string::npos) << index;
    EXPECT_NE(index.find("<li class=\"heading\">Na początek</li>"), std::string::npos);
    EXPECT_NE(index.find("<a href=\"article-8.html\">Drugi</a>"), std::string::npos);

    const std::string html = read_text(out / "article-7.html");
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"article-8.html\" rel=\"next\">"), std::string::npos);
    const std::vector<std::string> pages = pages_of(html);
    // 10 lines, the break, then 50 lines: 17 + 17 + 16 on the pages after it.
    ASSERT_EQ(pages.size(), 4u);
    std::vector<std::string> all;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> lines = lines_of(pages[p]);
        EXPECT_EQ(lines.size(), p == 0 ? size_t(break_after) : p < 3 ? 17u : 16u) << "page " << p + 1;
        all.insert(all.end(), lines.begin(), lines.end());
    }
    ASSERT_EQ(all.size(), size_t(article_lines));
    for (int n = 1; n <= article_lines; ++n) EXPECT_EQ(all[size_t(n - 1)], article_line(n));
    for (int p = 1; p <= 4; ++p)
        EXPECT_NE(html.find("id=\"page-" + std::to_string(p) + "-mark\" lang=\"en\">Page " + std::to_string(p) + "<"),
                  std::string::npos);

    // The magazine's own files beside the pages, as they stand.
    EXPECT_EQ(test_support::read_bytes(out / "magazine" / "vorx.AVD"),
              test_support::read_bytes(m.issue() / "vorx.AVD"));
    EXPECT_EQ(test_support::read_bytes(out / "magazine" / "vorx.cfg"),
              test_support::read_bytes(m.issue() / "vorx.cfg"));
}

TEST(KitExport, DecodesEachMagazineWithItsCodePage) {
    // The same texts in code page 852 and in Mazovia: other bytes in the archive, the same
    // pages.
    TestIssue latin2("Długi artykuł"), mazovia("Długi artykuł", "code_page = mazovia\n");
    ASSERT_NE(test_support::read_bytes(latin2.issue() / "vorx.AVD"),
              test_support::read_bytes(mazovia.issue() / "vorx.AVD"));
    std::vector<std::string> pages[2], index[2];
    int i = 0;
    for (const TestIssue* m : {&latin2, &mazovia}) {
        const fs::path out = *m / "site";
        KitRun r = vorxkit({"export", m->issue().string(), "-o", out.string(), "--no-reader"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        pages[i] = pages_of(read_text(out / "article-7.html"));
        index[i++] = {read_text(out / "index.html")};
    }
    EXPECT_EQ(pages[0], pages[1]);
    ASSERT_FALSE(pages[1].empty());
    EXPECT_EQ(lines_of(pages[1][0])[0], article_line(1));
    EXPECT_NE(index[1][0].find(">Długi artykuł</a>"), std::string::npos);
    EXPECT_NE(index[1][0].find("<li class=\"heading\">Na początek</li>"), std::string::npos);
}

TEST(KitExport, PagesCarryTheLanguagesTheManifestGives) {
    TestIssue m("Długi artykuł", "language = pl\nlanguage.SECOND.txt = en-GB\n");
    const fs::path out = m / "site";
    ASSERT_EQ(vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader"}).exit_code, 0);
    EXPECT_NE(read_text(out / "index.html").find("<html lang=\"pl\">"), std::string::npos);
    EXPECT_NE(read_text(out / "index.html").find("<a href=\"article-8.html\" lang=\"en-GB\">Drugi</a>"),
              std::string::npos);
    EXPECT_NE(read_text(out / "index.html").find("<a href=\"article-7.html\">"), std::string::npos);
    EXPECT_NE(read_text(out / "article-7.html").find("<html lang=\"pl\">"), std::string::npos);
    EXPECT_NE(read_text(out / "article-8.html").find("<html lang=\"en-GB\">"), std::string::npos);
    // --language names the magazine's; the article keeps its own.
    ASSERT_EQ(vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader", "--language", "de"}).exit_code,
              0);
    EXPECT_NE(read_text(out / "article-7.html").find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(read_text(out / "article-8.html").find("<html lang=\"en-GB\">"), std::string::npos);
    EXPECT_EQ(vorxkit({"export", m.issue().string(), "-o", out.string(), "--language", "p<l"}).exit_code, 64);

    // The build refuses what is no tag, and an article the contents do not name.
    const std::string manifest = read_text(m.src() / "magazine.txt");
    const std::string base = manifest.substr(0, manifest.find("language = pl\n"));
    for (const auto& [line, says] : std::vector<std::pair<std::string, std::string>>{
             {"language = polski!", "'polski!' is not a language tag"},
             {"language.second.txt = e", "'e' is not a language tag"},
             {"language.third.txt = en", "the contents name no article 'third.txt'"}}) {
        write_text(m.src() / "magazine.txt", base + line + "\n");
        KitRun b = vorxkit({"build", m.src().string(), "-o", (m / "other").string()});
        EXPECT_EQ(b.exit_code, 1) << line;
        const std::string at = "line " + std::to_string(std::count(base.begin(), base.end(), '\n') + 1) + ": ";
        EXPECT_NE(b.err.find(at + says), std::string::npos) << b.err;
    }
}

TEST(KitExport, SectionPicturesHoldTheReadersOwnPixels) {
    TestIssue m;
    const fs::path out = m / "site";
    KitRun r = vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path shot = m / "contents.png";
    test_support::VorxRun v =
        test_support::run_headless(m.issue(), "idle\npress n\nidle\nshot " + shot.string() + "\n", {"--no-mouse"});
    ASSERT_EQ(v.exit_code, 130) << v.err;
    const kit::Image shown = kit::read_png(shot);
    ASSERT_EQ(shown.width, 640);
    // Contents page 1 stands on the right with picture 2 at scan lines 27..76; its lines 0..3
    // are blank, so the reader shows the picture alone there.
    const kit::Image picture = kit::read_png(out / "pictures" / "section-2.png");
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 50);
    size_t differing = 0, colours = 0;
    std::vector<kit::Rgb> seen;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 320; ++x) {
            differing += picture.at(x, y) != shown.at(320 + x, 27 + y);
            if (std::find(seen.begin(), seen.end(), picture.at(x, y)) == seen.end()) seen.push_back(picture.at(x, y));
        }
    colours = seen.size();
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(colours, 1u);  // a picture, not a plain field
    // Page 2 has none; the other pictures are there, and the index shows them where they belong.
    const std::string index = read_text(out / "index.html");
    EXPECT_NE(index.find("id=\"contents-2\" aria-label=\"Contents, page 2\">\n<img src=\"pictures/section-2.png\""),
              std::string::npos);
    EXPECT_NE(index.find("id=\"contents-3\" aria-label=\"Contents, page 3\">\n<ul"), std::string::npos);
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(fs::is_regular_file(out / "pictures" / ("section-" + std::to_string(i) + ".png")));
}

// What an HTML checker says of a page: nothing for a valid page. Debian's tidy 5.6 predates
// the standard attribute loading="lazy" and calls it proprietary: that warning alone is dropped.
std::string html_check(const fs::path& page) {
    const fs::path report = page.parent_path() / ".tidy";
    const std::string cmd = "tidy -q -e '" + page.string() + "' 2>'" + report.string() + "'";
    const int status = std::system(cmd.c_str());
    std::string said;
    for (const std::string& line : lines_of(read_text(report)))
        if (!line.empty() && line.find("<img> proprietary attribute \"loading\"") == std::string::npos)
            said += line + "\n";
    fs::remove(report);
    const bool only_warnings = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    return only_warnings ? said : "tidy exit " + std::to_string(status) + ": " + said;
}

TEST(KitExport, PagesAreValidHtml) {
    // A title that is markup itself stays text.
    TestIssue m("<b>Tytuł</b> & \"cudzysłów\" <!--");
    const fs::path out = m / "site";
    ASSERT_EQ(vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader"}).exit_code, 0);
    for (const char* page : {"index.html", "article-7.html", "article-8.html"})
        EXPECT_EQ(html_check(out / page), "") << page;
    EXPECT_NE(read_text(out / "index.html")
                  .find("<a href=\"article-7.html\">&lt;b&gt;Tytuł&lt;/b&gt; &amp; &quot;cudzysłów&quot; &lt;!--</a>"),
              std::string::npos);
    EXPECT_NE(read_text(out / "article-7.html").find("<title>&lt;b&gt;Tytuł&lt;/b&gt; &amp;"), std::string::npos);
    // The shelf's page, and the pages of the sample magazine's export.
    const fs::path shelf = m / "shelf";
    KitRun r =
        vorxkit({"site", sample_dir().string(), "-o", shelf.string(), "--web", fake_web_build(m.path()).string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(html_check(shelf / "index.html"), "");
    for (auto& e : fs::directory_iterator(shelf / "issues" / "sample"))
        if (e.path().extension() == ".html") {
            EXPECT_EQ(html_check(e.path()), "") << e.path();
        }
}

TEST(KitExport, AnArticleWithoutItsEntrySaysSoInItsCodePage) {
    // A contents table the kit would refuse to write: an entry name with code page 852 letters
    // (ż ó ł) and a control byte, which the archive does not hold.
    std::vector<kit::ContentsRecord> records(111);
    records[6].title = "\xBE\xA2\x88w";  // "żółw"
    records[6].file_name = std::string("\xBE\xA2\x88w\x1B.txt");
    for (kit::ContentsRecord& r : records)
        if (r.file_name.empty()) r.file_name = kit::keyword_empty;
    test_support::Magazine m({}, {{"artspis.dat", kit::build_contents_table(records)}});
    const fs::path out = m / "site";
    KitRun r = vorxkit({"export", m.path().string(), "-o", out.string(), "--no-reader"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("1 articles of the contents have no entry"), std::string::npos) << r.err;
    const std::string html = read_text(out / "article-7.html");
    EXPECT_NE(html.find("<h1>żółw</h1>"), std::string::npos);
    EXPECT_NE(html.find("has no entry żółw←.txt for this article"), std::string::npos) << html;
    EXPECT_EQ(html_check(out / "article-7.html"), "");
}

std::vector<std::string> zip_names(const fs::path& file) {
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (!z) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.push_back(zip_get_name(z, zip_uint64_t(i), 0));
    zip_discard(z);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KitExport, ReadsAZipAndWritesAZip) {
    TestIssue m;
    // The magazine zipped, as readers download it: its folder inside the zip.
    const fs::path zipped = m / "issue.zip";
    {
        int error = 0;
        zip_t* z = zip_open(zipped.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        ASSERT_NE(z, nullptr);
        for (const char* f : {"vorx.AVD", "vorx.cfg"}) {
            zip_source_t* s = zip_source_file(z, (m.issue() / f).c_str(), 0, -1);
            ASSERT_GE(zip_file_add(z, (std::string("issue/") + f).c_str(), s, 0), 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    const fs::path out = m / "site.zip";
    KitRun r = vorxkit({"export", zipped.string(), "-o", out.string(), "--no-reader"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> names = zip_names(out);
    for (const char* want : {"index.html", "article-7.html", "article-8.html", "magazine/vorx.AVD", "magazine/vorx.cfg",
                             "pictures/section-1.png"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    // A second export replaces the kit's own zip.
    r = vorxkit({"export", zipped.string(), "-o", out.string(), "--no-reader"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Export takes the magazine the reader takes (the archive named, under any name; from a zip the
// files the reader's own rule picks) and makes the links to the reader from exactly those bytes:
// its pages are those of the same magazine exported from a folder of its own.
TEST(KitExport, ExportsAndLinksTheMagazineTheReaderReads) {
    TestIssue a("Pierwszy"), b("Drugi tytuł");
    const fs::path web = fake_web_build(a.path());
    auto export_of = [&](const fs::path& magazine, const std::string& name) {
        const fs::path out = a / ("site-" + name);
        const KitRun r = vorxkit({"export", magazine.string(), "-o", out.string(), "--web", web.string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.exit_code == 0 ? read_text(out / "index.html") + read_text(out / "article-7.html") : "";
    };
    const std::string expected = export_of(b.issue(), "expected");
    ASSERT_NE(expected.find("&amp;at="), std::string::npos) << "no links to the reader's places";
    ASSERT_NE(expected, export_of(a.issue(), "other"));
    const kit::Bytes archive_a = read_bytes(a.issue() / "vorx.AVD"), archive_b = read_bytes(b.issue() / "vorx.AVD"),
                     config = read_bytes(a.issue() / "vorx.cfg");
    // Another archive beside a folder's vorx.AVD.
    fs::copy_file(b.issue() / "vorx.AVD", a.issue() / "other.AVD");
    EXPECT_EQ(export_of(a.issue() / "other.AVD", "named"), expected);
    // A zip with a magazine in a folder, named first, and one at its root, which the reader takes.
    // (Named as the folders are: the export's title is the magazine's name.)
    fs::create_directories(a / "zipped");
    write_bytes(
        a / "zipped" / "issue.zip",
        stored_zip({{"x/vorx.AVD", archive_a}, {"x/vorx.cfg", config}, {"vorx.AVD", archive_b}, {"vorx.cfg", config}}));
    EXPECT_EQ(export_of(a / "zipped" / "issue.zip", "zip"), expected);
    // A name that leads out of the zip, which the reader refuses.
    write_bytes(a / "out.zip", stored_zip({{"../vorx.AVD", archive_a}, {"vorx.cfg", config}}));
    const KitRun r = vorxkit({"export", (a / "out.zip").string(), "-o", (a / "refused").string(), "--no-reader"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("holds '../vorx.AVD', a name outside the zip"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(a / "refused"));
}

TEST(KitExport, NeverEmptiesAFolderItDidNotWrite) {
    TestIssue m;
    const fs::path out = m / "site";
    fs::create_directories(out);
    write_text(out / "notes.txt", "mine");
    KitRun r = vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("holds files vorxkit did not write"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(out / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(out / "index.html"));
    // A file the kit did not write is refused as a zip target too.
    write_text(m / "other.zip", "not ours");
    r = vorxkit({"export", m.issue().string(), "-o", (m / "other.zip").string(), "--no-reader"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_text(m / "other.zip"), "not ours");
    // Its own earlier output is replaced as a whole: a page that is gone goes with it.
    fs::remove(out / "notes.txt");
    ASSERT_EQ(vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader"}).exit_code, 0);
    write_text(out / "article-99.html", "stale");
    ASSERT_EQ(vorxkit({"export", m.issue().string(), "-o", out.string(), "--no-reader"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(out / "article-99.html"));
    EXPECT_TRUE(fs::exists(out / "article-7.html"));
    // Nothing is left beside it.
    for (auto& e : fs::directory_iterator(m.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".vorxkit-", 0), std::string::npos) << e.path();
}

// The meta tags of a page: name or property -> content.
std::map<std::string, std::string> meta_tags(const std::string& html) {
    std::map<std::string, std::string> tags;
    std::regex meta("<meta (?:name|property)=\"([^\"]+)\" content=\"([^\"]*)\">");
    for (std::sregex_iterator it(html.begin(), html.end(), meta), end; it != end; ++it) tags[(*it)[1]] = (*it)[2];
    return tags;
}

TEST(KitExport, PagesNameTheIssueAndCarryTagsToTravelWith) {
    TestIssue m("Długi artykuł", "title = Vorx\nnumber = 12\ndate = 1996-05\n");
    const fs::path out = m / "site";
    KitRun r = vorxkit({"export", m.issue().string(), "-o", out.string(), "--web", fake_web_build(m.path()).string(),
                        "--base-url", "https://example.org/vorx/12/"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string index = read_text(out / "index.html");
    EXPECT_NE(index.find("<title>Vorx 12 (1996-05)</title>"), std::string::npos);
    EXPECT_NE(index.find("<h1>Vorx 12 (1996-05)</h1>"), std::string::npos);
    const std::string html = read_text(out / "article-7.html");
    EXPECT_NE(html.find("<title>Długi artykuł — Vorx 12 (1996-05)</title>"), std::string::npos);
    std::map<std::string, std::string> tags = meta_tags(html);
    for (const auto& [tag, content] : std::vector<std::pair<std::string, std::string>>{
             {"og:type", "article"},
             {"og:title", "Długi artykuł"},
             {"og:url", "https://example.org/vorx/12/article-7.html"},
             {"og:image", "https://example.org/vorx/12/pictures/article-7.png"},
             {"og:image:width", "640"},
             {"og:image:height", "350"},
             {"citation_title", "Długi artykuł"},
             {"citation_journal_title", "Vorx"},
             {"citation_issue", "12"},
             {"citation_date", "1996/05"},
             {"citation_language", "pl"}})
        EXPECT_EQ(tags[tag], content) << tag;
    EXPECT_NE(html.find("<p class=\"cite\"><span lang=\"en\">Cite:</span> “Długi artykuł”. Vorx 12 (1996-05). <a "
                        "class=\"cite-link\" href=\"article-7.html\">https://example.org/vorx/12/article-7.html</a>"),
              std::string::npos);
    EXPECT_EQ(html_check(out / "article-7.html"), "");

    // The picture is the reader's own first screen of the article: the reader taken there by
    // hand shows the same pixels.
    const kit::Image picture = kit::read_png(out / "pictures" / "article-7.png");
    std::string script = kit::article_script({7, 0, 6, 1, false}, m / "links");
    script = script.substr(0, script.rfind("\nlink ") + 1) + "shot " + (m / "shot.png").string() + "\n";
    test_support::VorxRun run = test_support::run_headless(m.issue(), script);
    ASSERT_EQ(run.exit_code, 130) << run.err;
    const kit::Image shown = kit::read_png(m / "shot.png");
    ASSERT_EQ(picture.width, shown.width);
    ASSERT_EQ(picture.height, shown.height);
    EXPECT_TRUE(picture.pixels == shown.pixels);
    // Each article has a picture of its own.
    EXPECT_NE(read_text(out / "article-8.html").find("pictures/article-8.png"), std::string::npos);
    EXPECT_FALSE(kit::read_png(out / "pictures" / "article-8.png").pixels == shown.pixels);

    // Without them the issue is its folder's name; the tags name what there is.
    TestIssue plain;
    ASSERT_EQ(vorxkit({"export", plain.issue().string(), "-o", (plain / "site").string(), "--no-reader"}).exit_code, 0);
    const std::string bare = read_text(plain / "site" / "article-7.html");
    EXPECT_NE(bare.find("<title>Długi artykuł — issue</title>"), std::string::npos);
    tags = meta_tags(bare);
    EXPECT_EQ(tags["citation_journal_title"], "issue");
    EXPECT_EQ(tags.count("citation_issue") + tags.count("citation_date") + tags.count("og:image"), 0u);
    EXPECT_EQ(vorxkit({"export", plain.issue().string(), "-o", (plain / "x").string(), "--base-url", "example.org"})
                  .exit_code,
              64);
}

// Each issue's slot on a shelf by its folder, as the shelf's state keeps it.
std::map<std::string, uint32_t> slots_of(const fs::path& shelf) {
    std::map<std::string, uint32_t> slots;
    for (const std::string& line : lines_of(read_text(shelf / ".vorxkit-shelf" / "issues.txt"))) {
        const size_t first = line.find('\t'), second = line.find('\t', first + 1), third = line.find('\t', second + 1);
        if (third != std::string::npos)
            slots[line.substr(second + 1, third - second - 1)] = uint32_t(std::stoul(line.substr(0, first)));
    }
    return slots;
}
std::string docs_file(const std::map<std::string, uint32_t>& slots, const std::string& slug) {
    return std::to_string(slots.at(slug)) + ".json";
}

TEST(KitSite, NamesAndSkipsABrokenIssueAndMakesTheRest) {
    TestIssue a("Błyskały gwiazdy"), b("Cisza");
    const fs::path web = fake_web_build(a.path());
    write_text(a / "broken" / "vorx.AVD", "\x05");  // shorter than its header
    const fs::path out = a / "shelf";
    KitRun r = vorxkit({"site", a.issue().string(), (a / "broken").string(), b.issue().string(), "-o", out.string(),
                        "--web", web.string(), "--title", "Półka"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_GE(lines.size(), 4u) << r.err;
    EXPECT_EQ(lines[0], "vorxkit site: [1/3] issue: 2 articles");
    EXPECT_EQ(lines[1].rfind("vorxkit site: [2/3] " + (a / "broken").string() + ": skipped: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "vorxkit site: [3/3] issue: 2 articles");
    // Both issues on the shelf (the second of the same name under issue-2), the reader beside
    // them without its sample, the search's files.
    const std::string shelf = read_text(out / "index.html");
    EXPECT_NE(shelf.find("<title>Półka</title>"), std::string::npos);
    EXPECT_NE(shelf.find("src=\"issues/issue/cover.png\""), std::string::npos);
    EXPECT_NE(shelf.find("src=\"issues/issue-2/cover.png\""), std::string::npos);
    const std::map<std::string, uint32_t> slots = slots_of(out);
    ASSERT_EQ(slots.size(), 2u);
    for (const std::string& f :
         {std::string("reader/index.html"), std::string("reader/vorx.wasm"), std::string("search/minisearch.js"),
          std::string("search/shelf.js"), "search/docs/" + docs_file(slots, "issue"),
          "search/docs/" + docs_file(slots, "issue-2"), std::string("search/index/meta.json"),
          std::string("search/index/bly.json"), std::string("issues/issue/article-7.html"),
          std::string("issues/issue-2/magazine/vorx.AVD")})
        EXPECT_TRUE(fs::is_regular_file(out / f)) << f;
    EXPECT_FALSE(fs::exists(out / "reader" / "sample"));
    // The covers are the first title pictures.
    kit::Image cover = kit::read_png(out / "issues" / "issue" / "cover.png");
    EXPECT_EQ(cover.width, 320);
    EXPECT_EQ(cover.height, 200);
    // The documents: each article's text, its page, its link into the reader.
    const std::string docs = read_text(out / "search" / "docs" / docs_file(slots, "issue"));
    EXPECT_NE(docs.find("\"title\":\"Błyskały gwiazdy\""), std::string::npos) << docs.substr(0, 400);
    EXPECT_NE(docs.find(article_line(33)), std::string::npos);
    EXPECT_NE(docs.find("\"page\":\"issues/issue/article-7.html\""), std::string::npos);
    EXPECT_NE(docs.find("\"reader\":\"reader/index.html?magazine=../issues/issue/magazine/"), std::string::npos);
    // The index holds the title's words folded, in the part of their first three letters.
    EXPECT_NE(read_text(out / "search" / "index" / "bly.json").find("[\"blyskaly\","), std::string::npos);
    // The export's pages link to the shelf's reader.
    EXPECT_NE(read_text(out / "issues" / "issue" / "article-7.html")
                  .find("href=\"../../reader/index.html?magazine=../issues/issue/magazine/"),
              std::string::npos);
}

// Every file under a folder: its inode, its time and its bytes.
struct FileState {
    ino_t inode;
    fs::file_time_type time;
    std::string bytes;
    bool operator==(const FileState& o) const { return inode == o.inode && time == o.time && bytes == o.bytes; }
};
std::map<std::string, FileState> files_under(const fs::path& folder) {
    std::map<std::string, FileState> files;
    for (auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        struct stat st;
        ::stat(e.path().c_str(), &st);
        files[fs::relative(e.path(), folder).string()] = {st.st_ino, fs::last_write_time(e.path()),
                                                          read_text(e.path())};
    }
    return files;
}

// The documents a word's postings name in its title's and its text's field (the varints of
// search_index.h, every third a step from the document before).
std::set<uint32_t> documents_of(const std::string& part, const std::string& word) {
    const std::string from = "[\"" + word + "\",";
    size_t at = part.find(from);
    if (at == std::string::npos) return {};
    at += from.size();
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::set<uint32_t> documents;
    for (int field = 0; field < 2; ++field) {
        const size_t open = part.find('"', at), close = part.find('"', open + 1);
        std::vector<uint32_t> numbers;
        uint32_t value = 0, shift = 0;
        for (char c : part.substr(open + 1, close - open - 1)) {
            const uint32_t d = uint32_t(alphabet.find(c));
            if (d >= 32) {
                value |= (d - 32) << shift;
                shift += 5;
            } else {
                numbers.push_back(value | d << shift);
                value = shift = 0;
            }
        }
        uint32_t id = 0;
        for (size_t i = 0; i + 2 < numbers.size(); i += 3) documents.insert(id += numbers[i]);
        at = close + 1;
    }
    return documents;
}

TEST(KitSite, RemakesOnlyTheIssueThatChangedAddsAndDrops) {
    TestIssue a("Noc nad zatoką", "title = Vorx\nnumber = 1\ndate = 1996-01\n"),
        b("Cisza w porcie", "title = Vorx\nnumber = 2\ndate = 1996-02\n"),
        c("Wiatr od morza", "title = Vorx\nnumber = 3\ndate = 1996-03\n");
    const fs::path web = fake_web_build(a.path());
    const fs::path out = a / "shelf";
    KitRun r = vorxkit({"site", a.issue().string(), b.issue().string(), c.issue().string(), "-o", out.string(), "--web",
                        web.string(), "-j", "3"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto slots = slots_of(out);
    const auto b_before = files_under(out / "issues" / "issue-2");
    const auto docs_before = files_under(out / "search" / "docs");
    const auto index_before = files_under(out / "search" / "index");
    ASSERT_TRUE(b_before.count("article-7.html"));
    EXPECT_FALSE(index_before.count("bly.json"));

    // The first issue changed: a line of its article. A fourth is added, the third no longer named.
    write_text(a.src() / "articles" / "first.txt",
               read_text(a.src() / "articles" / "first.txt") + "Nad zatoką błyskały latarnie.\n");
    ASSERT_EQ(vorxkit({"build", a.src().string(), "-o", a.issue().string()}).exit_code, 0);
    TestIssue d("Latarnik", "title = Vorx\nnumber = 4\ndate = 1996-04\n");
    r = vorxkit({"site", a.issue().string(), b.issue().string(), d.issue().string(), "-o", out.string(), "--web",
                 web.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_GE(lines.size(), 4u) << r.err;
    EXPECT_EQ(lines[0], "vorxkit site: [1/3] issue: 2 articles");
    EXPECT_EQ(lines[1], "vorxkit site: [2/3] issue: unchanged");
    EXPECT_EQ(lines[2], "vorxkit site: [3/3] issue: 2 articles");
    EXPECT_EQ(lines[3], "vorxkit site: dropped: issue (no longer named)");

    // The unchanged issue's files are the very files they were: same inode, time and bytes.
    EXPECT_TRUE(files_under(out / "issues" / "issue-2") == b_before);
    const auto docs_after = files_under(out / "search" / "docs");
    EXPECT_TRUE(docs_after.at(docs_file(slots, "issue-2")) == docs_before.at(docs_file(slots, "issue-2")));
    EXPECT_FALSE(docs_after.at(docs_file(slots, "issue")) == docs_before.at(docs_file(slots, "issue")));
    // The changed one holds its new line; the dropped one's documents are gone; the new one takes
    // the third folder, and a slot of its own.
    EXPECT_NE(read_text(out / "issues" / "issue" / "article-7.html").find("Nad zatoką błyskały latarnie."),
              std::string::npos);
    const auto slots_after = slots_of(out);
    EXPECT_EQ(slots_after.at("issue"), slots.at("issue"));
    EXPECT_EQ(slots_after.at("issue-2"), slots.at("issue-2"));
    EXPECT_FALSE(docs_after.count(docs_file(slots, "issue-3")));
    EXPECT_TRUE(docs_after.count(docs_file(slots_after, "issue-3")));
    EXPECT_NE(read_text(out / "issues" / "issue-3" / "index.html").find("<h1>Vorx 4 (1996-04)</h1>"),
              std::string::npos);

    // The index: the folded word of the new line names the remade issue's article (its slot,
    // record 7); the part of a word only the unchanged issue has stands as it stood, those of
    // the dropped issue's words no longer name it.
    const auto index_after = files_under(out / "search" / "index");
    EXPECT_EQ(documents_of(index_after.at("bly.json").bytes, "blyskaly"),
              std::set<uint32_t>{slots.at("issue") * 128 + 7});
    EXPECT_EQ(documents_of(index_after.at("lat.json").bytes, "latarnie"),
              std::set<uint32_t>{slots.at("issue") * 128 + 7});
    EXPECT_EQ(documents_of(index_after.at("lat.json").bytes, "latarnik"),
              std::set<uint32_t>{slots_after.at("issue-3") * 128 + 7});
    EXPECT_TRUE(index_after.at("cis.json") == index_before.at("cis.json"));
    EXPECT_FALSE(index_after.count("wia.json"));

    // The shelf in the issues' order, by their numbers, with their names.
    const std::string shelf = read_text(out / "index.html");
    const size_t one = shelf.find("Vorx 1 (1996-01)"), two = shelf.find("Vorx 2 (1996-02)"),
                 four = shelf.find("Vorx 4 (1996-04)");
    ASSERT_NE(four, std::string::npos) << shelf;
    EXPECT_LT(one, two);
    EXPECT_LT(two, four);
    EXPECT_EQ(shelf.find("Vorx 3"), std::string::npos);
    EXPECT_NE(shelf.find("<html lang=\"pl\">"), std::string::npos);  // the issues' language
    EXPECT_NE(shelf.find("3 numery"), std::string::npos);
}

TEST(KitSite, AFolderNameReachesNeitherTerminalNorPageRaw) {
    TestIssue a;
    const fs::path odd = a / "numer\x1b]0;x\x07\xff";  // a title change, a bell, no UTF-8
    fs::create_directories(odd);
    for (const char* f : {"vorx.AVD", "vorx.cfg"}) fs::copy_file(a.issue() / f, odd / f);
    const fs::path out = a / "shelf";
    KitRun r = vorxkit({"site", odd.string(), "-o", out.string(), "--web", fake_web_build(a.path()).string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[1/1] numer\\x1B]0;x\\x07\\xFF: 2 articles"), std::string::npos) << r.err;
    const std::string shelf = read_text(out / "index.html");
    EXPECT_NE(shelf.find("<span class=\"name\">numer\\x1B]0;x\\x07\\xFF</span>"), std::string::npos);
    EXPECT_EQ(html_check(out / "index.html"), "");
    EXPECT_TRUE(fs::is_regular_file(out / "issues" / "numer-x1B-0-x-x07-xFF" / "index.html"));
}

TEST(KitSite, NothingWrittenWhenNoIssueCanBeMade) {
    test_support::TempDir dir("vorx-site");
    const fs::path web = fake_web_build(dir.path());
    KitRun r = vorxkit({"site", (dir / "none").string(), "-o", (dir / "shelf").string(), "--web", web.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(dir / "shelf"));
    // A folder that is not a web build is named.
    r = vorxkit({"site", (dir / "none").string(), "-o", (dir / "shelf").string(), "--web", dir.path().string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("not a web build"), std::string::npos) << r.err;
    EXPECT_EQ(vorxkit({"site", "-o", (dir / "shelf").string()}).exit_code, 64);  // a usage error
    // Nor inside the web build it copies.
    r = vorxkit({"site", (dir / "none").string(), "-o", (web / "search" / "shelf").string(), "--web", web.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("inside the web build"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(web / "search" / "shelf"));
}

// An installed kit (PREFIX/bin/vorxkit) takes the reader from PREFIX/share/vorx/web, where the
// package vorx-web puts it; without it the message names that package, and of the places it
// looked only one that is there.
TEST(KitSite, AnInstalledKitFindsTheInstalledReaderOrNamesItsPackage) {
    test_support::TempDir dir("vorx-site");
    const fs::path prefix = dir / "usr";
    fs::create_directories(prefix / "bin");
    fs::copy_file(build_dir() / "vorxkit", prefix / "bin" / "vorxkit");
    const std::string kit = (prefix / "bin" / "vorxkit").string();
    auto site = [&](const std::string& out) {
        test_support::TempDir capture("vorxkit-run");
        const std::string cmd = shell_quote(kit) + " site " + shell_quote(sample_dir().string()) + " -o " +
                                shell_quote((dir / out).string()) + " 2>" + shell_quote((capture / "err").string()) +
                                " >/dev/null";
        const int status = std::system(cmd.c_str());
        return KitRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", read_text(capture / "err")};
    };
    const fs::path web = prefix / "share" / "vorx" / "web";
    KitRun r = site("shelf");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("install the package vorx-web"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(web.string()), std::string::npos) << r.err;  // not there: not named
    EXPECT_EQ(r.err.find("build-web"), std::string::npos) << r.err;   // not a build tree's kit
    fs::create_directories(web);
    r = site("shelf");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("(" + web.string() + " lacks some of its files)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("install the package vorx-web"), std::string::npos) << r.err;
    fs::remove(web);
    fs::rename(fake_web_build(dir.path()), web);
    r = site("shelf");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "shelf" / "reader" / "vorx.wasm"));
}

}  // namespace

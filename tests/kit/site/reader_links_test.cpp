// The scripts that take the reader to an article: from its start, past the setup question, the
// bar moved across contents pages and lines, the article opened. Each article of the test's
// magazine fills a different number of lines with full blocks, so the screen tells which one is
// open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit/formats/png_image.h"
#include "kit/site/reader_links.h"
#include "support/run_vorx.h"
#include "support/run_vorxkit.h"
#include "support/scoped_env.h"
#include "support/web_build.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Contents page, line: where the articles stand (record 17 x page + line + 1).
const std::vector<std::pair<int, int>> places = {{0, 6}, {0, 16}, {0, 3}, {1, 0}, {1, 12},
                                                 {2, 5}, {3, 16}, {5, 9}, {6, 8}};

TEST(KitReaderLinks, EachScriptOpensItsArticle) {
    test_support::TempDir dir("vorx-links");
    KitRun n = vorxkit({"new", (dir / "src").string()});
    ASSERT_EQ(n.exit_code, 0) << n.err;
    std::vector<std::string> lines(17 * 7);
    std::string block;
    for (int i = 0; i < 38; ++i) block += "█";
    for (size_t a = 0; a < places.size(); ++a) {
        const auto [page, line] = places[a];
        const std::string name = "a" + std::to_string(a) + ".txt";
        lines[size_t(17 * page + line)] = "Artykuł " + std::to_string(a) + " | " + name;
        std::string text;
        for (size_t l = 0; l <= a; ++l) text += block + "\n";
        write_text(dir / "src" / "articles" / name, text);
    }
    std::string contents;
    for (size_t i = 0; i < 111; ++i) contents += lines[i] + "\n";
    write_text(dir / "src" / "contents.txt", contents);
    KitRun b = vorxkit({"build", (dir / "src").string(), "-o", (dir / "issue").string()});
    ASSERT_EQ(b.exit_code, 0) << b.err;

    const kit::Rgb text{195, 195, 223};
    for (size_t a = 0; a < places.size(); ++a) {
        const auto [page, line] = places[a];
        kit::ArticlePlace place{17 * page + line + 1, page, line};
        // The script as the kit writes it, with a picture where it writes the link.
        std::string script = kit::article_script(place, dir / "links");
        ASSERT_EQ(script.substr(script.rfind("\nlink ") + 1), "link " + (dir / "links" / "0").string() + "\n");
        script = script.substr(0, script.rfind("\nlink ") + 1) + "shot " + (dir / "shot.png").string() + "\n";
        test_support::VorxRun r = test_support::run_headless(dir / "issue", script);
        ASSERT_EQ(r.exit_code, 130) << r.err;
        const kit::Image shown = kit::read_png(dir / "shot.png");
        // The left page's text lines: full ones for the article's a + 1 lines, then none.
        int full = 0;
        for (int l = 0; l < 17; ++l) {
            int lit = 0;
            for (int y = 36 + 12 * l; y < 48 + 12 * l; ++y)
                for (int x = 8; x < 8 + 304; ++x) lit += shown.at(x, y) == text;
            if (lit > 304 * 12 * 9 / 10) ++full;
        }
        EXPECT_EQ(full, int(a) + 1) << "article on contents page " << page << ", line " << line;
    }
}

// A reader that writes every link the script asks for too long for the kit to take (2 MiB).
const char* const overlong_links_reader = R"(#!/bin/sh
while [ $# -gt 0 ] && [ "$1" != --script ]; do shift; done
grep '^link ' "$2" | while read -r _ file; do head -c 2097152 /dev/zero > "$file"; done
exit 0
)";

// The folder the readers' scripts and links are written in goes, also when a link is refused.
TEST(KitReaderLinks, NoTemporaryFolderStaysWhenALinkIsTooLong) {
    test_support::TempDir dir("vorx-links");
    const fs::path reader = dir / "vorx", tmp = dir / "tmp";
    write_text(reader, overlong_links_reader);
    ::chmod(reader.c_str(), 0755);
    fs::create_directories(tmp);
    {
        const ScopedEnv tmpdir("TMPDIR", tmp.string());
        std::string why_not;
        EXPECT_THROW(
            kit::article_links(reader, kit::open_magazine(sample_dir()), {{0, 0, 0, 1}, {7, 0, 6, 2}}, why_not),
            kit::KitError);
    }
    EXPECT_TRUE(fs::is_empty(tmp)) << "left behind: " << fs::directory_iterator(tmp)->path();
}

}  // namespace

namespace {

// The reader's link of the page's anchor with the given text after `from`.
std::string link_after(const std::string& html, size_t from, const std::string& text) {
    const size_t end = html.find("\">" + text + "</a>", from);
    if (end == std::string::npos) return {};
    const size_t start = html.rfind("href=\"", end);
    std::string href = html.substr(start + 6, end - start - 6);
    for (size_t at; (at = href.find("&amp;")) != std::string::npos;) href.replace(at, 5, "&");
    return href;
}

TEST(KitReaderLinks, TheExportsLinksOpenTheReaderAtEachPage) {
    test_support::TempDir dir("vorx-links");
    ASSERT_EQ(vorxkit({"new", (dir / "src").string()}).exit_code, 0);
    // Three pages: page p's lines begin "Strona p".
    std::string text;
    for (int p = 1; p <= 3; ++p) {
        for (int l = 1; l <= 17; ++l) text += "Strona " + std::to_string(p) + ", wiersz " + std::to_string(l) + "\n";
    }
    write_text(dir / "src" / "articles" / "first.txt", text);
    ASSERT_EQ(vorxkit({"build", (dir / "src").string(), "-o", (dir / "issue").string()}).exit_code, 0);
    KitRun r = vorxkit({"export", (dir / "issue").string(), "-o", (dir / "site").string(), "--web",
                        fake_web_build(dir.path()).string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("open the magazine at its start"), std::string::npos) << r.err;

    // The template's first article is record 7; its page marks carry the links of its pages.
    const std::string html = read_text(dir / "site" / "article-7.html");
    for (int p = 1; p <= 3; ++p) {
        const size_t mark = html.find("id=\"page-" + std::to_string(p) + "-mark\"");
        ASSERT_NE(mark, std::string::npos);
        const std::string link = link_after(html, mark, "open this page in the web reader");
        ASSERT_EQ(link.rfind("reader/index.html?magazine=../magazine/&at=", 0), 0u) << link;
        test_support::VorxRun v =
            test_support::run_headless(dir / "issue", "text opened.txt\n", {"--at", link}, dir.path());
        EXPECT_EQ(v.exit_code, 130) << v.err;
        // Page p on the left; the last one, which ends short of a whole page, is shown on the right
        // of the page before it, as the reader turns no further.
        const std::string shown = read_text(dir / "opened.txt");
        const size_t at = shown.find("Strona " + std::to_string(p) + ", wiersz 1\n");
        EXPECT_EQ(at, p < 3 ? 0u : shown.find("Strona 2, wiersz 17\n") + 20) << "page " << p << ":\n" << shown;
    }
    // The header's link opens the article at its first page, the contents' link the contents.
    const std::string first = link_after(html, 0, "Open in the web reader");
    EXPECT_EQ(first, link_after(html, html.find("id=\"page-1-mark\""), "open this page in the web reader"));
    const std::string contents = link_after(read_text(dir / "site" / "index.html"), 0, "Open in the web reader");
    ASSERT_NE(contents.find("&at="), std::string::npos) << contents;
    test_support::VorxRun v =
        test_support::run_headless(dir / "issue", "text opened.txt\n", {"--at", contents}, dir.path());
    EXPECT_EQ(v.exit_code, 130) << v.err;
    EXPECT_NE(read_text(dir / "opened.txt").find("Welcome to the new magazine"), std::string::npos);
}

}  // namespace

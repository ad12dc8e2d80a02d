// The scripts that take the reader to an article: from its start, past the setup question, the
// bar moved across contents pages and lines, the article opened. Each article of the test's
// magazine fills a different number of lines with full blocks, so the screen tells which one is
// open.
#include <gtest/gtest.h>

#include "kit/formats/png_image.h"
#include "kit/site/reader_links.h"
#include "sample/sample_support.h"
#include "support/run_vorx.h"

namespace {

using namespace sample_test;
namespace fs = std::filesystem;

void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    test_support::write_bytes(file, test_support::bytes_of(text));
}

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

}  // namespace

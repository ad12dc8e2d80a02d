// vorxkit preview: each page's picture is the reader's own picture of that page, cut out; the
// contact sheet shows them in order with their warnings; the sample gives its 53 pages.
#include <gtest/gtest.h>

#include <regex>

#include "kit/formats/png_image.h"
#include "sample/new_magazine.h"
#include "support/run_vorx.h"

namespace {

using namespace sample_test;
using namespace test_support;

// The page on one half of a picture the reader took (scan lines 27 to 245).
kit::Image page_of(const fs::path& shot, int side) {
    const kit::Image screen = kit::read_png(shot);
    kit::Image page;
    page.width = 320;
    page.height = 219;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) page.pixels.push_back(screen.at(320 * side + x, 27 + y));
    return page;
}

void expect_same_pixels(const kit::Image& a, const kit::Image& b, const std::string& what) {
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    size_t differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
    EXPECT_EQ(differ, 0u) << what;
}

// A new magazine whose second article runs to three pages, with a title under the first
// contents page's picture and typographic quotes in the first article.
struct SmallMagazine : NewMagazine {
    SmallMagazine() {
        std::string second = "Drugi artykuł\n\n";
        for (int i = 1; i <= 40; ++i) second += "Wiersz " + std::to_string(i) + " drugiego artykułu.\n";
        write_text(src() / "articles/second.txt", second);
        write_text(src() / "articles/first.txt", "„Pierwszy” artykuł.\n");
        write_text(src() / "articles/covered.txt", "Pod obrazkiem.\n");
        std::string contents =
            "Under the picture | covered.txt\n\n\n= Start here\n\n\nFirst | first.txt\nSecond | second.txt\n";
        for (int page = 1; page <= 6; ++page)
            contents += std::string("\\f\n") + (page == 2 ? "" : "\n\n\n") + "= Page " + std::to_string(page) + "\n";
        write_text(src() / "contents.txt", contents);
    }
};

TEST(Preview, EachPageIsTheReadersOwnPictureOfIt) {
    SmallMagazine m;
    const fs::path out = m / "preview";
    KitRun p = vorxkit({"preview", m.src().string(), "-o", out.string()});
    ASSERT_EQ(p.exit_code, 0) << p.err;
    EXPECT_EQ(p.out.rfind(out.string() + ": 7 contents pages and 5 pages of 3 articles, 2 warnings; index.html (", 0),
              0u)
        << p.out;

    // The reader, run by hand on the built magazine, with the arrow keys.
    ASSERT_EQ(m.build().exit_code, 0);
    const std::string script =
        "idle\npress n\nidle\nshot s0.png\n"                   // contents 0 and 1, the bar on page 0
        "press right\nidle\nshot s1.png\n"                     // the bar on page 1
        "press right\nidle\npress right\nidle\nshot s2.png\n"  // pages 1 and 2, the bar on 2
        "press left\nidle\nshot s3.png\n"                      // the bar on 1: page 2 clear
        "press left\nidle\npress left\nidle\n"                 // back on page 0
        "press enter\nidle\nshot a0.png\npress esc\nidle\n"    // the first article (line 6)
        "press down\nidle\npress enter\nidle\nshot b0.png\npress right\nidle\nshot b1.png\n"
        "press esc\nidle\npress esc\n";
    test_support::VorxRun r = test_support::run_headless(m.issue(), script, {"--no-mouse"}, m.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const struct {
        const char* shot;
        int side;
        const char* page;
    } same[] = {
        {"s0.png", 1, "contents-1.png"},   {"s1.png", 0, "contents-0.png"},   {"s3.png", 1, "contents-2.png"},
        {"a0.png", 0, "007-first-1.png"},  {"b0.png", 0, "008-second-1.png"}, {"b0.png", 1, "008-second-2.png"},
        {"b1.png", 1, "008-second-3.png"},
    };
    for (const auto& s : same) expect_same_pixels(kit::read_png(out / s.page), page_of(m / s.shot, s.side), s.page);

    // Every picture is on the sheet, in order, the warnings beside their pages.
    const std::string sheet = read_text(out / "index.html");
    size_t at = 0;
    for (const char* file : {"contents-0.png", "contents-1.png", "contents-6.png", "001-covered-1.png",
                             "007-first-1.png", "008-second-1.png", "008-second-3.png"}) {
        const size_t found = sheet.find(std::string("src=\"") + file + "\"", at);
        EXPECT_NE(found, std::string::npos) << file;
        if (found != std::string::npos) at = found;
    }
    const size_t contents_0 = sheet.find("src=\"contents-0.png\""), contents_1 = sheet.find("src=\"contents-1.png\"");
    const size_t covered = sheet.find("title &quot;Under the picture&quot; on contents page 0, line 0 lies under");
    EXPECT_GT(covered, contents_0);
    EXPECT_LT(covered, contents_1);
    const size_t quotes = sheet.find("2 typographic characters");
    EXPECT_GT(quotes, sheet.find("src=\"007-first-1.png\""));
    EXPECT_LT(quotes, sheet.find("src=\"008-second-1.png\""));
}

TEST(Preview, AMagazineFolderPreviewsAsItsSources) {
    NewMagazine m;
    ASSERT_EQ(m.build().exit_code, 0);
    const fs::path from_sources = m / "a", from_magazine = m / "b";
    ASSERT_EQ(vorxkit({"preview", m.src().string(), "-o", from_sources.string()}).exit_code, 0);
    KitRun r = vorxkit({"preview", m.issue().string(), "-o", from_magazine.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    size_t pictures = 0;
    for (const auto& e : fs::directory_iterator(from_sources))
        if (e.path().extension() == ".png") {
            ++pictures;
            EXPECT_EQ(test_support::read_bytes(e.path()), test_support::read_bytes(from_magazine / e.path().filename()))
                << e.path().filename();
        }
    EXPECT_EQ(pictures, 7u + 3u);  // two articles: of two pages and of one
    // The magazine's folder is left as it was, and an earlier preview is replaced whole.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m.issue())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".vorxkit-built", "simply.mod", "vorx.AVD", "vorx.cfg"}));
    test_support::write_bytes(from_magazine / "contents-0.png", test_support::bytes_of("stale"));
    ASSERT_EQ(vorxkit({"preview", m.issue().string(), "-o", from_magazine.string()}).exit_code, 0);
    EXPECT_EQ(test_support::read_bytes(from_magazine / "contents-0.png"),
              test_support::read_bytes(from_sources / "contents-0.png"));
    // A folder of someone's files is not an output to replace.
    KitRun taken = vorxkit({"preview", m.issue().string(), "-o", m.src().string()});
    EXPECT_EQ(taken.exit_code, 1);
    EXPECT_TRUE(fs::exists(m.src() / "magazine.txt"));
}

TEST(Preview, TheSamplesFiftyThreePages) {
    test_support::TempDir dir("vorx-preview");
    KitRun r = vorxkit({"preview", (build_dir() / "sample-src").string(), "-o", (dir / "out").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(": 7 contents pages and 46 pages of 15 articles, 0 warnings;")))
        << r.out;
    size_t pictures = 0;
    for (const auto& e : fs::directory_iterator(dir / "out")) pictures += e.path().extension() == ".png";
    EXPECT_EQ(pictures, 53u);
}

TEST(Preview, MistakesAreNamed) {
    NewMagazine m;
    KitRun none = vorxkit({"preview", (m / "nothing").string(), "-o", (m / "out").string()});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("nothing"), std::string::npos) << none.err;
    KitRun usage = vorxkit({"preview", m.src().string()});
    EXPECT_EQ(usage.exit_code, 64);
    EXPECT_NE(usage.err.find("usage: vorxkit preview SOURCE|MAGAZINE -o FOLDER"), std::string::npos) << usage.err;
    write_text(m.src() / "articles/first.txt", "Cena € i ☺.\n");
    KitRun broken = vorxkit({"preview", m.src().string(), "-o", (m / "out").string()});
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_NE(broken.err.find("character U+20AC"), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists(m / "out"));
}

}  // namespace

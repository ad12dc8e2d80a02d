// vorxkit preview: each page's picture is the reader's own picture of that page, cut out; the
// contact sheet shows them in order with their warnings; the sample gives its 53 pages.
#include <gtest/gtest.h>

#include <regex>

#include "kit/formats/png_image.h"
#include "sample/new_magazine.h"
#include "support/run_vorx.h"
#include "support/web_build.h"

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

// The links of the sheet's pages, in order: each picture's link and the picture.
std::vector<std::pair<std::string, std::string>> sheet_links(const std::string& sheet) {
    std::vector<std::pair<std::string, std::string>> links;
    const std::regex page("<a href=\"([^\"]*)\"><img src=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), page); it != std::sregex_iterator(); ++it) {
        std::string href = (*it)[1];
        for (size_t at; (at = href.find("&amp;")) != std::string::npos;) href.replace(at, 5, "&");
        links.push_back({href, (*it)[2]});
    }
    return links;
}

// The pixels of a page that differ from one half of a screen, but for the mouse's pointer,
// which the web reader's screen shows and the preview's pictures, taken without a mouse, lack:
// it stands at the top left corner of the right page, within 16 x 16 pixels.
size_t differ_but_pointer(const kit::Image& page, const kit::Image& shown, int side) {
    size_t differ = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            differ += page.at(x, y) != shown.at(x, y) && !(side == 1 && x < 16 && y < 16);
    return differ;
}

TEST(Preview, EachPageLinksToTheWebReaderAtItself) {
    SmallMagazine m;
    const fs::path out = m / "preview";
    KitRun p = vorxkit(
        {"preview", m.src().string(), "-o", out.string(), "--web", test_support::fake_web_build(m.path()).string()});
    ASSERT_EQ(p.exit_code, 0) << p.err;
    EXPECT_EQ(p.err.find("link"), std::string::npos) << p.err;
    const std::string sheet = read_text(out / "index.html");
    EXPECT_EQ(sheet.find("class=\"reader\""), std::string::npos) << "a note though every page links";
    EXPECT_TRUE(fs::is_regular_file(out / "reader" / "vorx.wasm"));
    EXPECT_FALSE(fs::exists(out / "reader" / "sample"));
    ASSERT_EQ(m.build().exit_code, 0);
    EXPECT_EQ(read_bytes(out / "magazine" / "vorx.AVD"), read_bytes(m.issue() / "vorx.AVD"));

    // Every page links, and the reader opened at its link shows it.
    const auto links = sheet_links(sheet);
    ASSERT_EQ(links.size(), 7u + 5u);
    for (const auto& [link, picture] : links) {
        ASSERT_EQ(link.rfind("reader/index.html?magazine=../magazine/&at=", 0), 0u) << picture << ": " << link;
        const fs::path shot = m / ("at-" + picture);
        VorxRun v = run_headless(out / "magazine", "idle\nshot " + shot.string() + "\n", {"--at", link});
        ASSERT_EQ(v.exit_code, 130) << picture << ": " << v.err;
        const kit::Image page = kit::read_png(out / picture);
        const size_t left = differ_but_pointer(page, page_of(shot, 0), 0);
        const size_t right = differ_but_pointer(page, page_of(shot, 1), 1);
        EXPECT_EQ(std::min(left, right), 0u) << picture << " is not on the screen its link opens";
    }
}

// Without a web reader to copy the sheet says so once and links the pictures themselves; the
// preview is made all the same.
TEST(Preview, WithoutAWebReaderTheSheetSaysSo) {
    SmallMagazine m;
    const fs::path bin = m / "usr" / "bin";
    fs::create_directories(bin);
    for (const char* program : {"vorxkit", "vorx"}) fs::copy_file(build_dir() / program, bin / program);
    const fs::path out = m / "preview";
    const std::string cmd = shell_quote((bin / "vorxkit").string()) + " preview " + shell_quote(m.src().string()) +
                            " -o " + shell_quote(out.string()) + " >/dev/null 2>" + shell_quote((m / "err").string());
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_text(m / "err");
    EXPECT_NE(read_text(m / "err").find("vorxkit preview: The pages do not link to the web reader: no web build"),
              std::string::npos)
        << read_text(m / "err");
    const std::string sheet = read_text(out / "index.html");
    const size_t note = sheet.find("<p class=\"reader\">The pages do not link to the web reader: no web build");
    EXPECT_NE(note, std::string::npos);
    EXPECT_EQ(sheet.find("class=\"reader\"", note + 3 + 1), std::string::npos);
    const auto links = sheet_links(sheet);
    EXPECT_EQ(links.size(), 7u + 5u);
    for (const auto& [link, picture] : links) EXPECT_EQ(link, picture);
    EXPECT_FALSE(fs::exists(out / "reader"));
    EXPECT_FALSE(fs::exists(out / "magazine"));

    // Nor with --no-reader, which says nothing of it.
    KitRun none = vorxkit({"preview", m.src().string(), "-o", out.string(), "--no-reader"});
    ASSERT_EQ(none.exit_code, 0) << none.err;
    EXPECT_EQ(read_text(out / "index.html").find("class=\"reader\""), std::string::npos);
    EXPECT_FALSE(fs::exists(out / "reader"));
    EXPECT_EQ(vorxkit({"preview", m.src().string(), "-o", out.string(), "--no-reader", "--web", "w"}).exit_code, 64);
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

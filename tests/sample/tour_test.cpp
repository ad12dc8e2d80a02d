// The sample's tour (sample/tour.script) read headless: it runs to the end, and its pictures
// show the magazine as a reader sees it, the articles' words among them, glyph for glyph.
#include <gtest/gtest.h>

#include <memory>

#include "kit/formats/article_text.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/png_image.h"
#include "sample/tour_run.h"
#include "support/run_vorx.h"
#include "support/run_vorxkit.h"
#include "support/sample_copy.h"

namespace {

using namespace sample_test;
using namespace test_support;
namespace fs = std::filesystem;
using kit::Bytes;

struct Tour {
    TourResult result;
    test_support::TempDir shots{"vorx-tour"};
    test_support::TempDir magazine{"vorx-tour-mag"};
};

// One run for all the tests of this file (its folders removed when the tests end).
Tour& tour() {
    static std::unique_ptr<Tour> t = [] {
        auto t = std::make_unique<Tour>();
        copy_sample(t->magazine.path());
        kit::Bytes script = kit::read_file(build_dir() / "sample-src/tour.script");
        t->result = run_tour(t->magazine.path(), std::string(script.begin(), script.end()), true, t->shots.path());
        // VORX_TOUR_PICTURES=DIR keeps the pictures for looking at.
        if (const char* keep = std::getenv("VORX_TOUR_PICTURES"))
            fs::copy(t->shots.path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return t;
    }();
    return *t;
}

kit::Image shot(const std::string& name) { return kit::read_png(tour().shots / name); }

// Checks that a line of text stands in a 640 x 350 picture as the reader draws it: on the left
// (side 0) or right (side 1) page, text line `line`, each glyph's ink in one colour, near the
// text colour (48,48,55), and no pixel between the strokes in that colour.
void expect_text(const kit::Image& im, int side, int line, const std::string& cp852) {
    static const Bytes font = kit::read_file(build_dir() / "sample-src/fnt.fnt");
    ASSERT_EQ(im.width, 640);
    ASSERT_EQ(im.height, 350);
    std::optional<kit::Rgb> colour;
    int mismatches = 0;
    for (size_t j = 0; j < cp852.size() && j < 38; ++j) {
        uint8_t ch = uint8_t(cp852[j]);
        for (int r = 0; r < 12; ++r)
            for (int b = 0; b < 8; ++b) {
                int x = 320 * side + 8 * (1 + int(j)) + b, y = 36 + 12 * line + r;
                kit::Rgb p = im.at(x, y);
                bool set = font[16 * ch + size_t(r)] & (0x80 >> b);
                if (set && !colour) colour = p;
                if (set != (colour && p == *colour)) ++mismatches;
            }
    }
    ASSERT_TRUE(colour) << "no ink on the line";
    EXPECT_EQ(mismatches, 0) << "line " << line << " of side " << side;
    EXPECT_NEAR((*colour)[0], 48 * 255 / 63, 4);
    EXPECT_NEAR((*colour)[2], 55 * 255 / 63, 4);
}

// The first characters of line n of an article entry.
std::string article_line(const char* entry, size_t n) {
    for (const kit::Entry& e : sample_entries())
        if (e.name == entry) return std::string(e.data.begin() + long(40 * n), e.data.begin() + long(40 * n + 38));
    throw std::runtime_error(entry);
}

TEST(Tour, ReadsToTheEnd) {
    EXPECT_EQ(tour().result.exit_code, 0);  // Esc on the contents ended the program
    EXPECT_EQ(tour().result.console.rfind("Chcesz namieszac w setupie czy nie (t/n)?", 0), 0u);
    const std::pair<const char*, int> sizes[] = {{"00-setup.png", 720},        {"01-first-title.png", 320},
                                                 {"02-second-title.png", 320}, {"03-contents.png", 640},
                                                 {"07-article.png", 640},      {"12-closed-by-mouse.png", 640}};
    for (auto& [name, width] : sizes) EXPECT_EQ(shot(name).width, width) << name;
}

TEST(Tour, TitlesAreLit) {
    for (const char* name : {"01-first-title.png", "02-second-title.png"}) {
        kit::Image im = shot(name);
        long bright = 0;
        for (const kit::Rgb& p : im.pixels) bright += p[0] + p[1] + p[2] > 300;
        EXPECT_GT(bright, 3000) << name;
    }
}

TEST(Tour, ContentsShowTheTitles) {
    kit::Image im = shot("03-contents.png");
    const Bytes table = [] {
        for (const kit::Entry& e : sample_entries())
            if (e.name == "ARTSPIS.DAT") return e.data;
        return Bytes{};
    }();
    std::vector<kit::StoredRecord> records = kit::read_contents_table(table);
    for (int line : {3, 4, 5, 7, 9}) expect_text(im, 0, line, records[size_t(line)].title);  // page 0
    for (int line : {3, 4}) expect_text(im, 1, line, records[size_t(17 + line)].title);      // page 1
    // The bar on line 6 of the left page: its colour between the strokes.
    kit::Rgb bar = im.at(8 + 8 * 30, 36 + 12 * 6 + 1);
    EXPECT_NE(bar, im.at(8 + 8 * 30, 36 + 12 * 8 + 1));
    expect_text(im, 0, 6, records[6].title);
}

TEST(Tour, ArticlesShowTheirWords) {
    kit::Image a = shot("07-article.png");
    for (size_t line : {0u, 2u, 3u}) expect_text(a, 0, int(line), article_line("CZYTAJ.TXT", line));
    expect_text(a, 1, 0, article_line("CZYTAJ.TXT", 17));
    kit::Image turned = shot("08-article-turned.png");
    expect_text(turned, 0, 0, article_line("CZYTAJ.TXT", 17));
    kit::Image clicked = shot("10-clicked-article.png");
    expect_text(clicked, 0, 0, article_line("HOWTO.TXT", 0));
    kit::Image edge = shot("11-edge-turned.png");  // pages 1 and 2: the second starts after a page break
    expect_text(edge, 0, 1, article_line("HOWTO.TXT", 18));
    expect_text(edge, 1, 0, article_line("HOWTO.TXT", 34));
    EXPECT_EQ(article_line("HOWTO.TXT", 34).substr(0, 5), "MOUSE");
}

// Pixels that differ between two pictures of one size, outside a box.
size_t differing(const kit::Image& a, const kit::Image& b, int bx = 0, int by = 0, int bw = 0, int bh = 0) {
    EXPECT_EQ(a.width, b.width);
    size_t n = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
            if (a.at(x, y) != b.at(x, y) && !(x >= bx && x < bx + bw && y >= by && y < by + bh)) ++n;
    return n;
}

TEST(Tour, ClosingAnArticleRestoresTheContents) {
    // The same pages, bar and markers; the mouse pointer, which stood on the page area at
    // (320, 27), is covered when the contents pages are drawn again and comes back when it moves.
    kit::Image before = shot("06-bar-back.png"), after = shot("09-contents-again.png");
    EXPECT_GT(differing(before, after), 0u);
    EXPECT_EQ(differing(before, after, 320, 27, 16, 16), 0u);
    // After an article opened by a click the bar is back where it stood.
    EXPECT_EQ(differing(shot("12-closed-by-mouse.png"), after, 320, 27, 16, 16), 0u);
}

// As `make run` reads it without a display: build/vorx headless in a folder of its own, with
// the sound written out.
TEST(Tour, RunsThroughTheReadersCommandLine) {
    test_support::TempDir work("vorx-tour-cli"), magazine("vorx-tour-cli-mag");
    copy_sample(magazine.path());
    test_support::VorxRun r =
        test_support::run_vorx({"--headless", "--dir", magazine.path().string(), "--script",
                                (build_dir() / "sample-src/tour.script").string(), "--audio-out", "tour.wav"},
                               "", work.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    int pictures = 0;
    for (const auto& e : fs::directory_iterator(work.path())) pictures += e.path().extension() == ".png";
    EXPECT_EQ(pictures, 13);
    // The music plays: the sound file holds more than silence.
    Bytes wav = kit::read_file(work / "tour.wav");
    ASSERT_GT(wav.size(), 44u + 44100 * 4);
    size_t loud = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) loud += std::abs(int16_t(wav[i] | (wav[i + 1] << 8))) > 2000;
    EXPECT_GT(loud, 44100u);
    // The same pictures as the tour run in this process.
    EXPECT_EQ(differing(kit::read_png(work / "07-article.png"), shot("07-article.png")), 0u);
}

}  // namespace

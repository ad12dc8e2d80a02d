// The screen assets: what each loader leaves in main memory and video memory, the ends of short
// entries, the heap blocks of the section pictures, and the black screen while the assets are
// drawn.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "program/display/display.h"
#include "support/display_harness.h"
#include "support/magazine.h"

namespace {

using namespace display_test;
using vorx::state;

struct Loaded {
    std::vector<uint8_t> font;
    std::array<std::vector<uint8_t>, 7> pictures;
    VideoCopy video;
};

Loaded load_everything(const std::vector<kit::Entry>& entries, int* exit_code = nullptr) {
    test_support::Magazine mag({}, entries);
    Loaded l;
    RunResult r = run_program(
        [&] {
            vorx::load_font();
            vorx::load_section_pictures();
            vorx::set_graphics_mode();
            vorx::set_row_pitch(0xFFA0);
            vorx::load_logo();
            vorx::load_page_background();
            vorx::load_bottom_panel();
            l.font.assign(state().font, state().font + 4096);
            for (int k = 1; k <= 6; ++k) {
                const uint8_t* p = machine::memory(state().section_pictures[k]);
                l.pictures[size_t(k)].assign(p, p + 8000);
            }
            l.video = copy_video(0, 65536);
        },
        {.directory = mag.path().string()});
    if (exit_code) *exit_code = r.exit_code;
    return l;
}

// The planar form of a 320 x 50 picture given pixel by pixel.
template <typename Pixel>
std::vector<uint8_t> planar(Pixel pixel) {
    std::vector<uint8_t> out(8000, 0);
    for (int plane = 0; plane < 4; ++plane)
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 320; ++x)
                if ((pixel(x, y) >> plane) & 1) out[size_t(2000 * plane + 40 * y + x / 8)] |= uint8_t(0x80 >> (x % 8));
    return out;
}

TEST(Assets, EveryAssetLandsInItsStore) {
    int exit_code = -1;
    Loaded l = load_everything(standard_entries(), &exit_code);
    ASSERT_EQ(exit_code, 0);
    EXPECT_EQ(l.font, font_entry());
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(l.pictures[size_t(k)], planar([k](int x, int y) { return section_colour(k, x, y); }))
            << "section picture " << k;

    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(l.video.colour(uint32_t(56000 + 80 * y + x / 8), 7 - x % 8), logo_colour(x, y))
                << "logo pixel " << x << "," << y;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(l.video.colour(uint32_t(160 * y + x / 8), 7 - x % 8), panel_colour(x, y))
                << "panel pixel " << x << "," << y;
    // The background store: two background rows to each 160-byte row, left half first.
    for (int by = 0; by < 200; ++by)
        for (int bx = 0; bx < 320; ++bx)
            ASSERT_EQ(l.video.colour(uint32_t(160 * (by / 2) + 80 + 40 * (by % 2) + bx / 8), 7 - bx % 8),
                      background_colour(bx, by))
                << "background pixel " << bx << "," << by;
    // Row 100 of the entry lands in the right half of video row 100.
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(l.video.colour(uint32_t(16000 + 80 + x / 8), 7 - x % 8), x % 16) << "row 100 pixel " << x;
    // The tail: background rows 200..218, 40 bytes each.
    for (int by = 200; by < 219; ++by)
        for (int bx = 0; bx < 320; ++bx)
            ASSERT_EQ(l.video.colour(uint32_t(58160 + 40 * (by - 200) + bx / 8), 7 - bx % 8), background_colour(bx, by))
                << "tail pixel " << bx << "," << by;
}

// The tail of the page background ends with the entry (at the refill that returns 1), or after
// 12800 pixels; it never reaches cursor_save.
struct TailCase {
    size_t entry_size;
    uint32_t tail_pixels;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << "entry of " << c.entry_size << " bytes"; }

class BackgroundTail : public testing::TestWithParam<TailCase> {};

TEST_P(BackgroundTail, EndsWhereTheEntryEnds) {
    const TailCase c = GetParam();
    std::vector<uint8_t> entry = background_entry(c.entry_size);
    if (c.entry_size <= 64640 + 12800) entry.back() = 0x22;  // colour 2, unlike the fill below
    test_support::Magazine mag({}, with_entry(standard_entries(), "szp.raw", entry));
    VideoCopy tail;
    run_program(
        [&] {
            vorx::set_graphics_mode();
            vorx::set_row_pitch(0xFFA0);
            fill_video(vorx::background_tail, 1616, 0xFF);  // the tail and cursor_save: colour 15
            vorx::load_page_background();
            tail = copy_video(vorx::background_tail, 1616);
        },
        {.directory = mag.path().string()});
    for (uint32_t t = 0; t < 12800; ++t) {
        uint8_t want = t < c.tail_pixels ? uint8_t(entry[64640 + t] & 0x0F) : 15;
        ASSERT_EQ(tail.colour(58160 + t / 8, 7 - int(t % 8)), want) << "tail pixel " << t;
    }
    for (uint32_t off = 59760; off < 59776; ++off)
        for (int p = 0; p < 4; ++p) EXPECT_EQ(tail.byte(p, off), 0xFF) << "cursor_save touched";
}

INSTANTIATE_TEST_SUITE_P(Assets, BackgroundTail,
                         testing::Values(TailCase{64640 + 6080, 6080},  // 80 reads of 884 exactly
                                         TailCase{64640 + 1000, 1000},  // ends inside a chunk
                                         TailCase{64640 + 12800 + 500, 12800}));

// An entry shorter than its picture: once it is exhausted every refill delivers its last byte
// again, so the rest of the picture takes that byte's colour; an empty entry draws nothing.
struct ShortCase {
    const char* entry;
    size_t size;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.entry << " of " << c.size << " bytes"; }

class ShortPicture : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortPicture, LastByteFillsTheRest) {
    const ShortCase c = GetParam();
    bool logo = std::string(c.entry) == "logo.raw";
    std::vector<uint8_t> full = logo ? logo_entry() : panel_entry();
    std::vector<uint8_t> entry(full.begin(), full.begin() + long(c.size));
    if (!entry.empty()) entry.back() = 0x9D;  // colour 13
    test_support::Magazine mag({}, with_entry(standard_entries(), c.entry, entry));
    VideoCopy v;
    run_program(
        [&] {
            vorx::set_graphics_mode();
            vorx::set_row_pitch(0xFFA0);
            fill_video(0, 65535, 0xFF);
            if (logo)
                vorx::load_logo();
            else
                vorx::load_bottom_panel();
            v = copy_video(0, 65535);
        },
        {.directory = mag.path().string()});
    int rows = logo ? 27 : 100;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 640; ++x) {
            size_t n = size_t(640 * y + x);
            uint8_t want = entry.empty() ? 15 : n < entry.size() ? uint8_t(entry[n] & 0x0F) : 13;
            uint32_t off = logo ? uint32_t(56000 + 80 * y + x / 8) : uint32_t(160 * y + x / 8);
            ASSERT_EQ(v.colour(off, 7 - x % 8), want) << c.entry << " pixel " << x << "," << y;
        }
    if (!logo) {  // the right halves of the panel rows belong to the background store
        for (int y = 0; y < 100; ++y)
            for (int b = 80; b < 160; ++b)
                for (int p = 0; p < 4; ++p) ASSERT_EQ(v.byte(p, uint32_t(160 * y + b)), 0xFF);
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShortPicture,
                         testing::Values(ShortCase{"logo.raw", 1000}, ShortCase{"dol.raw", 512},
                                         ShortCase{"logo.raw", 0}));

// A "dzial.raw" that holds five pictures: the sixth read delivers only the last byte again, into
// the first byte of the chunky buffer, so picture 6 repeats picture 5 but for its first pixel.
TEST(Assets, SectionPictureBeyondTheEntryRepeatsThePrevious) {
    std::vector<uint8_t> five = sections_entry();
    five.resize(5 * 16000);
    Loaded l = load_everything(with_entry(standard_entries(), "dzial.raw", five));
    EXPECT_EQ(l.pictures[5], planar([](int x, int y) { return section_colour(5, x, y); }));
    EXPECT_EQ(l.pictures[6], planar([](int x, int y) {
                  return x == 0 && y == 0 ? section_colour(5, 319, 49) : section_colour(5, x, y);
              }));
}

TEST(Assets, SectionPicturesKeepSixBlocksAndReleaseTheSeventh) {
    test_support::Magazine mag({}, standard_entries());
    bool allocated = false;
    RunResult r = run_program(
        [&] {
            vorx::load_section_pictures();
            // Six blocks of 16001 bytes stay; the seventh must have gone back to the heap.
            machine::heap_allocate(16001, machine::call_site(9, 9));
            allocated = true;
        },
        {.directory = mag.path().string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(allocated);
}

TEST(Assets, ExhaustedHeapStopsAtThePictureBlocks) {
    test_support::Magazine mag({}, standard_entries());
    RunResult r = run_program(
        [&] {
            machine::heap_allocate(120000 - 3 * 16008, machine::call_site(9, 9));
            vorx::load_section_pictures();
        },
        {.directory = mag.path().string()});
    EXPECT_EQ(r.exit_code, 203);
    EXPECT_NE(r.console.find("Runtime error 203 at 1003:0001."), std::string::npos) << r.console;
}

// From the black palette on, the screen stays black while the logo, the background and the
// panel are drawn.
TEST(Assets, ScreenStaysBlackWhileAssetsAreDrawn) {
    test_support::Magazine mag({}, standard_entries());
    size_t lit_pixels = 0;
    RunResult r = run_program(
        [&] {
            vorx::set_graphics_mode();
            vorx::load_palette("ega.pal");
            vorx::set_colour_scheme(0);
            vorx::set_identity_attributes();
            vorx::palette_black();
            record(true);
            vorx::set_row_pitch(0xFFA0);
            vorx::set_line_compare(249);
            vorx::load_logo();
            vorx::load_page_background();
            vorx::load_bottom_panel();
            vorx::copy_logo(0);
            vorx::set_start_address(vorx::scroll_origin);
            settle();
            record(false);
            vorx::fade_in();
            settle();
            for (uint8_t v : machine::picture_rgb(shown())) lit_pixels += v != 0;
        },
        {.directory = mag.path().string()});
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_GT(r.frames.size(), 3u);
    for (size_t f = 0; f < r.frames.size(); ++f) {
        const machine::Picture& p = r.frames[f];
        ASSERT_EQ(p.width, 640);
        size_t lit = 0;
        for (uint8_t v : machine::picture_rgb(p)) lit += v != 0;
        ASSERT_EQ(lit, 0u) << "frame " << f << " of the loading is not black";
    }
    EXPECT_GT(lit_pixels, 100000u) << "the faded-in screen shows the assets";
}

}  // namespace

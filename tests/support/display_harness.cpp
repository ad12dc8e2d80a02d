/*
 * Builds sample assets from small colour formulas, puts them on the machine's screen, and works
 * out from the same formulas what a frame should look like. The entry builders and the
 * expected-picture code share those formulas, so a comparison needs no stored reference image. A
 * captured picture is first turned into colour indices, which works only while the palette of
 * show_index_palette is in the DAC. Code that touches ports, video memory or program state must
 * run inside a test program, while the trace cutters and picture comparisons work on finished
 * data.
 */
#include "support/display_harness.h"

#include <cmath>
#include <sstream>

#include "program/display/display.h"
#include "support/reading_screen.h"

namespace display_test {

using vorx::state;

// The first wait may only finish a frame already under way; the other two then cover two whole
// frames.
void settle() {
    for (int i = 0; i < 3; ++i) vorx::wait_vertical_retrace();
}

namespace {
bool is_mark(const std::string& line) { return line.rfind("in 3CC", 0) == 0; }
bool is_port(const std::string& line) { return line.rfind("out ", 0) == 0 || line.rfind("in ", 0) == 0; }

// Lines are kept while the count of marks seen is n + 1: for n = 0 the first mark starts the
// stretch and the second ends it. If the closing mark is absent the stretch runs to the end of the
// trace, and if mark n is absent the result is empty.
std::vector<std::string> between_marks(const std::string& trace, int n, bool ports_only) {
    std::vector<std::string> out;
    std::istringstream lines(trace);
    std::string line;
    int marks = 0;
    while (std::getline(lines, line)) {
        // Tested before is_port, because a mark is itself an "in " line and would otherwise be
        // taken for a port access.
        if (is_mark(line)) {
            if (++marks > n + 1) break;
            continue;
        }
        if (marks == n + 1 && (!ports_only || is_port(line))) out.push_back(line);
    }
    return out;
}
}  // namespace

std::vector<std::string> ports_between_marks(const std::string& trace, int n) { return between_marks(trace, n, true); }

std::vector<std::string> lines_between_marks(const std::string& trace, int n) { return between_marks(trace, n, false); }

// The 16-bit write puts the register index in the low byte and the plane in the high byte, so
// plane 2 sends 0x0204. Read mode 0 must already be selected; the plane stays selected afterwards.
uint8_t plane_byte(int plane, uint16_t offset) {
    machine::out16(0x3CE, uint16_t((plane << 8) | 0x04));  // read map select
    return machine::video_read(offset);
}

uint8_t pixel_colour(uint16_t offset, int bit) {
    uint8_t c = 0;
    for (int p = 0; p < 4; ++p) c |= uint8_t(((plane_byte(p, offset) >> bit) & 1) << p);
    return c;
}

// Selects each plane once and then reads the whole range. Addresses wrap at 64 KB, but the
// accessors of VideoCopy subtract from without wrapping, so a byte past the wrap is asked for as
// 0x10000 and up.
VideoCopy copy_video(uint16_t from, uint32_t count) {
    VideoCopy copy;
    copy.from = from;
    for (int p = 0; p < 4; ++p) {
        machine::out16(0x3CE, uint16_t((p << 8) | 0x04));
        copy.planes[p].resize(count);
        for (uint32_t i = 0; i < count; ++i) copy.planes[p][i] = machine::video_read(uint16_t(from + i));
    }
    return copy;
}

// Each word is a register index (low byte) and its value (high byte). The four registers are set
// here so that value reaches memory whatever they held before, and they are not restored.
void fill_video(uint16_t from, uint32_t count, uint8_t value) {
    machine::out16(0x3CE, 0x0005);  // write mode 0
    machine::out16(0x3CE, 0x0001);  // no set/reset
    machine::out16(0x3CE, 0xFF08);  // all bits
    machine::out16(0x3C4, 0x0F02);  // all planes
    for (uint32_t i = 0; i < count; ++i) machine::video_write(uint16_t(from + i), value);
}

// Steps of 4 keep index 15 at 60, within the DAC's 6 bits, and leave room for rounding when
// index_at reads them back.
void show_index_palette() {
    vorx::ProgramState& s = state();
    for (int i = 0; i < 16; ++i) {
        s.working_palette[3 * i] = uint8_t(4 * i);
        s.working_palette[3 * i + 1] = uint8_t(4 * i);
        s.working_palette[3 * i + 2] = uint8_t(4 * i);
    }
    s.channel_map[0] = 0;
    s.channel_map[1] = 1;
    s.channel_map[2] = 2;
    vorx::write_dac();
}

std::array<int, 3> dac_at(const machine::Picture& picture, int x, int y) {
    const std::array<uint8_t, 3> rgb = machine::picture_colour(picture, x, y);
    std::array<int, 3> v{};
    for (int c = 0; c < 3; ++c) v[c] = int(std::lround(rgb[c] * 63.0 / 255.0));
    return v;
}

// Adding 2 rounds to the nearest multiple of 4: red 18 to 21 all give index 5.
int index_at(const machine::Picture& picture, int x, int y) { return (dac_at(picture, x, y)[0] + 2) / 4; }

IndexedPicture indexed(const machine::Picture& picture) {
    IndexedPicture out;
    out.pixels.resize(640 * 350);
    // A picture of another size gives all zeros at full size, so at() stays within the vector.
    if (picture.width != 640 || picture.height != 350) return out;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) out.pixels[size_t(y) * 640 + size_t(x)] = uint8_t(index_at(picture, x, y));
    return out;
}

// --- Test assets ------------------------------------------------------------------------------

uint8_t with_junk(uint8_t colour, uint32_t position) { return uint8_t(colour | (((position * 7 + 3) % 16) << 4)); }

// The two halves of each 8-pixel byte differ by 5, so a shift inside a byte shows as well as one
// by whole bytes. For x = 12, y = 2: 3 + 2 + 5 = 10.
uint8_t logo_colour(int x, int y) { return uint8_t((x / 8 * 3 + y + (x % 8 > 3 ? 5 : 0)) % 16); }
uint8_t background_colour(int x, int y) { return uint8_t(((x * 5) / 7 + y * 3) % 16); }
uint8_t panel_colour(int x, int y) { return uint8_t((x / 3 + y * 7) % 16); }
uint8_t section_colour(int k, int x, int y) { return uint8_t((k * 5 + x / 4 + y / 2 + (x % 3)) % 16); }

// The row test comes first, so even the blank glyph 0 is solid in rows 12 to 15, and drawing a row
// too many becomes visible.
uint8_t font_row(int glyph, int row) {
    if (row >= 12) return 0xFF;  // never drawn
    if (glyph == 0) return 0x00;
    if (glyph == 255) return 0xFF;
    return uint8_t((glyph * 73 + row * 29) ^ (row % 2 ? 0x55 : 0x0F));
}

std::vector<uint8_t> font_entry() {
    std::vector<uint8_t> f(4096);
    for (int g = 0; g < 256; ++g)
        for (int r = 0; r < 16; ++r) f[size_t(16 * g + r)] = font_row(g, r);
    return f;
}

std::vector<uint8_t> logo_entry() {
    std::vector<uint8_t> b;
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 640; ++x) b.push_back(with_junk(logo_colour(x, y), uint32_t(b.size())));
    return b;
}

// Each 640-byte row holds two background rows side by side: at y = 3, x = 325 is column 5 of row
// 7. After 200 rows and the 640 bytes of row 100, the tail goes on from row 200; the default size
// adds 19 rows, 219 in all.
std::vector<uint8_t> background_entry(size_t size) {
    std::vector<uint8_t> b;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 640; ++x)
            b.push_back(with_junk(background_colour(x % 320, 2 * y + x / 320), uint32_t(b.size())));
    for (int x = 0; x < 640; ++x) b.push_back(with_junk(uint8_t(x % 16), uint32_t(b.size())));  // row 100
    for (int t = 0; b.size() < size; ++t)
        b.push_back(with_junk(background_colour(t % 320, 200 + t / 320), uint32_t(b.size())));
    // Matters only for a size below 64640, where the loop above adds nothing and the entry is cut
    // short.
    b.resize(size);
    return b;
}

std::vector<uint8_t> panel_entry() {
    std::vector<uint8_t> b;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 640; ++x) b.push_back(with_junk(panel_colour(x, y), uint32_t(b.size())));
    return b;
}

// Pictures lie end to end, 16000 bytes each, so picture k starts at (k - 1) * 16000.
std::vector<uint8_t> sections_entry() {
    std::vector<uint8_t> b;
    for (int k = 1; k <= 6; ++k)
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 320; ++x) b.push_back(with_junk(section_colour(k, x, y), uint32_t(b.size())));
    return b;
}

// All values fit in 6 bits, and the three channels follow different formulas, so swapped channels
// show.
std::vector<uint8_t> palette_entry() {
    std::vector<uint8_t> b;
    for (int i = 0; i < 16; ++i) {
        b.push_back(uint8_t(4 * i + 1));
        b.push_back(uint8_t(63 - 4 * i));
        b.push_back(uint8_t((i * 11) % 64));
    }
    return b;
}

std::vector<kit::Entry> standard_entries() {
    return {{"fnt.fnt", font_entry()},  {"ega.pal", palette_entry()},    {"dzial.raw", sections_entry()},
            {"logo.raw", logo_entry()}, {"szp.raw", background_entry()}, {"dol.raw", panel_entry()}};
}

std::vector<kit::Entry> with_entry(std::vector<kit::Entry> entries, const std::string& name,
                                   std::vector<uint8_t> data) {
    for (kit::Entry& e : entries)
        if (e.name == name) {
            e.data = std::move(data);
            return entries;
        }
    entries.push_back({name, std::move(data)});
    return entries;
}

// A page is 680 bytes, 17 lines of 40. Past the end of the text the result is 0, the blank glyph,
// so such a page is expected to show no text.
uint8_t text_byte(uint32_t index) {
    if (index >= vorx::page_text_size) return 0;
    uint32_t column = index % 40;
    if (column >= 38) return 255;  // solid glyphs where CR and LF stand: they must never show
    return uint8_t((index * 31 + (index / 680) * 17 + 5) % 256);
}

void fill_page_text() {
    for (uint32_t i = 0; i < vorx::page_text_size; ++i) state().page_text[i] = text_byte(i);
}

// The index palette goes last, so that it is the one in the DAC when pictures are read.
void set_up_screen() {
    test_support::set_up_reading_screen();
    fill_page_text();
    vorx::set_start_address(vorx::scroll_origin);
    vorx::copy_logo(0);
    show_index_palette();
}

// A slot is 40 bytes (320 pixels) wide, so the start address and the logo both move by 40 per
// scroll_state, which keeps the logo at the top of the view.
void set_up_view(int16_t current_page, int16_t page_count, uint16_t scroll_state, bool contents) {
    vorx::ProgramState& s = state();
    s.current_page = current_page;
    s.page_count = page_count;
    s.scroll_state = scroll_state;
    s.contents_mode = contents ? 1 : 0;
    vorx::draw_page(uint16_t(current_page), scroll_state);
    vorx::draw_page(uint16_t(current_page + 1), uint16_t(scroll_state + 1));
    vorx::copy_logo(uint16_t(40 * scroll_state));
    vorx::set_start_address(uint16_t(vorx::scroll_origin + 40 * scroll_state));
    settle();
}

// --- The expected picture ---------------------------------------------------------------------

namespace {
// Contents page -> section picture (0: none).
int section_of_page(int page) {
    // Pictures do not follow page order: page 4 takes picture 5 and page 5 picture 4.
    static const int pictures[7] = {1, 2, 0, 3, 5, 4, 6};
    return page >= 0 && page < 7 ? pictures[page] : 0;
}
}  // namespace

uint8_t expected_page_pixel(int page, bool contents, int x, int video_row) {
    if (video_row < 127 || video_row > 345) return 0;  // row 346 and below: never drawn
    int y = video_row - 127;
    uint8_t c = background_colour(x, y);
    int k = contents ? section_of_page(page) : 0;
    if (k != 0 && y < 50) c = section_colour(k, x, y);
    if (video_row >= 136 && video_row <= 339) {
        int line = (video_row - 136) / 12;
        int row = (video_row - 136) % 12;
        int j = x / 8 - 1;
        if (j >= 0 && j < 38) {
            uint8_t ch = text_byte(uint32_t(680 * page + 40 * line + j));
            if ((font_row(ch, row) >> (7 - x % 8)) & 1) c = 1;
        }
    }
    return c;
}

// Pixels of a slot given as -1 keep the value -1, which no colour index can equal.
ExpectedView::ExpectedView(std::array<int, 4> slot_pages, bool contents) : virtual_pixels_(1280 * 223, -1) {
    for (int slot = 0; slot < 4; ++slot) {
        if (slot_pages[size_t(slot)] < 0) continue;
        for (int y = 0; y < 223; ++y)
            for (int x = 0; x < 320; ++x)
                virtual_pixels_[size_t(y) * 1280 + size_t(320 * slot + x)] =
                    expected_page_pixel(slot_pages[size_t(slot)], contents, x, 127 + y);
    }
}

// p counts bytes of 8 pixels and must be 0 to 80: at 80 the last column read is 640 + 639 = 1279,
// the end of a row.
int ExpectedView::page_area_mismatches(const IndexedPicture& picture, int p) const {
    int count = 0;
    for (int y = 0; y < 223; ++y)
        for (int x = 0; x < 640; ++x) {
            int16_t want = virtual_pixels_[size_t(y) * 1280 + size_t(8 * p + x)];
            if (want >= 0 && picture.at(x, 27 + y) != want) ++count;
        }
    return count;
}

// Returns the lowest position that fits. Unknown pixels match anything, so with slots 0 and 1
// unknown the answer is 0 for any picture.
int ExpectedView::matching_position(const IndexedPicture& picture) const {
    for (int p = 0; p <= 80; ++p) {
        bool same = true;
        for (int y = 0; y < 223 && same; ++y)
            for (int x = 0; x < 640 && same; ++x) {
                int16_t want = virtual_pixels_[size_t(y) * 1280 + size_t(8 * p + x)];
                same = want < 0 || picture.at(x, 27 + y) == want;
            }
        if (same) return p;
    }
    return -1;
}

int logo_mismatches(const IndexedPicture& picture) {
    int count = 0;
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 640; ++x)
            if (picture.at(x, y) != logo_colour(x, y)) ++count;
    return count;
}

int panel_mismatches(const IndexedPicture& picture) {
    int count = 0;
    for (int y = 0; y < 100; ++y) {
        bool marker_row = (y >= 15 && y <= 22) || (y >= 26 && y <= 33);
        for (int x = 0; x < 640; ++x) {
            if (marker_row && x >= 48 && x < 48 + 4 * 44) continue;
            if (picture.at(x, 250 + y) != panel_colour(x, y)) ++count;
        }
    }
    return count;
}

}  // namespace display_test

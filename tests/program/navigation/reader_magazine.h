// A magazine for the navigation tests, and ways to read its screens back from pictures.
//
// Every picture is one flat colour, the palette is grey (colour i has intensity 4i, apart from
// the two entries the reader fixes), and the text is written so that a page tells what it is:
// every non-space glyph is a small block, and line 0 of a page carries its article's number in
// binary (characters 0..6, bit 0 first), line 1 the page's number (characters 0..5), both with a
// mark in character 37. On the contents, line i of page p is the title of article 17p + i + 1,
// which carries that number in the same way.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/magazine.h"

namespace reader {

// Colours of the test magazine's pictures.
constexpr int background_colour = 2;
constexpr int logo_colour = 10;
constexpr int panel_colour = 9;
constexpr int marker_ground_colour = 4;  // the panel behind the marker rows: a cleared block's colour
constexpr int section_colour[7] = {0, 8, 11, 12, 13, 14, 6};  // pictures 1..6
constexpr int text_colour = 1;
constexpr int bar_colour = 5;
constexpr int pointer_colour = 15;

constexpr int lines_per_page = 17;
constexpr int page_bytes = 680;

// What the records of the article table hold.
enum class Kind { article, heading, blank, missing };

struct Record {
    Kind kind = Kind::article;
    std::string file_name;  // as stored in the table, before padding
    int size = 3 * page_bytes;
};

inline std::string entry_name(int k) { return 'a' + std::to_string(k) + ".txt"; }

// The article table: 111 records. Those not listed are articles of three pages.
inline std::map<int, Record> special_records() {
    return {
        {1, {Kind::heading, "dzial"}},
        {2, {Kind::blank, "empty"}},
        {8, {Kind::article, entry_name(8), 680}},
        {9, {Kind::article, entry_name(9), 1400}},
        {10, {Kind::article, entry_name(10), 30001}},
        {11, {Kind::article, entry_name(11), 40000}},
        {12, {Kind::missing, "nothere.txt"}},
        {18, {Kind::heading, "dzialy"}},  // longer names that begin with a keyword
        {20, {Kind::blank, "emptyness"}},
        {35, {Kind::heading, "dzial"}},
    };
}

inline Record record(int k) {
    auto specials = special_records();
    auto it = specials.find(k);
    if (it != specials.end()) return it->second;
    return Record{Kind::article, entry_name(k), 3 * page_bytes};
}

inline std::string number_line(int value, int bits) {
    std::string line(38, ' ');
    for (int j = 0; j < bits; ++j)
        if (value >> j & 1) line[j] = 'X';
    line[37] = '#';
    return line;
}

// The text of an article: pages of 17 lines, line 0 its number, line 1 the page's number.
inline kit::Bytes article_text(int k, int size) {
    kit::Bytes text;
    for (int page = 0; int(text.size()) < size; ++page) {
        for (int i = 0; i < lines_per_page; ++i) {
            std::string line = i == 0 ? number_line(k, 7) : i == 1 ? number_line(page, 6) : std::string(38, ' ');
            if (i >= 2) line[10 + i] = 'X';
            line += "\r\n";
            text.insert(text.end(), line.begin(), line.end());
        }
    }
    text.resize(size_t(size));
    return text;
}

inline kit::Bytes article_table_bytes() {
    kit::Bytes table;
    for (int k = 1; k <= 111; ++k) {
        std::string title = number_line(k, 7);
        table.push_back(5);  // a title length byte that does not count
        table.insert(table.end(), title.begin(), title.end());
        std::string name = record(k).file_name;
        name.resize(38, ' ');  // padded as the table stores it; the reader trims it
        table.push_back(38);
        table.insert(table.end(), name.begin(), name.end());
    }
    return table;
}

inline kit::Bytes filled(size_t size, uint8_t colour) { return kit::Bytes(size, colour); }

// The bottom panel: one colour, with the ground of the two marker rows in colour 4 (panel rows
// 15..22 and 26..33, pixel columns 48..227: room for 45 blocks).
inline kit::Bytes panel() {
    kit::Bytes p = filled(64000, panel_colour);
    for (int y = 0; y < 100; ++y)
        for (int x = 48; x < 228; ++x)
            if ((y >= 15 && y <= 22) || (y >= 26 && y <= 33)) p[size_t(640 * y + x)] = marker_ground_colour;
    return p;
}

inline kit::Bytes font() {
    kit::Bytes f(4096, 0);
    for (int g = 1; g < 256; ++g) {
        if (g == ' ') continue;
        for (int r = 2; r <= 9; ++r) f[size_t(16 * g + r)] = 0x7E;
    }
    return f;
}

// DAC intensities of colour i as the reader will show them: the file's entry 1 is replaced by
// (48, 48, 55) and entry 0 by a copy of entry 3.
inline kit::Bytes palette_file() {
    kit::Bytes p;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p.push_back(uint8_t(4 * i));
    return p;
}

struct Dac {
    int r, g, b;
};
inline Dac shown_palette(int i) {
    if (i == 1) return {48, 48, 55};
    if (i == 0) i = 3;
    return {4 * i, 4 * i, 4 * i};
}

// A packed title picture: one colour over the whole 320x200 screen, and its palette.
inline kit::Bytes title_picture(uint8_t colour) {
    kit::Bytes p = {0xF9, 0x00, 0xFA, colour};  // a run of 64000 bytes
    for (int i = 0; i < 768; ++i) p.push_back(uint8_t(i % 64 == 63 ? 62 : i % 64));
    return p;
}

inline std::vector<kit::Entry> entries(bool with_titles = true) {
    std::vector<kit::Entry> e = {
        {"fnt.fnt", font()},
        {"ega.pal", palette_file()},
        {"logo.raw", filled(17280, logo_colour)},
        {"szp.raw", filled(70720, background_colour)},
        {"dol.raw", panel()},
        {"artspis.dat", article_table_bytes()},
    };
    kit::Bytes sections;
    for (int k = 1; k <= 6; ++k) {
        kit::Bytes one = filled(16000, uint8_t(section_colour[k]));
        sections.insert(sections.end(), one.begin(), one.end());
    }
    e.push_back({"dzial.raw", sections});
    for (int k = 1; k <= 111; ++k) {
        Record r = record(k);
        if (r.kind == Kind::article) e.push_back({r.file_name, article_text(k, r.size)});
    }
    if (with_titles) {
        e.push_back({"mag.adp", title_picture(7)});
        e.push_back({"vorx.adp", title_picture(9)});
    }
    return e;
}

class TestMagazine : public test_support::Magazine {
public:
    TestMagazine() : Magazine(kit::Config{}, entries(), "vorx-nav") {}
};

// The colour index a pixel of the reading screen shows (0 also stands for 3, which the test
// magazine never uses).
inline int colour_at(const machine::Picture& p, int x, int y) {
    harness::Rgb px = harness::pixel(p, x, y);
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
        if (i == 3) continue;
        Dac d = shown_palette(i);
        auto to8 = [](int v) { return v * 255 / 63; };
        long dr = px.r - to8(d.r), dg = px.g - to8(d.g), db = px.b - to8(d.b);
        long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// Character j of text line i of the left (side 0) or right (side 1) page at rest has ink.
inline bool ink(const machine::Picture& p, int side, int line, int j) {
    return colour_at(p, 320 * side + 8 * (1 + j) + 3, 36 + 12 * line + 5) == text_colour;
}

inline int number_on_line(const machine::Picture& p, int side, int line, int bits) {
    int v = 0;
    for (int j = 0; j < bits; ++j)
        if (ink(p, side, line, j)) v |= 1 << j;
    return v;
}

// Article pages as shown: the article number from line 0 and the page number from line 1, or
// -1 where a line carries no mark.
struct ShownPage {
    int article = -1;
    int page = -1;
};
inline ShownPage article_page(const machine::Picture& p, int side) {
    ShownPage s;
    if (ink(p, side, 0, 37)) s.article = number_on_line(p, side, 0, 7);
    if (ink(p, side, 1, 37)) s.page = number_on_line(p, side, 1, 6);
    return s;
}

// The article numbers of the 17 lines of a contents page as shown (0 for a blank line).
inline std::vector<int> contents_lines(const machine::Picture& p, int side) {
    std::vector<int> lines;
    for (int i = 0; i < lines_per_page; ++i) lines.push_back(ink(p, side, i, 37) ? number_on_line(p, side, i, 7) : 0);
    return lines;
}

// The contents page shown on a side: the page whose first numbered line matches.
inline int contents_page(const machine::Picture& p, int side) {
    auto lines = contents_lines(p, side);
    for (int i = 0; i < lines_per_page; ++i)
        if (lines[i] != 0) return (lines[i] - 1 - i) / lines_per_page;
    return -1;
}

// The line (0..16) and side on which the selection bar is shown, or {-1, -1}: the bar paints the
// cell border of character 37 (whose glyph leaves rows 0 and 1 clear) in colour 5.
struct BarPlace {
    int side = -1;
    int line = -1;
    bool operator==(const BarPlace&) const = default;
};
inline std::vector<BarPlace> bars(const machine::Picture& p) {
    std::vector<BarPlace> found;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < lines_per_page; ++i)
            if (colour_at(p, 320 * side + 8 * 38 + 3, 36 + 12 * i) == bar_colour) found.push_back({side, i});
    return found;
}

// Blocks of a marker row (panel rows 15..22 or 26..33): block b is drawn when its pixels show
// the marker colours 4, 5, 6, 7, 7, 6, 5, 4 from top to bottom.
inline int marker_blocks(const machine::Picture& p, int first_panel_row) {
    static const int colours[8] = {4, 5, 6, 7, 7, 6, 5, 4};
    int blocks = 0;
    for (int b = 0; b < 44; ++b) {
        bool drawn = true;
        for (int j = 0; j < 8 && drawn; ++j)
            for (int i = 0; i < 4 && drawn; ++i)
                drawn = colour_at(p, 48 + 4 * b + i, 250 + first_panel_row + j) == colours[j];
        if (!drawn) break;
        ++blocks;
    }
    return blocks;
}
inline int page_count_blocks(const machine::Picture& p) { return marker_blocks(p, 15); }
inline int position_blocks(const machine::Picture& p) { return marker_blocks(p, 26); }

}  // namespace reader

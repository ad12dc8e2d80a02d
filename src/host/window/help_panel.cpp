/*
 * Lays out lines of help as a grid of character cells and paints them into a 32-bit pixel buffer,
 * centred in a given area. Text is first turned into code page 852 bytes, so that a byte count is
 * also a column count and each byte indexes the font directly. The grid's size then sets a
 * whole-number scale, and ground, edge and letters are painted in that order.
 */
#include "host/window/help_panel.h"

#include <algorithm>

#include "common/code_page.h"
#include "common/cp852.h"
#include "host/window/help_font.h"

namespace host {

namespace {

constexpr int glyph_width = 8, glyph_height = 16;
constexpr int margin_columns = 2, margin_rows = 1, key_gap = 2;

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour ground{12, 20, 56}, edge{170, 180, 255}, text{235, 235, 235}, key_colour{140, 215, 255},
    title_colour{255, 215, 90};

// Each channel is shifted to its place in the format; f.opaque is ORed in on every pixel.
uint32_t pixel(const Colour& c, const PixelFormat32& f) {
    return uint32_t(c.r) << f.red_shift | uint32_t(c.g) << f.green_shift | uint32_t(c.b) << f.blue_shift | f.opaque;
}

}  // namespace

std::vector<uint8_t> help_font_bytes(const std::string& utf8) {
    std::vector<uint8_t> out;
    // One byte per code point, with '?' for what the code page lacks, keeps the columns aligned.
    for (char32_t c : vorx::decode_utf8(utf8))
        out.push_back(vorx::from_unicode(vorx::CodePage::cp852, c).value_or('?'));
    return out;
}

HelpPanel draw_help_panel(const std::vector<HelpLine>& lines, const Rect& area, const PixelFormat32& format) {
    // The panel's cells: a blank row before each title but the first.
    struct Row {
        std::vector<uint8_t> key, does;
        bool title = false;
    };
    std::vector<Row> rows;
    size_t key_columns = 0;
    for (const HelpLine& line : lines) {
        // The blank row has no key and no text, so it adds height but draws nothing.
        if (line.title && !rows.empty()) rows.push_back({});
        rows.push_back({help_font_bytes(line.key), help_font_bytes(line.does), line.title});
        key_columns = std::max(key_columns, rows.back().key.size());
    }
    // The descriptions share one left edge: a longest key of 5 characters starts them at column 7.
    // With no keys they start at 0.
    const size_t does_from = key_columns ? key_columns + key_gap : 0;
    size_t columns = 0;
    for (const Row& row : rows)
        columns = std::max(columns, row.key.empty() ? row.does.size() : does_from + row.does.size());
    const int cells_across = int(columns) + 2 * margin_columns, cells_down = int(rows.size()) + 2 * margin_rows;

    HelpPanel panel;
    int scale = 1;
    // Grows while the next scale still fits nine tenths of the area both ways, in integers. 44 by
    // 12 cells are 352 by 192 dots; in 1280 by 720 they reach scale 3, as 4 would need 1408
    // across.
    while (cells_across * glyph_width * (scale + 1) * 10 <= area.w * 9 &&
           cells_down * glyph_height * (scale + 1) * 10 <= area.h * 9)
        ++scale;
    // Scale 1 is taken without a test, so a small area may cut the panel; the size stays at least
    // 1 by 1.
    const int w = std::min(cells_across * glyph_width * scale, std::max(area.w, 1));
    const int h = std::min(cells_down * glyph_height * scale, std::max(area.h, 1));
    panel.rect = {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
    panel.pixels.assign(size_t(w) * size_t(h), pixel(ground, format));
    const uint32_t edge_pixel = pixel(edge, format);
    // The edge is as thick as one scaled dot; the bounds on t keep the indices inside a tiny
    // panel.
    for (int t = 0; t < scale && t < h && t < w; ++t) {
        for (int x = 0; x < w; ++x) panel.pixels[size_t(t) * size_t(w) + size_t(x)] = edge_pixel;
        for (int x = 0; x < w; ++x) panel.pixels[size_t(h - 1 - t) * size_t(w) + size_t(x)] = edge_pixel;
        for (int y = 0; y < h; ++y) panel.pixels[size_t(y) * size_t(w) + size_t(t)] = edge_pixel;
        for (int y = 0; y < h; ++y) panel.pixels[size_t(y) * size_t(w) + size_t(w - 1 - t)] = edge_pixel;
    }
    // Column and row leave out the margins, which are added here. Letters past the right or bottom
    // are clipped, since the panel may be smaller than its grid.
    auto put = [&](const std::vector<uint8_t>& bytes, int column, int row, const Colour& colour) {
        const uint32_t ink = pixel(colour, format);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const int left = (margin_columns + column + int(i)) * glyph_width * scale;
            const int top = (margin_rows + row) * glyph_height * scale;
            for (int gy = 0; gy < glyph_height; ++gy) {
                const uint8_t bits = help_font_8x16[bytes[i]][gy];
                for (int gx = 0; gx < glyph_width; ++gx) {
                    // Unset dots are left alone, so the ground shows through.
                    if (!(bits & (0x80 >> gx))) continue;
                    for (int sy = 0; sy < scale; ++sy) {
                        const int y = top + gy * scale + sy;
                        if (y >= h) break;
                        for (int sx = 0; sx < scale; ++sx) {
                            const int x = left + gx * scale + sx;
                            if (x < w) panel.pixels[size_t(y) * size_t(w) + size_t(x)] = ink;
                        }
                    }
                }
            }
        }
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (row.title) {
            put(row.does, 0, int(r), title_colour);
        } else if (row.key.empty()) {
            put(row.does, 0, int(r), text);
        } else {
            put(row.key, 0, int(r), key_colour);
            put(row.does, int(does_from), int(r), text);
        }
    }
    return panel;
}

}  // namespace host

// Pages drawn into the page slots of the scroll area: background, the section picture of a
// contents page, and 17 lines of 38 glyphs in write mode 3; and the selection bar, one line
// drawn again with inverted glyphs.
#include "common/reading_screen.h"
#include "machine/machine.h"
#include "program/display/display.h"
#include "program/page_geometry.h"
#include "program/ports.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void draw_glyph_inverted(uint16_t column, uint16_t line, uint16_t top, uint8_t colour, uint8_t ch);

namespace {

constexpr uint8_t text_colour = screen::text_colour;
constexpr uint8_t bar_colour = screen::bar_colour;
constexpr uint16_t text_top = 3;          // glyph rows start 4 video rows into their band
constexpr uint16_t first_text_band = 11;  // text line i of a page is band i + 11
// Band 11's glyph rows, seen from the view's start, are the reading screen's first text line.
static_assert(12 * first_text_band + text_top + 1 - scroll_origin / row_bytes == screen::first_text_line);

// Section picture i (1..6) belongs to the contents page whose number plus one is entry i.
constexpr uint8_t section_page_table[7] = {0, 1, 2, 4, 6, 5, 7};

// A character of page_text. The buffer ends at byte 30000, but the last page that a page count
// of 44 reaches runs on past it: positions beyond the buffer are drawn as zero bytes (glyph 0,
// as the zero-filled rest of the buffer after a short text), never read from outside it.
uint8_t text_byte(uint32_t index) { return index < page_text_size ? state().page_text[index] : 0; }

void draw_glyph_rows(uint16_t column, uint16_t line, uint16_t top, uint8_t colour, uint8_t ch, uint8_t invert) {
    select_write_mode_3();
    machine::out16(port::graphics_index, indexed(graphics::bit_mask, 0xFF));     // all 8 pixels
    machine::out16(port::graphics_index, indexed(graphics::set_reset, colour));  // the colour
    const uint8_t* glyph = &state().font[format::glyph_bytes * ch];
    uint16_t a = uint16_t(160 * (12 * line + top) + 160 + column);
    for (int r = 0; r < format::glyph_rows_drawn; ++r) {
        machine::video_read(a);  // latches: what is on screen now
        machine::video_write(a, uint8_t(glyph[r] ^ invert));
        a = uint16_t(a + 160);
    }
}

}  // namespace

void draw_glyph(uint16_t column, uint16_t line, uint16_t top, uint8_t colour, uint8_t ch) {
    draw_glyph_rows(column, line, top, colour, ch, 0x00);
}

static void draw_glyph_inverted(uint16_t column, uint16_t line, uint16_t top, uint8_t colour, uint8_t ch) {
    draw_glyph_rows(column, line, top, colour, ch, 0xFF);
}

void draw_section_picture(uint16_t page, uint16_t slot) {
    select_write_mode_0();
    uint16_t k = 0;
    for (uint16_t i = 1; i <= 6; ++i)
        if (section_page_table[i] == page + 1) k = i;
    if (k != 0) blit_section_picture(uint16_t(slot_bytes * slot), 127, k);
    machine::out16(port::sequencer_index, indexed(sequencer::map_mask, 0xFF));        // all planes again
    machine::out16(port::graphics_index, indexed(graphics::enable_set_reset, 0xFF));  // all planes
    machine::out16(port::graphics_index, indexed(graphics::bit_mask, 0xFF));          // all pixels
}

void draw_page(uint16_t page, uint16_t slot) {
    fill_slot_background(slot);
    if (state().contents_mode != 0) draw_section_picture(page, slot);
    select_write_mode_3();
    uint32_t first = uint32_t(page_bytes) * page;
    for (uint16_t i = 0; i < lines_per_page; ++i)
        for (uint16_t j = 0; j < characters_per_line; ++j)
            draw_glyph(uint16_t(slot_bytes * slot + 1 + j), uint16_t(i + first_text_band), text_top, text_colour,
                       text_byte(first + line_bytes * i + j));
}

void draw_selection_bar(uint16_t column, uint16_t line, uint16_t offset) {
    select_write_mode_3();
    for (uint16_t i = 0; i < characters_per_line; ++i)
        draw_glyph_inverted(uint16_t(column + i), uint16_t(line + first_text_band), text_top, bar_colour,
                            text_byte(uint32_t(offset) + i));
}

}  // namespace vorx

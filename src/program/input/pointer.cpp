// The software mouse pointer, drawn into planar video memory because the driver's own pointer
// cannot follow the hardware-scrolled, split screen. 8 pixels wide and byte-aligned; seven rows
// are drawn in colour 15 while eight rows of background are kept in cursor_save.
//
// cursor_save holds one background only: a pointer drawn twice without an erase between, or a
// screen redrawn under a drawn pointer, leaves a stale background that the next erase puts back.
// The callers' sequences of erasing, drawing and moving rely on exactly this, so nothing here
// tries to be cleverer.
#include "machine/machine.h"
#include "program/display/display.h"
#include "program/input/input.h"
#include "program/ports.h"
#include "program/state.h"

namespace vorx {

namespace {

constexpr uint8_t cursor_bitmap[8][8] = {
    {1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 1, 1},
};

constexpr int saved_rows = 8;
constexpr int drawn_rows = 7;  // row 7 of the bitmap is never drawn

constexpr uint16_t split_row_offset = 56000;  // virtual row 350 at scroll offset 0
constexpr uint16_t panel_first_row = 350;     // virtual rows from here on are the bottom panel

// Video memory offset of pointer row k for position P (byte column plus scroll offset), virtual
// row R and byte column C. Rows above the split line are in the scroll area at the scroll
// offset; rows at or below it are in the bottom panel, which does not scroll, so a pointer that
// straddles the split line is drawn in both parts.
uint16_t pointer_row_offset(uint16_t position, uint16_t row, uint16_t column, int k) {
    if (row >= panel_first_row) return uint16_t((row - panel_first_row + k) * 160 + column);
    uint16_t offset = uint16_t((row + k) * 160 + position);
    if (offset >= split_row_offset) offset = uint16_t(offset - split_row_offset + column - position);
    return offset;
}

bool pointer_exists() { return state().mouse_present == -1; }

}  // namespace

void build_cursor_shape() {
    ProgramState& s = state();
    for (int i = 0; i < 8; ++i) {
        uint8_t bits = 0;
        for (int k = 0; k < 8; ++k) bits = uint8_t(bits | (cursor_bitmap[i][k] << (7 - k)));
        s.cursor_shape[i] = bits;
    }
}

void draw_pointer(uint16_t position, uint16_t row, uint16_t column) {
    if (!pointer_exists()) return;
    ProgramState& s = state();
    // Write mode 1: keep the eight background bytes, all four planes each, by latch copies.
    machine::out16(port::graphics_index, indexed(graphics::mode, 1));
    for (int k = 0; k < saved_rows; ++k) {
        machine::video_read(pointer_row_offset(position, row, column, k));
        machine::video_write(uint16_t(cursor_save + k), 0);
    }
    // Write mode 0 with set/reset 0Fh on every plane: the bit mask picks the pixels that
    // become colour 15, the others keep their colour from the latches.
    machine::out16(port::graphics_index, indexed(graphics::mode, 0));
    machine::out16(port::graphics_index, indexed(graphics::set_reset, 0x0F));
    machine::out16(port::graphics_index, indexed(graphics::enable_set_reset, 0x0F));
    for (int k = 0; k < drawn_rows; ++k) {
        uint16_t offset = pointer_row_offset(position, row, column, k);
        machine::out16(port::graphics_index, indexed(graphics::bit_mask, s.cursor_shape[k]));
        machine::video_read(offset);
        machine::video_write(offset, 0xFF);
    }
}

void erase_pointer(uint16_t position, uint16_t row, uint16_t column) {
    if (!pointer_exists()) return;
    machine::out16(port::graphics_index, indexed(graphics::mode, 1));
    for (int k = 0; k < saved_rows; ++k) {
        machine::video_read(uint16_t(cursor_save + k));
        machine::video_write(pointer_row_offset(position, row, column, k), 0);
    }
}

void move_pointer(uint16_t column, uint16_t row, uint16_t scroll) {
    if (!pointer_exists()) return;
    ProgramState& s = state();
    erase_pointer(uint16_t(s.pointer_column + s.pointer_scroll), s.pointer_row, s.pointer_column);
    draw_pointer(uint16_t(column + scroll), row, column);
    s.pointer_scroll = scroll;
    s.pointer_column = column;
    s.pointer_row = row;
}

}  // namespace vorx

// The video BIOS (int 10h) and the bell on the PC speaker.
#include "machine/core/machine_core.h"

namespace machine {

namespace {

// The BIOS data area's copy of the video state: mode, columns, cursor of page 0, rows - 1.
void sync_bios_data(Machine& m) {
    *far_bytes(m, bios_data_segment, 0x49) = uint8_t(m.vga.mode);
    write_word(m, bios_data_segment, 0x4A, m.vga.mode == VideoMode::chained256 ? 40 : 80);
    *far_bytes(m, bios_data_segment, 0x50) = m.vga.cursor_column;
    *far_bytes(m, bios_data_segment, 0x51) = m.vga.cursor_row;
    write_word(m, bios_data_segment, 0x63, 0x3D4);
    *far_bytes(m, bios_data_segment, 0x84) = 24;
    const uint8_t char_height = m.vga.mode == VideoMode::text ? 16 : m.vga.mode == VideoMode::planar16 ? 14 : 8;
    *far_bytes(m, bios_data_segment, 0x85) = char_height;
}

bool supported_mode(uint8_t mode) { return mode == 0x03 || mode == 0x10 || mode == 0x13; }

}  // namespace

void bios_video_init(Machine& m) { sync_bios_data(m); }

// A mode set takes its time first (the BIOS programs the registers and clears video memory),
// then the new mode stands.
void bios_set_mode(Machine& m, uint8_t mode) {
    advance(m, cost_mode_set);
    vga_catch_up(m.vga, m.clock.now);
    vga_set_mode(m.vga, mode, m.clock.now);
    sync_bios_data(m);
}

void beep(Machine& m) {
    const uint64_t start = m.clock.now;
    const uint64_t end = start + beep_dots;
    if (m.options.sound) m.speaker.beeps.push_back({start, end});
    busy_wait_until(m, end);
}

void bios_teletype(Machine& m, uint8_t ch, uint8_t colour) {
    if (ch == 0x07) {
        beep(m);
        return;
    }
    advance(m, m.vga.mode == VideoMode::text ? cost_teletype_text : cost_teletype_graphics);
    vga_catch_up(m.vga, m.clock.now);
    vga_teletype(m.vga, ch, m.clock.now, colour);
    sync_bios_data(m);
}

// int 10h: AH = 00h mode set (03h, 10h, 13h; bit 7 of AL, "keep video memory", is not
// modelled), 02h set and 03h read the cursor, 0Eh teletype, 0Fh the current mode.
void bios_video_service(Machine& m, Registers& r) {
    switch (r.ah()) {
    case 0x00:
        if (supported_mode(r.al() & 0x7F))
            bios_set_mode(m, r.al() & 0x7F);
        else
            advance(m, cost_bios_call);  // modes this adapter model lacks leave everything as it is
        break;
    case 0x02:
        advance(m, cost_bios_call);
        vga_set_cursor(m.vga, uint8_t(r.dx >> 8), uint8_t(r.dx), m.clock.now);
        sync_bios_data(m);
        break;
    case 0x03:
        advance(m, cost_bios_call);
        r.dx = uint16_t((m.vga.cursor_row << 8) | m.vga.cursor_column);
        r.cx = 0x0607;  // the cursor's start and end scan lines in 8-line units
        break;
    case 0x0E:
        bios_teletype(m, r.al(), uint8_t(r.bx));
        break;
    case 0x0F:
        advance(m, cost_bios_call);
        r.set_al(uint8_t(m.vga.mode));
        r.set_ah(m.vga.mode == VideoMode::chained256 ? 40 : 80);
        r.bx &= 0x00FF;  // BH: active page 0
        break;
    default:
        advance(m, cost_bios_call);
        break;
    }
}

}  // namespace machine

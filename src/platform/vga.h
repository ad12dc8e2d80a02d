// The VGA: planar video memory with latches, the graphics controller, sequencer, CRTC,
// attribute controller and DAC, the raster and its status port, and the picture it shows.
// Plain state and free functions; the machine core calls them with the current virtual time
// (in dots, see host_interface.h) so that the picture is made in step with the beam.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host_interface.h"
#include "platform/text_font.h"

namespace pc {

enum class VideoMode : uint8_t { text = 0x03, planar16 = 0x10, chained256 = 0x13 };

struct Vga {
    // Video memory: four planes of 64 KiB.
    std::array<std::array<uint8_t, 65536>, 4> planes{};
    std::array<uint8_t, 4> latch{};

    VideoMode mode = VideoMode::text;

    // Register files (index registers and their current indices).
    std::array<uint8_t, 8> seq{};   // sequencer 3C4/3C5
    uint8_t seq_index = 0;
    std::array<uint8_t, 9> gc{};    // graphics controller 3CE/3CF
    uint8_t gc_index = 0;
    std::array<uint8_t, 25> crtc{};  // CRTC 3D4/3D5
    uint8_t crtc_index = 0;
    std::array<uint8_t, 21> attr{};  // attribute controller 3C0
    uint8_t attr_index = 0;          // includes bit 5 (palette address source)
    bool attr_flipflop_data = false;  // false: next 3C0 write is an index
    uint8_t misc_output = 0;

    // DAC: 256 entries of 6-bit red, green, blue.
    std::array<uint8_t, 768> dac{};
    uint8_t dac_write_index = 0;
    uint8_t dac_write_component = 0;
    uint8_t dac_read_index = 0;
    uint8_t dac_read_component = 0;
    uint8_t dac_mask = 0xFF;        // pel mask 3C6
    bool dac_last_was_read = false;  // what 3C7 reads report (3: reading, 0: writing)

    // Values taken up once a frame.
    uint16_t frame_start_address = 0;

    // The picture being made, line by line, and the last complete one.
    Picture drawing;
    Picture shown;
    uint64_t frame_start = 0;  // virtual time at which the frame being drawn began
    int lines_drawn = 0;       // scan lines of `drawing` already made
    bool start_taken = false;  // frame_start_address already taken up in this frame
    uint64_t next_due = 0;     // vga_catch_up has nothing to do before this moment

    // BIOS cursor of page 0, as the BIOS data area keeps it (every mode; a mode set homes it).
    uint8_t cursor_column = 0;
    uint8_t cursor_row = 0;
};

// Power-on state: text mode 03h with a cleared screen.
void vga_init(Vga& vga, uint64_t now);

// BIOS mode set (int 10h AH = 00h): the mode's standard register values, the DAC's default
// palette, video memory cleared, cursor home.
void vga_set_mode(Vga& vga, uint8_t mode, uint64_t now);

// Ports 3C0h..3DFh. Reading 3DAh resets the attribute flip-flop and reports bit 0 (display
// disabled) and bit 3 (vertical retrace) for the moment `now`.
uint8_t vga_in(Vga& vga, uint16_t port, uint64_t now);
void vga_out(Vga& vga, uint16_t port, uint8_t value, uint64_t now);

// The next moment after `now` at which the value of port 3DAh changes.
uint64_t vga_next_status_change(const Vga& vga, uint64_t now);

// CPU access to A000:offset (mode 10h: planar with latches; mode 13h: chain-4).
uint8_t vga_read(Vga& vga, uint16_t offset, uint64_t now);
void vga_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now);

// CPU access to the text screen at B800:offset (mode 03h: character and attribute bytes).
uint8_t vga_text_read(Vga& vga, uint16_t offset);
void vga_text_write(Vga& vga, uint16_t offset, uint8_t value, uint64_t now);

// BIOS teletype output of one character (int 10h AH = 0Eh) at the BIOS cursor, in the current
// mode: CR, LF, BS, glyphs, scrolling at the bottom; the cursor moves on. The bell (07h) is the
// caller's to sound; it is not drawn. `colour` (BL) is the foreground in the graphics modes
// (mode 10h: bits 0..3, bit 7 XOR; mode 13h: all 8 bits); the text screen keeps each cell's
// attribute. Details in vga_teletype.cpp.
void vga_teletype(Vga& vga, uint8_t ch, uint64_t now, uint8_t colour = 0x07);

// BIOS cursor position (int 10h AH = 02h): row 0..24, column 0..79; also the CRTC cursor
// location registers.
void vga_set_cursor(Vga& vga, uint8_t row, uint8_t column, uint64_t now);

// Makes the scan lines whose time has come by `now`. Called before anything that changes what
// the screen shows, and by vga_begin_frame.
void vga_catch_up(Vga& vga, uint64_t now);

// The frame that began at `frame_time` (a multiple of dots_per_frame): finishes the previous
// picture into `shown` and starts a new one.
void vga_begin_frame(Vga& vga, uint64_t frame_time);

}  // namespace pc

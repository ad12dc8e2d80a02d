// The VGA: planar video memory with latches, the graphics controller, sequencer, CRTC,
// attribute controller and DAC, the raster and its status port, and the picture it shows.
// Plain state and free functions; the machine core calls them with the current virtual time
// (in dots, see host_interface.h) so that the picture is made in step with the beam.
#pragma once

#include <array>
#include <cstdint>

#include "machine/host_interface.h"
#include "machine/vga/text_font.h"

namespace machine {

enum class VideoMode : uint8_t { text = 0x03, planar16 = 0x10, chained256 = 0x13 };

// What the registers imply for the CPU's access to video memory, worked out whenever one of them
// is written (vga_derive_access), so that a read or write decides nothing itself. Words hold
// one byte a plane, plane k in bits 8k..8k+7 (the layout of Vga::planes).
struct VgaAccess {
    enum class Read : uint8_t { none, chained, map, compare };  // none: A000h not decoded
    Read read = Read::none;
    uint8_t read_shift = 0;   // 8 x the read map (read mode 0)
    uint32_t compare = 0;     // colour compare, a byte a plane (read mode 1)
    uint32_t care = 0;        // colour don't care: the planes compared
    uint32_t planes = 0;      // the map mask: the planes written (0: A000h not decoded)
    bool chained = false;     // chain-4: the low two address bits choose the plane
    uint8_t write_mode = 0;   // 0..3
    uint8_t rotate = 0;       // data rotate count
    uint8_t function = 0;     // 0 replace, 1 AND, 2 OR, 3 XOR with the latches
    uint32_t set_reset = 0;   // set/reset, a byte a plane
    uint32_t fixed = 0;       // write mode 0: set/reset in the planes enable set/reset selects
    uint32_t from_cpu = 0;    // write mode 0: the planes that take the rotated CPU byte
    uint8_t bit_mask = 0xFF;  // bit mask
    uint32_t bit_mask_word = 0xFFFFFFFF;
};

// The raster as the CRTC's vertical registers give it, worked out at their every write.
struct VgaRaster {
    int display_lines = 1;     // scan lines 0..display_lines-1 are displayed
    int retrace_start = 0;     // first scan line of vertical retrace
    int retrace_end = 1;       // first scan line after it
    int line_compare = 0x3FF;  // the split: lines after it show memory from address 0
};

struct Vga {
    // Video memory: 64 Ki addresses of four planes, one word an address, plane k's byte in bits
    // 8k..8k+7, so that a latch load or store is one access.
    std::array<uint32_t, 65536> planes{};
    uint32_t latch = 0;  // the four latches, laid out as an address's word

    VideoMode mode = VideoMode::text;
    VgaAccess access;  // from the mode, the sequencer and the graphics controller
    VgaRaster raster;  // from the CRTC

    // Input status 1 (3DAh): `status` holds until `status_until` (0: not worked out since the
    // raster or the frame moved). The last value read, for the jumps a repeated value makes.
    uint8_t status = 0;
    uint64_t status_until = 0;
    uint8_t last_status = 0;
    bool status_read = false;

    // Register files (index registers and their current indices).
    std::array<uint8_t, 8> seq{};  // sequencer 3C4/3C5
    uint8_t seq_index = 0;
    std::array<uint8_t, 9> gc{};  // graphics controller 3CE/3CF
    uint8_t gc_index = 0;
    std::array<uint8_t, 25> crtc{};  // CRTC 3D4/3D5
    uint8_t crtc_index = 0;
    std::array<uint8_t, 21> attr{};   // attribute controller 3C0
    uint8_t attr_index = 0;           // includes bit 5 (palette address source)
    bool attr_flipflop_data = false;  // false: next 3C0 write is an index
    uint8_t misc_output = 0;

    // DAC: 256 entries of 6-bit red, green, blue.
    std::array<uint8_t, 768> dac{};
    uint8_t dac_write_index = 0;
    uint8_t dac_write_component = 0;
    uint8_t dac_read_index = 0;
    uint8_t dac_read_component = 0;
    uint8_t dac_mask = 0xFF;         // pel mask 3C6
    bool dac_last_was_read = false;  // what 3C7 reads report (3: reading, 0: writing)

    // Values taken up once a frame.
    uint16_t frame_start_address = 0;

    // The pictures. Scan lines are made lazily: those the beam has passed are made before
    // anything they show changes (vga_catch_up), the rest only when a picture is asked for.
    // `drawing` is the frame being drawn: rows up to lines_drawn made, its palettes noted as the
    // colours change. When a frame ends it is `pending` in `ended` (its lines from ended_lines
    // on not made) unless `shown` already is its picture; vga_picture makes it whole from the state of
    // that moment (the frame's own state when nothing it shows changed since it ended) and puts
    // it into `shown`.
    struct FrameInputs {
        uint16_t start_address = 0;  // as taken up for the frame
        VideoMode mode = VideoMode::text;
        uint64_t number = 0;  // the frame's number (the text mode's blink phases)
    };
    Picture drawing;
    Picture ended;
    Picture shown;
    uint64_t frame_start = 0;  // virtual time at which the frame being drawn began
    int lines_drawn = 0;       // scan lines of `drawing` already made
    bool start_taken = false;  // frame_start_address already taken up in this frame
    uint64_t next_due = 0;     // vga_catch_up has nothing to do before this moment
    // The addresses the lines due and not made yet show, as they stand until due_until (0: not
    // worked out since the lines due, the lines made or the CRTC last changed): two runs of
    // lines, above the split and below it, each `length` addresses from `first` (of which each
    // line shows 80 a pitch apart).
    struct DueSpan {
        uint32_t first = 0;
        uint32_t length = 0;
    };
    std::array<DueSpan, 2> due_spans{};
    uint32_t due_pitch = 0;
    uint64_t due_until = 0;
    FrameInputs frame_inputs;  // of the frame being drawn

    // Changes of what the indices show (video memory, the CRTC, the mode, the cursor, ...) and
    // of the colours they are shown in (attribute palette, DAC, pel mask, blanking).
    uint64_t changes = 0;
    uint64_t changes_at_frame_start = 0;
    uint64_t palette_changes = 0;
    bool palette_open = false;  // the last palette of `drawing` takes the colours as they stand

    bool pending = false;        // `ended` waits to be made whole
    int ended_lines = 0;         // its scan lines made so far
    bool ended_uniform = false;  // nothing it shows changed while it was drawn
    uint64_t ended_changes = 0;  // `changes` as it ended
    FrameInputs ended_inputs;
    bool shown_matches = false;  // `shown` holds the indices of the state after change number
    uint64_t shown_changes = 0;  //   shown_changes, under the frame inputs shown_inputs
    FrameInputs shown_inputs;
    uint64_t picture_serial = 0;  // counts the pictures put into `shown`
    uint64_t lines_made = 0;      // scan lines made since power-on (for tests and benchmarks)
    // The host will not look at the frames being drawn (set_frames_pictured): no scan lines are
    // made for them. `drawing_unmade` tells that lines of the frame being drawn went unmade.
    bool unpictured = false;
    bool drawing_unmade = false;

    // BIOS cursor of page 0, as the BIOS data area keeps it (every mode; a mode set homes it).
    uint8_t cursor_column = 0;
    uint8_t cursor_row = 0;
};

// Plane k's byte at a plane address, read or put directly (no adapter logic, nothing counted).
inline uint8_t vga_plane_byte(const Vga& vga, int plane, unsigned address) {
    return uint8_t(vga.planes[address & 0xFFFF] >> (8 * plane));
}
inline void vga_set_plane_byte(Vga& vga, int plane, unsigned address, uint8_t value) {
    uint32_t& word = vga.planes[address & 0xFFFF];
    word = (word & ~(0xFFu << (8 * plane))) | uint32_t(value) << (8 * plane);
}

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
// The value of port 3DAh at `now` (without reading it: the flip-flop stays) and, in
// `next_change`, the next moment it changes.
uint8_t vga_status_until(const Vga& vga, uint64_t now, uint64_t& next_change);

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
// attribute. Details in bios/teletype.cpp.
void vga_teletype(Vga& vga, uint8_t ch, uint64_t now, uint8_t colour = 0x07);

// BIOS cursor position (int 10h AH = 02h): row 0..24, column 0..79; also the CRTC cursor
// location registers.
void vga_set_cursor(Vga& vga, uint8_t row, uint8_t column, uint64_t now);

// Makes the scan lines whose time has come by `now` (and takes up the start address when the
// retrace has begun). Called before anything that changes what the screen shows.
void vga_make_due(Vga& vga, uint64_t now);
inline void vga_catch_up(Vga& vga, uint64_t now) {
    if (now >= vga.next_due) vga_make_due(vga, now);
}

// The frame that began at `frame_time` (a multiple of dots_per_frame): the previous one ends
// (pending, or `shown` when that already is its picture) and a new one begins.
void vga_begin_frame(Vga& vga, uint64_t frame_time);

// The picture of the frame that ended last, made whole now when it is pending: its true picture
// whenever nothing the picture shows changed since it ended (so always when asked for at the
// frame boundary); otherwise its rows not made yet show the state of this moment.
const Picture& vga_picture(Vga& vga);

// Whether the frames from now on may be pictured (host_interface.h, set_frames_pictured).
void vga_set_frames_pictured(Vga& vga, bool pictured);

// A number that changes whenever vga_picture would give a different picture than before (it may
// also change when the picture turns out the same).
uint64_t vga_picture_serial(const Vga& vga);

}  // namespace machine

// Running display operations on the machine: a test program is a function run through the tests'
// harness (support/harness.h). The program reads video memory back through the adapter (read
// map select), the host keeps the pictures of the frames during which recording is on, and the
// trace of port accesses can be cut into the stretches between two marks.
#pragma once

#include <stdio.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/formats/archive_writer.h"
#include "machine/host_interface.h"
#include "machine/machine.h"
#include "program/state.h"
#include "support/harness.h"

namespace display_test {

// --- Running a test program ------------------------------------------------------------------

struct RunResult {
    int exit_code = -1;
    std::vector<machine::Picture> frames;  // pictures of the frames that began while recording was on
    std::string trace;
    std::string console;
};

struct RunOptions {
    std::string directory = ".";
    bool trace = false;
    bool mouse = false;
};

namespace detail {
inline bool& recording() {
    static bool r = false;
    return r;
}
inline machine::Machine*& running_machine() {
    static machine::Machine* m = nullptr;
    return m;
}
}  // namespace detail

// Runs body through harness::Run, the pictures of the frames that begin while recording is on
// kept by its on_frame.
inline RunResult run_program(const std::function<void()>& body, const RunOptions& options = {}) {
    RunResult result;
    harness::Run run;
    run.options.directory = options.directory;
    run.options.mouse = options.mouse;
    run.options.player = false;
    run.options.sound = false;
    run.keep_trace = options.trace;
    run.on_frame = [&result](machine::Machine& m, uint64_t) {
        if (detail::recording()) result.frames.push_back(machine::picture(m));
    };
    detail::recording() = false;
    detail::running_machine() = &run.machine();
    result.exit_code = run.start(body);
    detail::running_machine() = nullptr;
    detail::recording() = false;
    result.trace = std::move(run.trace);
    result.console = std::move(run.output);
    return result;
}

// Inside a test program: keep the pictures of the frames from now on (or stop keeping them).
inline void record(bool on) { detail::recording() = on; }

// Inside a test program: the machine, for host-side input (mouse_move, key_down).
inline machine::Machine& running_machine() { return *detail::running_machine(); }

// Inside a test program: the last complete frame.
inline const machine::Picture& shown() { return machine::picture(*detail::running_machine()); }

// Inside a test program: lets two whole frames be shown, so that shown() reflects what was
// written before the call.
void settle();

// Inside a test program: a mark in the trace (a read of the miscellaneous output register).
inline void mark() { machine::in8(0x3CC); }

// The port lines ("out ..." and "in ...") of the trace between mark number n and mark n + 1
// (marks counted from 0), the marks themselves left out.
std::vector<std::string> ports_between_marks(const std::string& trace, int n);

// All lines of the trace between mark n and mark n + 1, frames and interrupts included.
std::vector<std::string> lines_between_marks(const std::string& trace, int n);

// --- Video memory, read back through the adapter ----------------------------------------------

// One byte of one plane (read mode 0 with read map select). Changes the latches and the
// graphics controller's index, as any read would.
uint8_t plane_byte(int plane, uint16_t offset);

// The colour of pixel `bit` (7 = leftmost) of the byte at offset.
uint8_t pixel_colour(uint16_t offset, int bit);

// A copy of the four planes of [from, from + count).
struct VideoCopy {
    uint16_t from = 0;
    std::array<std::vector<uint8_t>, 4> planes;
    uint8_t colour(uint32_t offset, int bit) const {
        uint8_t c = 0;
        for (int p = 0; p < 4; ++p) c |= uint8_t(((planes[p][offset - from] >> bit) & 1) << p);
        return c;
    }
    uint8_t byte(int plane, uint32_t offset) const { return planes[plane][offset - from]; }
};
VideoCopy copy_video(uint16_t from, uint32_t count);

// Writes value into every plane of [from, from + count) (write mode 0, all planes), leaving
// write mode 0 selected.
void fill_video(uint16_t from, uint32_t count, uint8_t value);

// --- Colours on the screen --------------------------------------------------------------------

// A palette in which every colour index has its own red intensity (4 x index), so that a pixel's
// index can be read off the picture; written to the DAC with the identity channel map.
void show_index_palette();

// The colour index of a picture pixel under show_index_palette().
int index_at(const machine::Picture& picture, int x, int y);

// The 6-bit intensities shown at a picture pixel (the 8-bit picture scaled back).
std::array<int, 3> dac_at(const machine::Picture& picture, int x, int y);

// --- Test assets ----------------------------------------------------------------------------

// Pixel bytes carry junk in their high 4 bits, which the loaders must ignore.
uint8_t with_junk(uint8_t colour, uint32_t position);

uint8_t logo_colour(int x, int y);            // 640 x 27
uint8_t background_colour(int x, int y);      // 320 x 219 (and beyond for the tail)
uint8_t panel_colour(int x, int y);           // 640 x 100
uint8_t section_colour(int k, int x, int y);  // picture 1..6, 320 x 50
uint8_t font_row(int glyph, int row);         // rows 0..15; glyph 0 blank, 255 solid

std::vector<uint8_t> font_entry();
std::vector<uint8_t> logo_entry();
std::vector<uint8_t> background_entry(size_t size = 64640 + 6080);
std::vector<uint8_t> panel_entry();
std::vector<uint8_t> sections_entry();
std::vector<uint8_t> palette_entry();

// The archive entries of a test magazine: font, palette, section pictures, logo, background and
// panel. with_entry replaces (or adds) one entry.
std::vector<kit::Entry> standard_entries();
std::vector<kit::Entry> with_entry(std::vector<kit::Entry> entries, const std::string& name, std::vector<uint8_t> data);

// page_text bytes of a test text: every page different, CR LF at 38 and 39 of every line.
uint8_t text_byte(uint32_t index);
void fill_page_text();

// Inside a test program: the screen as start-up leaves it, with the test assets (font, section
// pictures, palette load, mode 10h, 160-byte rows, split at 249, logo, background, panel), the
// index palette shown and the view at 16000 showing the logo.
void set_up_screen();

// Inside a test program: the reading screen at rest as the contents or an article leave it:
// pages current_page and current_page + 1 in slots scroll_state and scroll_state + 1.
void set_up_view(int16_t current_page, int16_t page_count, uint16_t scroll_state, bool contents);

// --- The expected picture -------------------------------------------------------------------

// The colour of pixel (x, y) of page `page` in a slot (x 0..319, y = video row 127..349), from
// the test assets alone.
uint8_t expected_page_pixel(int page, bool contents, int x, int video_row);

// A picture as colour indices (under show_index_palette), 640 x 350.
struct IndexedPicture {
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
};
IndexedPicture indexed(const machine::Picture& picture);

// What the four page slots should show: the page in each slot (-1: not known, not compared).
// The expected virtual screen is worked out once, from the test assets.
class ExpectedView {
public:
    ExpectedView(std::array<int, 4> slot_pages, bool contents);
    // Pixels of scan lines 27..249 that differ from the view at scroll position p.
    int page_area_mismatches(const IndexedPicture& picture, int p) const;
    // The scroll position whose view the page area shows exactly, or -1.
    int matching_position(const IndexedPicture& picture) const;

private:
    std::vector<int16_t> virtual_pixels_;  // 1280 x 223, scan lines 27..249
};

// Pixels of scan lines 0..26 that differ from the logo.
int logo_mismatches(const IndexedPicture& picture);
// Pixels of scan lines 250..349 that differ from the panel picture, the marker rows left out.
int panel_mismatches(const IndexedPicture& picture);

}  // namespace display_test

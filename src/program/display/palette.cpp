// The 16-colour palette: loading with its two fixed entries, the colour schemes that choose
// which palette channel feeds each DAC channel, and the fades. Every DAC update waits for the
// end of a vertical retrace first, so a fade advances one step per displayed frame.
#include <cstring>

#include "machine/machine.h"
#include "program/archive/archive.h"
#include "program/display/display.h"
#include "program/ports.h"
#include "program/state.h"

namespace vorx {

namespace {

constexpr int palette_bytes = int(format::palette_bytes);
constexpr int fade_steps = 26;  // followed by one exact write: 27 writes a fade

// DAC red, green and blue taken from these palette channels (0 red, 1 green, 2 blue).
constexpr uint8_t colour_schemes[10][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0},
};

}  // namespace

void load_palette(const char* entry_name) {
    ProgramState& s = state();
    ArchiveHandle handle{};
    open_entry(handle, pascal(entry_name), pascal(format::archive_base));
    read_entry(handle, s.base_palette, palette_bytes);
    // Entry 1 is the text colour, fixed whatever the file holds; entry 0 repeats entry 3.
    s.base_palette[3] = 48;
    s.base_palette[4] = 48;
    s.base_palette[5] = 55;
    std::memcpy(&s.base_palette[0], &s.base_palette[9], 3);
}

void set_colour_scheme(uint8_t scheme) {
    if (scheme >= 10) return;  // any other number keeps the map as it is
    std::memcpy(state().channel_map, colour_schemes[scheme], 3);
}

// The intensities go out as they are, without scaling. A palette file is expected to hold 0..63;
// a larger value is not clamped here: the DAC keeps its low 6 bits, as the adapter does.
void write_dac() {
    const ProgramState& s = state();
    wait_vertical_retrace();
    for (uint8_t i = 0; i < 16; ++i) {
        machine::out8(port::dac_write_index, i);
        for (int c = 0; c < 3; ++c) machine::out8(port::dac_data, s.working_palette[3 * i + s.channel_map[c]]);
    }
}

void palette_black() {
    std::memset(state().working_palette, 0, palette_bytes);
    write_dac();
}

void fade_in() {
    ProgramState& s = state();
    std::memset(s.working_palette, 0, palette_bytes);
    for (int step = 0; step < fade_steps; ++step) {
        // A byte rises until it has reached or passed its target: odd targets are overshot by 1
        // until the last write sets them exactly.
        for (int j = 0; j < palette_bytes; ++j)
            if (s.base_palette[j] > s.working_palette[j]) s.working_palette[j] += 2;
        write_dac();
    }
    std::memcpy(s.working_palette, s.base_palette, palette_bytes);
    write_dac();
}

void fade_out() {
    ProgramState& s = state();
    std::memcpy(s.working_palette, s.base_palette, palette_bytes);
    for (int step = 0; step < fade_steps; ++step) {
        for (int j = 0; j < palette_bytes; ++j)
            if (s.working_palette[j] > 3) s.working_palette[j] -= 3;
        write_dac();
    }
    std::memset(s.working_palette, 0, palette_bytes);
    write_dac();
}

}  // namespace vorx

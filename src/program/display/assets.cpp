// The fixed screen assets: the font and the six section pictures in main memory, the logo, the
// page background and the bottom panel plotted pixel by pixel into their stores in video memory,
// and the blit that puts a section picture on a page.
#include <cstring>

#include "machine/machine.h"
#include "program/archive/archive.h"
#include "program/display/display.h"
#include "program/ports.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void convert_section_picture(uint16_t k);

namespace {

// Call sites of the heap requests, for the run-time error report (display is subsystem 3).
constexpr uint16_t display_subsystem = 3;
constexpr machine::FarPtr picture_block_site = machine::call_site(display_subsystem, 1);
constexpr machine::FarPtr chunky_buffer_site = machine::call_site(display_subsystem, 2);

constexpr uint32_t section_block_size = 16001;
constexpr int32_t section_picture_bytes = int32_t(format::section_bytes);  // 320 x 50, one byte a pixel
constexpr uint16_t section_plane_bytes = 2000;
constexpr uint16_t tail_pixels = uint16_t(format::background_tail_pixels);

// An entry read chunk by chunk into state().chunk_buffer, one pixel byte at a time. `left` is the
// count the last read returned, less the bytes used since; when it reaches 0 the next chunk is
// read at once, also after the last pixel of a picture.
struct ChunkReader {
    ArchiveHandle handle;
    int32_t chunk;
    int32_t left;
    int32_t next;

    // A read that delivers nothing (an empty entry, or a handle that open_entry could not fill)
    // ends the picture: the loader plots no further pixel and leaves the rest of its destination
    // as it is, instead of taking bytes from beyond what the read delivered.
    bool has_pixel() const { return left > 0; }

    // The pixel's colour: the next unused byte of the chunk. The high 4 bits are ignored by the
    // plot (write mode 2 uses bits 0..3 only).
    uint8_t pixel() { return state().chunk_buffer[next++]; }

    void refill() {
        left = read_entry(handle, state().chunk_buffer, chunk);
        next = 0;
    }

    // Counts the pixel just plotted; true when that emptied the chunk and a refill was made.
    bool advance() {
        if (--left != 0) return false;
        refill();
        return true;
    }
};

ChunkReader open_picture(const char* name, int32_t chunk) {
    select_write_mode_2();
    ChunkReader reader{};
    reader.chunk = chunk;
    open_entry(reader.handle, pascal(name), pascal(format::archive_base));
    reader.refill();
    return reader;
}

}  // namespace

void load_font() {
    ArchiveHandle handle{};
    open_entry(handle, pascal(format::font_entry), pascal(format::archive_base));
    read_entry(handle, state().font, sizeof state().font);
}

void load_section_pictures() {
    ProgramState& s = state();
    for (int k = 1; k <= 6; ++k) s.section_pictures[k] = machine::heap_allocate(section_block_size, picture_block_site);
    s.section_chunky_buffer = machine::heap_allocate(section_block_size, chunky_buffer_site);

    ArchiveHandle handle{};
    open_entry(handle, pascal(format::sections_entry), pascal(format::archive_base));
    for (uint16_t k = 1; k <= 6; ++k) {
        read_entry(handle, machine::memory(s.section_chunky_buffer), section_picture_bytes);
        convert_section_picture(k);
    }

    machine::heap_release(s.section_chunky_buffer, section_block_size);
    s.section_chunky_buffer = machine::FarPtr{};
}

static void convert_section_picture(uint16_t k) {
    ProgramState& s = state();
    uint8_t* picture = machine::memory(s.section_pictures[k]);
    const uint8_t* chunky = machine::memory(s.section_chunky_buffer);
    std::memset(picture, 0, section_picture_bytes);

    uint8_t accumulator = 0;
    int bits = 0;
    for (int plane = 0; plane < 4; ++plane) {
        for (int r = 0; r < 50; ++r) {
            for (int x = 0; x < 320; ++x) {
                uint8_t bit = (chunky[320 * r + x] >> plane) & 1;
                accumulator = uint8_t(accumulator | (bit << (7 - bits)));
                if (++bits == 8) {
                    picture[section_plane_bytes * plane + 40 * r + x / 8] = accumulator;
                    accumulator = 0;
                    bits = 0;
                }
            }
        }
    }
}

void load_logo() {
    ChunkReader reader = open_picture(format::logo_entry, 512);
    for (uint16_t y = 0; y < 27; ++y) {
        for (uint16_t x = 0; x < 640; ++x) {
            if (!reader.has_pixel()) return;
            plot_pixel_80(logo_store, x, y, reader.pixel());
            reader.advance();
        }
    }
}

void load_page_background() {
    ChunkReader reader = open_picture(format::background_entry, 884);
    // Rows 0..100 of the entry: 640 pixels each, into bytes 80..159 of video rows 0..100 (two
    // background rows to each; row 100 lands in the logo band, where nothing reads it).
    for (uint16_t y = 0; y < 101; ++y) {
        for (uint16_t x = 0; x < 640; ++x) {
            if (!reader.has_pixel()) return;
            plot_pixel_160(bottom_panel, uint16_t(x + 640), y, reader.pixel());
            reader.advance();
        }
    }
    // The tail, continuing in the same chunk: background rows from 200 on, 40 bytes each. It ends
    // with the entry: a refill made in this phase that returns exactly 1 is the end rule of the
    // archive (the last byte again), and that byte is not plotted. The refill that the first
    // phase's last pixel may have made is not tested.
    for (uint16_t x = 0; x < tail_pixels; ++x) {
        if (!reader.has_pixel()) return;
        plot_pixel_80(background_tail, x, 0, reader.pixel());
        if (reader.advance() && reader.left == 1) return;
    }
}

void load_bottom_panel() {
    ChunkReader reader = open_picture(format::panel_entry, 512);
    for (uint16_t y = 0; y < 100; ++y) {
        for (uint16_t x = 0; x < 640; ++x) {
            if (!reader.has_pixel()) return;
            plot_pixel_80(bottom_panel, x, uint16_t(2 * y), reader.pixel());
            reader.advance();
        }
    }
}

void blit_section_picture(uint16_t x, uint16_t row, uint16_t k) {
    const uint8_t* picture = machine::memory(state().section_pictures[k]);
    uint16_t d = uint16_t(x + 160 * row);
    for (uint16_t plane = 0; plane < 4; ++plane) {
        machine::out16(port::sequencer_index, indexed(sequencer::map_mask, uint8_t(1 << plane)));  // this plane only
        machine::out16(port::graphics_index, indexed(graphics::enable_set_reset, 0x00));           // off
        machine::out16(port::graphics_index, indexed(graphics::bit_mask, 0xFF));                   // all pixels
        for (uint16_t r = 0; r < 50; ++r) {
            for (uint16_t b = 0; b < 40; ++b) {
                uint16_t offset = uint16_t(d + 160 * r + b);
                machine::video_read(offset);
                machine::video_write(offset, *picture++);
            }
        }
    }
}

}  // namespace vorx

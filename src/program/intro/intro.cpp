// Intro screens: the two packed 320x200 title pictures of mode 13h and their 64-step fades.
//
// Packed pictures are decoded straight into picture memory (A000:0000..FFFF) while the colour
// table is black; the picture's own palette lands behind the pixels, at offsets 64,000..64,767,
// and the fades read it back from there.
#include "program/intro/intro.h"

#include <cstring>

#include "program/archive/archive.h"
#include "program/display/display.h"
#include "program/ports.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static void write_dac_256(const uint8_t* palette);
static void fade_in_256();

namespace {

constexpr uint32_t picture_memory_size = uint32_t(format::picture_memory_bytes);
constexpr uint16_t picture_palette = uint16_t(format::title_pixels);
constexpr int palette_bytes = int(format::title_palette_bytes);
constexpr int fade_steps = 64;

// Call sites of this subsystem in run-time error reports.
constexpr machine::FarPtr site_packed_buffer = machine::call_site(6, 1);

// Writes count copies of value from output position `at`, as one fill. Nothing is written at or
// beyond the end of picture memory: a picture that decodes to more than 64 KiB is cut there.
void fill(uint32_t& at, uint32_t count, uint8_t value) {
    uint32_t end = at + count;
    if (end > picture_memory_size) end = picture_memory_size;
    for (uint32_t p = at; p < end; ++p) machine::video_write(uint16_t(p), value);
    at += count;
}

}  // namespace

void load_packed_picture(const char* name, uint16_t destination) {
    PascalString<255> entry = pascal(name);
    if (std::memchr(entry.chars, '.', entry.length) == nullptr) {
        const char(&extension)[5] = format::title_extension;
        for (int i = 0; i < 4 && entry.length < 255; ++i) entry.chars[entry.length++] = uint8_t(extension[i]);
    }

    // The handle starts zeroed, so after a reported failure of open_entry (no archive, no such
    // entry) its size is 0: nothing is requested from the heap, nothing is read or decoded, and
    // picture memory keeps what it held. The fade that follows then shows that.
    ArchiveHandle handle{};
    open_entry(handle, entry, pascal(format::archive_base));
    uint16_t size = uint16_t(entry_size(handle));  // only the low 16 bits count
    if (size == 0) return;

    machine::FarPtr buffer = machine::heap_allocate(size, site_packed_buffer);
    uint8_t* packed = machine::memory(buffer);
    read_entry(handle, packed, size);
    decode_packed(packed, size, destination);
    machine::heap_release(buffer, size);
}

// A code whose bytes are cut short by the end of the input (0xFA or 0xF9 as the last bytes)
// writes nothing: decoding delivers every whole code and stops. Empty input decodes to nothing.
void decode_packed(const uint8_t* packed, uint16_t count, uint16_t destination) {
    const uint8_t* read = packed;
    const uint8_t* end = packed + count;
    uint32_t at = destination;
    while (read < end) {
        uint8_t code = *read++;
        if (code == 0xFA) {
            if (end - read < 2) return;
            uint8_t run = read[0];
            uint8_t value = read[1];
            read += 2;
            fill(at, run, value);
        } else if (code == 0xF9) {
            if (end - read < 3) return;
            uint16_t run = uint16_t(read[0] | (read[1] << 8));
            uint8_t value = read[2];
            read += 3;
            fill(at, run, value);
        } else {
            fill(at, 1, code);
        }
    }
}

static void write_dac_256(const uint8_t* palette) {
    wait_vertical_retrace();
    for (int i = 0; i < 256; ++i) {
        machine::out8(port::dac_write_index, uint8_t(i));
        machine::out8(port::dac_data, palette[3 * i]);
        machine::out8(port::dac_data, palette[3 * i + 1]);
        machine::out8(port::dac_data, palette[3 * i + 2]);
    }
}

static void fade_in_256() {
    uint8_t* fade = state().fade_palette;
    for (int step = 0; step < fade_steps; ++step) {
        for (int k = 0; k < palette_bytes; ++k) {
            uint8_t target = machine::video_read(uint16_t(picture_palette + k));
            if (target > fade[k]) ++fade[k];
        }
        write_dac_256(fade);
    }
    for (int k = 0; k < palette_bytes; ++k) fade[k] = machine::video_read(uint16_t(picture_palette + k));
    write_dac_256(fade);
}

void fade_out_256() {
    uint8_t* fade = state().fade_palette;
    for (int k = 0; k < palette_bytes; ++k) fade[k] = machine::video_read(uint16_t(picture_palette + k));
    for (int step = 0; step < fade_steps; ++step) {
        for (int k = 0; k < palette_bytes; ++k)
            if (fade[k] != 0) --fade[k];
        write_dac_256(fade);
    }
    std::memset(fade, 0, palette_bytes);
    write_dac_256(fade);
}

void show_first_title() {
    machine::Registers regs;
    regs.ax = 0x0013;
    machine::interrupt(0x10, regs);
    std::memset(state().fade_palette, 0, palette_bytes);
    write_dac_256(state().fade_palette);
    load_packed_picture(format::first_title, 0);
    fade_in_256();
}

void show_second_title() {
    fade_out_256();
    load_packed_picture(format::second_title, 0);
    fade_in_256();
}

void end_titles() { fade_out_256(); }

}  // namespace vorx

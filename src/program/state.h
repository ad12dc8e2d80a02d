// The program's global state: one record in the data segment of conventional memory, zero when
// the program starts (start-up step 1 zero-fills it again). Every subsystem's variables are
// fields here, under the names the subsystems use. Buffers handed to DOS (the configuration, the
// font, the palette, chunk buffers, page_text, the article table) live here so that their far
// addresses are real addresses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/magazine_format.h"
#include "machine/machine.h"

namespace vorx {

// A length-prefixed string of at most N single-byte characters.
template <size_t N>
struct PascalString {
    uint8_t length;
    uint8_t chars[N];
};

struct ConfigRecord {
    uint16_t sound_device;
    uint16_t rate_value;
    uint16_t dma_channel;
    uint16_t irq_number;
    uint16_t io_port;
    uint16_t colour_scheme;
};
static_assert(sizeof(ConfigRecord) == format::config_bytes);

struct ArticleRecord {
    PascalString<format::contents_field_chars> title;
    PascalString<format::contents_field_chars> file_name;
};
static_assert(sizeof(ArticleRecord) == format::contents_record_bytes);

constexpr int article_count = format::contents_records;
constexpr size_t page_text_size = format::text_bytes;

struct ProgramState {
    // Program shell.
    ConfigRecord config;
    uint8_t device_key;  // the setup dialog's working values
    uint8_t port_index;
    uint8_t irq_choice;
    uint8_t dma_choice;
    uint8_t rate_index;
    uint8_t startup_step;  // the last start-up step begun (for the exit procedure)

    // Music player interface.
    PascalString<255> module_name;
    uint8_t player_started;

    // Display engine.
    uint8_t base_palette[format::palette_bytes];
    uint8_t working_palette[format::palette_bytes];
    uint8_t channel_map[3];
    uint8_t font[format::font_bytes];
    machine::FarPtr section_pictures[7];  // pictures 1..6 (index 0 unused)
    machine::FarPtr section_chunky_buffer;
    uint8_t chunk_buffer[884];
    uint8_t contents_mode;

    // Navigation state.
    int16_t current_page;
    int16_t page_count;
    uint16_t scroll_state;
    uint16_t highlight_column;
    uint16_t highlight_line;
    uint16_t bar_column;
    uint16_t bar_line;
    struct {
        int16_t current_page;
        uint16_t highlight_column;
        uint16_t highlight_line;
        uint16_t scroll_state;
    } saved_navigation;
    ArticleRecord article_table[article_count + 1];  // numbered 1..111; record 0 unused
    uint8_t page_text[page_text_size];

    // Input.
    uint8_t last_scan_code;  // shared with keyboard_handler: read and write through the machine
    uint8_t last_key;
    uint16_t saved_keyboard_vector[2];  // offset, segment
    uint8_t keyboard_installed;
    int16_t mouse_present;
    uint16_t mouse_click;
    uint16_t mouse_column;
    uint16_t mouse_row;
    uint16_t pointer_column;
    uint16_t pointer_row;
    uint16_t pointer_scroll;
    uint8_t cursor_shape[8];

    // Intro screens.
    uint8_t fade_palette[768];

    // Buffers handed to DOS by the archive reader and the shell.
    uint8_t dos_name[261];  // an ASCIIZ file name: a base of up to 255 characters + ".AVD"
    uint8_t
        directory_record[format::directory_record_bytes];  // the archive's last_record word, then one DirectoryRecord
    uint8_t upcase_buffer[255];  // the characters upcase_name hands to the capitalisation service
    uint8_t console_line[128];   // one line on its way to standard output
};
static_assert(sizeof(ProgramState) <= 65536, "the state must fit one data segment");

// The one instance, at offset 0 of the data segment.
inline ProgramState& state() { return *reinterpret_cast<ProgramState*>(machine::data_segment()); }

// Start-up step 1: all global state zero.
void reset_state();

}  // namespace vorx

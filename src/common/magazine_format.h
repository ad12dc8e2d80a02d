// What a stored magazine fixes: the names of its files and archive entries, and the sizes in
// which the program reads them. The program reads its files with these numbers and the editor's
// kit writes and checks magazines with the same ones, so that the two cannot drift apart.
// Plain constants only: this header calls nothing and includes only <cstddef> and <cstdint>.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorx::format {

// The magazine's files, in its directory.
inline constexpr char config_file[] = "vorx.cfg";
inline constexpr char archive_base[] = "vorx";  // the archive is this base name + ".AVD"
inline constexpr char archive_extension[] = ".AVD";
inline constexpr char archive_file[] = "vorx.AVD";
inline constexpr char module_file[] = "simply.mod";

// vorx.cfg: six 16-bit words.
inline constexpr size_t config_bytes = 12;

// The archive: a 16-bit last_record, then directory records of a name length byte, 12 name
// bytes, a 32-bit offset and a 32-bit size.
inline constexpr size_t archive_header_bytes = 2;
inline constexpr size_t entry_name_chars = 12;
inline constexpr size_t directory_record_bytes = 1 + entry_name_chars + 4 + 4;  // 21

// The entries the program reads, by the names it asks for.
inline constexpr char font_entry[] = "fnt.fnt";
inline constexpr char palette_entry[] = "ega.pal";
inline constexpr char logo_entry[] = "logo.raw";
inline constexpr char background_entry[] = "szp.raw";
inline constexpr char panel_entry[] = "dol.raw";
inline constexpr char sections_entry[] = "dzial.raw";
inline constexpr char contents_entry[] = "artspis.dat";
inline constexpr char first_title[] = "mag";  // packed titles: the name + title_extension
inline constexpr char second_title[] = "vorx";
inline constexpr char title_extension[] = ".adp";

// fnt.fnt: 256 glyphs of 16 bytes, one byte a row, of which rows 0..11 are drawn.
inline constexpr size_t glyph_count = 256;
inline constexpr size_t glyph_bytes = 16;
inline constexpr int glyph_rows_drawn = 12;
inline constexpr size_t font_bytes = glyph_count * glyph_bytes;  // 4096

// ega.pal: 16 colours of three 6-bit intensities (and so a packed title's 256 colours).
inline constexpr uint8_t max_intensity = 63;
inline constexpr size_t palette_colours = 16;
inline constexpr size_t palette_bytes = palette_colours * 3;  // 48

// The 16-colour pictures, one byte a pixel.
inline constexpr int logo_width = 640, logo_height = 27;
inline constexpr size_t logo_bytes = size_t(logo_width) * logo_height;  // 17280
inline constexpr int panel_width = 640, panel_height = 100;
inline constexpr size_t panel_bytes = size_t(panel_width) * panel_height;  // 64000
inline constexpr int section_width = 320, section_height = 50, section_count = 6;
inline constexpr size_t section_bytes = size_t(section_width) * section_height;  // 16000
inline constexpr size_t sections_bytes = section_bytes * section_count;          // 96000
// szp.raw: 101 rows of 640 pixels, then a tail with room for 12,800 pixels, read in pieces of
// 884 bytes; page drawing uses 19 rows of 320 of the tail, so 70,720 bytes supply all it uses.
inline constexpr int background_width = 320, background_height = 219;
inline constexpr size_t background_rows_bytes = 101 * 640;  // 64640
inline constexpr size_t background_tail_pixels = 12800;
inline constexpr size_t background_used_bytes = background_rows_bytes + 19 * 320;                // 70720
inline constexpr size_t background_room_bytes = background_rows_bytes + background_tail_pixels;  // 77440

// artspis.dat: 111 records, each two fields of a length byte and 38 characters (a title, then
// an entry name or a keyword).
inline constexpr int contents_records = 111;
inline constexpr size_t contents_field_chars = 38;
inline constexpr size_t contents_field_bytes = 1 + contents_field_chars;            // 39
inline constexpr size_t contents_record_bytes = 2 * contents_field_bytes;           // 78
inline constexpr size_t contents_bytes = contents_records * contents_record_bytes;  // 8658

// Text in page_text (the contents and each article): lines of 38 characters and CR LF, pages of
// 17 lines, at most 30,001 bytes.
inline constexpr size_t text_line_chars = 38;
inline constexpr size_t text_line_bytes = text_line_chars + 2;  // 40
inline constexpr size_t text_page_lines = 17;
inline constexpr size_t text_page_bytes = text_line_bytes * text_page_lines;  // 680
inline constexpr size_t text_bytes = 30001;

// Packed titles: 320 x 200 pixels of 256 colours, then 256 colours of 3 intensities, decoded
// into the 64 KiB of picture memory, which no decoding writes beyond.
inline constexpr int title_width = 320, title_height = 200;
inline constexpr size_t title_pixels = size_t(title_width) * title_height;  // 64000
inline constexpr size_t title_palette_bytes = 768;
inline constexpr size_t title_decoded_bytes = title_pixels + title_palette_bytes;  // 64768
inline constexpr size_t picture_memory_bytes = 65536;

static_assert(directory_record_bytes == 21);
static_assert(font_bytes == 4096);
static_assert(contents_bytes == 8658);
static_assert(text_page_bytes == 680);
static_assert(title_decoded_bytes <= picture_memory_bytes);
static_assert(text_bytes / text_page_bytes == 44, "the longest article is 44 pages");

}  // namespace vorx::format

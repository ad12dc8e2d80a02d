// The text a screen shows, as Unicode lines: read from the picture and the text screen the way a
// reader's eyes read them, never from the program's records.
//
// - The text screen (the setup dialog, the screen after the end) is the BIOS's character buffer:
//   its 25 rows of 80 characters.
// - The reading screen (640x350) shows two pages of 17 lines of 38 characters in 8x12 cells,
//   the left page's characters at pixel 8 + 8j, the right page's at 328 + 8j, line i at scan lines
//   36 + 12i .. 47 + 12i, drawn in colour 1 over the page's background (the selection bar puts
//   colour 5 between the strokes, the pointer colour 15 over them). Each cell is matched by its
//   colour-1 pixels against the glyphs of the magazine's own font, which the host reads from the
//   magazine's archive itself; the lines of the left page come before those of the right page.
// - The title pictures (320x200) and a screen whose palette is all black show no text.
//
// Characters are decoded from the magazine's code page (852, or Mazovia where its archive says
// so), the text screen's from the PC's (852); bytes below 32 show as spaces. Each line
// loses its trailing spaces and each page (the text screen is one page) its trailing empty lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "machine/host_interface.h"
#include "machine/magazine_files.h"

namespace host {

// The 12 drawn rows of the font's 256 glyphs (bit 7 the leftmost pixel), and the code page the
// magazine's texts are written in.
struct ReaderFont {
    std::array<std::array<uint8_t, 12>, 256> glyphs{};
    vorx::CodePage code_page = vorx::CodePage::cp852;
};

// The font in the archive's bytes (its "FNT.FNT" entry, 256 glyphs of 16 rows, and the code page
// its entry "codepage.txt" names); nothing when the archive cannot be read or the font entry is
// missing or shorter than 4096 bytes.
std::optional<ReaderFont> font_from_archive(const std::vector<uint8_t>& archive);
// The font of the magazine as the machine's DOS finds its files (vorx.AVD in the folder, or among
// the packed files).
std::optional<ReaderFont> magazine_font(const std::string& folder, const machine::PackedFiles* packed);

// Matches cells against a font's glyphs.
class GlyphMatcher {
public:
    explicit GlyphMatcher(const ReaderFont& font);
    // The character byte whose glyph the cell shows: `ink` marks the pixels in the text's colour,
    // `unknown` those covered by something drawn over the text (they count neither way). Where two
    // glyphs look alike the printable ASCII one is taken, then the higher half, then the rest.
    uint8_t match(const std::array<uint8_t, 12>& ink, const std::array<uint8_t, 12>& unknown) const;
    vorx::CodePage code_page() const { return font_.code_page; }

private:
    ReaderFont font_;
    std::vector<std::pair<std::array<uint8_t, 12>, uint8_t>> exact_;  // sorted by rows
    std::array<uint8_t, 256> preference_{};                           // codes, best first
};

// The lines of the text screen.
std::vector<std::string> text_screen_lines(const machine::TextScreen& screen);
// Whether the picture is the 640x350 reading screen.
bool is_reading_screen(const machine::Picture& picture);
// Line `line` (0-16) of the left (`side` 0) or right page of a reading screen, its trailing
// spaces cut.
std::string page_line(const machine::Picture& picture, const GlyphMatcher& glyphs, int side, int line);
// The lines of the two pages of a 640x350 reading screen.
std::vector<std::string> page_lines(const machine::Picture& picture, const GlyphMatcher& glyphs);
// The lines the machine's screen shows now (no page lines without a font).
std::vector<std::string> screen_lines(machine::Machine& machine, const GlyphMatcher* glyphs);

// Lines as one text, each followed by a line end.
std::string text_of_lines(const std::vector<std::string>& lines);

}  // namespace host

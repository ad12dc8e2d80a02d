// The screen-text matcher on any font: the input's first 3,072 bytes are the 12 drawn rows of the
// font's 256 glyphs (zero-filled), the next 1,292 choose the character of each cell of the two
// pages of a reading screen drawn with that font, and what follows scribbles over the picture,
// pixel by pixel (two bytes place a pixel, one gives its colour).
// None may crash; a cell that shows a glyph exactly is read as a character of the same glyph;
// where the glyph is unlike every other the screen's text is the drawn text; and the scribbled
// screen still reads as at most two pages of 17 lines of 38 characters.
//
// Seeds beside those kept with the sources are made from the sample's font
// (VORX_FUZZ_WRITE_SEEDS=DIR fuzz_screen_text writes them into DIR and exits; the build does this
// into its fuzz-seeds/ folder): its glyphs with a page of every character, bare and scribbled on.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/shared/screen_text.h"
#include "machine/host_interface.h"

namespace {

constexpr int lines = 17, characters = 38, cells = 2 * lines * characters;
constexpr size_t font_bytes = 256 * 12;

// A reading screen's picture in a colour that is neither the text's (1) nor the pointer's (15),
// under a palette that is not all black.
machine::Picture blank_screen() {
    machine::Picture picture;
    picture.width = 640;
    picture.height = 350;
    picture.pixels.assign(640u * 350u, 7);
    picture.palettes.resize(1);
    picture.palettes[0].rgb.fill(0x2A);
    return picture;
}

// The picture of the cells' characters drawn with the font, in the text's colour (1).
machine::Picture drawn(const host::ReaderFont& font, const std::vector<uint8_t>& codes) {
    machine::Picture picture = blank_screen();
    for (int cell = 0; cell < cells; ++cell) {
        const int side = cell / (lines * characters), i = cell / characters % lines, j = cell % characters;
        const int left = 320 * side + 8 + 8 * j, top = 36 + 12 * i;
        for (int r = 0; r < 12; ++r)
            for (int x = 0; x < 8; ++x)
                if (font.glyphs[codes[size_t(cell)]][size_t(r)] & (0x80 >> x))
                    picture.pixels[size_t(top + r) * 640 + size_t(left + x)] = 1;
    }
    return picture;
}

size_t code_points(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

void write_seeds(const std::filesystem::path& dir) {
    const std::optional<host::ReaderFont> font = host::magazine_font(VORX_BUILD_DIR "/sample", nullptr);
    if (!font) {
        std::fprintf(stderr, "fuzz_screen_text: no font in %s/sample\n", VORX_BUILD_DIR);
        std::exit(1);
    }
    std::vector<uint8_t> seed;
    for (const auto& rows : font->glyphs) seed.insert(seed.end(), rows.begin(), rows.end());
    for (int cell = 0; cell < cells; ++cell) seed.push_back(uint8_t(cell));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size() || std::fclose(f) != 0) std::exit(1);
    };
    write("sample_font");
    for (int i = 0; i < 64; ++i)
        for (uint8_t b : {uint8_t(37 * i), uint8_t(101 * i + 13), uint8_t(i % 3 == 0 ? 15 : i % 3 == 1 ? 1 : 0)})
            seed.push_back(b);
    write("sample_font_scribbled");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("VORX_FUZZ_WRITE_SEEDS")) {
        write_seeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::ReaderFont font;
    for (size_t i = 0; i < font_bytes && i < size; ++i) font.glyphs[i / 12][i % 12] = data[i];
    const host::GlyphMatcher matcher(font);

    // Every glyph, shown exactly, reads as a character drawn the same; one unlike the others as
    // itself.
    std::map<std::array<uint8_t, 12>, int> seen;
    for (const auto& rows : font.glyphs) ++seen[rows];
    std::vector<uint8_t> unique;
    const std::array<uint8_t, 12> nothing{};
    for (int code = 0; code < 256; ++code) {
        const auto& rows = font.glyphs[size_t(code)];
        const uint8_t read = matcher.match(rows, nothing);
        if (font.glyphs[read] != rows) std::abort();
        if (seen[rows] == 1) {
            if (read != code) std::abort();
            unique.push_back(uint8_t(code));
        }
    }
    if (unique.empty()) return 0;

    // Two pages of characters whose glyphs are unlike any other read as the same text as they do
    // in a font where every glyph differs (each glyph its code in its first row, no other ink).
    std::vector<uint8_t> codes(cells);
    for (size_t cell = 0; cell < size_t(cells); ++cell) {
        const size_t at = font_bytes + cell;
        codes[cell] = unique[(at < size ? data[at] : cell) % unique.size()];
    }
    static const host::ReaderFont distinct = [] {
        host::ReaderFont f;
        for (int code = 0; code < 256; ++code) f.glyphs[size_t(code)][0] = uint8_t(code);
        return f;
    }();
    static const host::GlyphMatcher distinct_matcher(distinct);
    machine::Picture picture = drawn(font, codes);
    const std::vector<std::string> text = host::page_lines(picture, matcher);
    if (text != host::page_lines(drawn(distinct, codes), distinct_matcher)) std::abort();

    // Scribbled over (the pointer's colour among the others), the screen reads as two pages still.
    const size_t scribble = font_bytes + size_t(cells);
    if (size <= scribble) return 0;
    for (size_t at = scribble; at + 3 <= size; at += 3) {
        const size_t place = (size_t(data[at]) << 8 | data[at + 1]) * picture.pixels.size() >> 16;
        picture.pixels[place] = data[at + 2] & 15;
    }
    const std::vector<std::string> scribbled = host::page_lines(picture, matcher);
    if (scribbled.size() > size_t(2 * lines)) std::abort();
    for (const std::string& line : scribbled)
        if (code_points(line) > size_t(characters)) std::abort();
    return 0;
}

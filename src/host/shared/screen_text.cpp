#include "host/shared/screen_text.h"

#include <algorithm>
#include <bit>

#include "common/ascii_text.h"
#include "kit/formats/archive_reader.h"
#include "kit/formats/code_page.h"
#include "kit/formats/cp852.h"

namespace host {

namespace {

constexpr int page_lines_count = 17;
constexpr int line_characters = 38;
constexpr int first_text_line = 36;  // scan line of line 0's top row
constexpr int cell_height = 12;
constexpr uint8_t text_colour = 1;
constexpr uint8_t pointer_colour = 15;

std::string decode(uint8_t byte, kit::CodePage page = kit::CodePage::cp852) {
    if (byte < 32) return " ";
    return kit::encode_utf8(kit::to_unicode(page, byte));
}

// A page's lines without its trailing empty ones, after those already in `out`.
void add_page(std::vector<std::string>& out, std::vector<std::string> page) {
    while (!page.empty() && page.back().empty()) page.pop_back();
    out.insert(out.end(), page.begin(), page.end());
}

bool all_black(const machine::Picture& picture) {
    for (const machine::Picture::Palette& palette : picture.palettes)
        for (int i = 0; i < 16 * 3; ++i)
            if (palette.rgb[size_t(i)] != 0) return false;
    return true;
}

}  // namespace

std::optional<ReaderFont> font_from_archive(const std::vector<uint8_t>& archive) {
    try {
        kit::ArchiveReader reader = kit::ArchiveReader::in_memory(archive);
        const kit::DirectoryRecord* entry = reader.find("FNT.FNT");
        if (!entry) return std::nullopt;
        kit::Bytes bytes = reader.read(*entry, 4096);
        if (bytes.size() < 4096) return std::nullopt;
        ReaderFont font;
        for (size_t g = 0; g < 256; ++g)
            std::copy_n(bytes.begin() + std::ptrdiff_t(16 * g), 12, font.glyphs[g].begin());
        try {
            font.code_page = kit::read_code_page(reader);
        } catch (const kit::KitError&) {
            // A code page the kit does not know: the text is read as 852, the reader's own.
        }
        return font;
    } catch (const kit::KitError&) {
        return std::nullopt;
    }
}

std::optional<ReaderFont> magazine_font(const std::string& folder, const machine::PackedFiles* packed) {
    machine::FileBytes archive = machine::read_magazine_file(folder, packed, "VORX.AVD", machine::memory_file_limit);
    if (!archive) return std::nullopt;
    return font_from_archive(*archive);
}

GlyphMatcher::GlyphMatcher(const ReaderFont& font) : font_(font) {
    size_t n = 0;
    for (int c = 0x20; c < 0x7F; ++c) preference_[n++] = uint8_t(c);
    for (int c = 0x80; c < 0x100; ++c) preference_[n++] = uint8_t(c);
    preference_[n++] = 0x7F;
    for (int c = 0; c < 0x20; ++c) preference_[n++] = uint8_t(c);
    for (uint8_t code : preference_) {
        const auto& rows = font_.glyphs[code];
        if (std::none_of(exact_.begin(), exact_.end(), [&](const auto& e) { return e.first == rows; }))
            exact_.emplace_back(rows, code);
    }
    std::sort(exact_.begin(), exact_.end());
}

uint8_t GlyphMatcher::match(const std::array<uint8_t, 12>& ink, const std::array<uint8_t, 12>& unknown) const {
    if (std::all_of(unknown.begin(), unknown.end(), [](uint8_t b) { return b == 0; })) {
        auto it = std::lower_bound(exact_.begin(), exact_.end(), ink,
                                   [](const auto& e, const std::array<uint8_t, 12>& rows) { return e.first < rows; });
        if (it != exact_.end() && it->first == ink) return it->second;
    }
    // The nearest glyph: a stroke the cell lacks counts twice what an ink pixel too many does
    // (a picture under the text may add ink; nothing takes a stroke away but what covers it).
    int best_cost = 1 << 30;
    uint8_t best = ' ';
    for (uint8_t code : preference_) {
        const auto& g = font_.glyphs[code];
        int cost = 0;
        for (size_t r = 0; r < 12; ++r)
            cost += 2 * std::popcount(unsigned(g[r] & ~ink[r] & ~unknown[r] & 0xFF)) +
                    std::popcount(unsigned(ink[r] & ~g[r] & 0xFF));
        if (cost < best_cost) {
            best_cost = cost;
            best = code;
        }
    }
    return best;
}

std::vector<std::string> text_screen_lines(const machine::TextScreen& screen) {
    std::vector<std::string> page;
    for (int row = 0; row < machine::TextScreen::rows; ++row) {
        std::string line;
        for (int column = 0; column < machine::TextScreen::columns; ++column)
            line += decode(screen.cells[size_t(2 * (row * machine::TextScreen::columns + column))]);
        page.push_back(std::string(vorx::trim_end(line, " ")));
    }
    std::vector<std::string> out;
    add_page(out, std::move(page));
    return out;
}

std::vector<std::string> page_lines(const machine::Picture& picture, const GlyphMatcher& glyphs) {
    std::vector<std::string> out;
    if (picture.width != 640 || picture.height != 350 || picture.pixels.size() != 640u * 350u) return out;
    if (all_black(picture)) return out;
    for (int side = 0; side < 2; ++side) {
        std::vector<std::string> page;
        for (int i = 0; i < page_lines_count; ++i) {
            const int top = first_text_line + cell_height * i;
            std::string line;
            for (int j = 0; j < line_characters; ++j) {
                const int left = 320 * side + 8 + 8 * j;
                std::array<uint8_t, 12> ink{}, unknown{};
                for (int r = 0; r < cell_height; ++r) {
                    const uint8_t* row = &picture.pixels[size_t(top + r) * 640 + size_t(left)];
                    for (int x = 0; x < 8; ++x) {
                        if (row[x] == text_colour) ink[size_t(r)] |= uint8_t(0x80 >> x);
                        if (row[x] == pointer_colour) unknown[size_t(r)] |= uint8_t(0x80 >> x);
                    }
                }
                line += decode(glyphs.match(ink, unknown), glyphs.code_page());
            }
            page.push_back(std::string(vorx::trim_end(line, " ")));
        }
        add_page(out, std::move(page));
    }
    return out;
}

std::vector<std::string> screen_lines(machine::Machine& machine, const GlyphMatcher* glyphs) {
    switch (machine::video_mode(machine)) {
    case 0x03:
        return text_screen_lines(machine::text_screen(machine));
    case 0x10:
        if (glyphs) return page_lines(machine::picture(machine), *glyphs);
        return {};
    default:
        return {};
    }
}

std::string text_of_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace host

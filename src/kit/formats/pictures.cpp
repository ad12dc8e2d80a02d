/*
 * Converts the reader's raw and packed picture entries to and from images, and reads palettes from
 * several kinds of source. A 16-colour picture is checked for size, matched by match_16 against
 * the shown palette and, for the page background, folded; entry_to_picture goes the opposite way.
 * Title pictures carry their own palette behind the pixels and pass through pack and unpack.
 * Colours are compared exactly in 6 bits and by distance in 8 bits. What did not fit adds up in a
 * ColourReport that the caller passes in and may share between pictures.
 */
#include "kit/formats/pictures.h"

#include "kit/formats/colour_reduction.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "common/ascii_text.h"

namespace kit {

namespace f = vorx::format;

// Adding 127, half the divisor, makes the division round: 128 gives (8064 + 127) / 255 = 32.
uint8_t to6(uint8_t v8) { return uint8_t((unsigned(v8) * 63 + 127) / 255); }
// The two highest bits are repeated at the bottom so that the ends of the range meet: 63 gives 252
// | 3 = 255, 32 gives 128 | 2 = 130.
uint8_t to8(uint8_t v6) { return uint8_t((v6 << 2) | (v6 >> 4)); }
Rgb to8(const Rgb& c6) { return {to8(c6[0]), to8(c6[1]), to8(c6[2])}; }

namespace {

Rgb to6rgb(const Rgb& c8) { return {to6(c8[0]), to6(c8[1]), to6(c8[2])}; }

// The squared distance; no root is needed, as the results are only compared with each other. The
// largest, 3 * 255 * 255 = 195075, fits easily.
unsigned distance(const Rgb& a, const Rgb& b) {
    unsigned d = 0;
    for (int k = 0; k < 3; ++k) {
        int e = int(a[size_t(k)]) - int(b[size_t(k)]);
        d += unsigned(e * e);
    }
    return d;
}

std::string rgb_text(const Rgb& c) {
    char s[32];
    std::snprintf(s, sizeof s, "(%u,%u,%u)", c[0], c[1], c[2]);
    return s;
}

// Colours to indices of a palette (6-bit colours), remembering what did not fit.
class ColourMatcher {
public:
    // Both arguments are held by reference, so the palette and the report must outlive the
    // matcher, and the palette must not change once colours are cached.
    ColourMatcher(const std::vector<Rgb>& palette6, ColourReport& report) : palette6_(palette6), report_(report) {}

    // Each 8-bit colour is searched for once and then answered from the cache. A colour off the
    // palette adds to colours_off at its first pixel, but to pixels_off at every one.
    uint8_t index(const Rgb& c8) {
        auto cached = cache_.find(c8);
        if (cached != cache_.end()) {
            if (cached->second.second) ++report_.pixels_off;
            return cached->second.first;
        }
        Rgb c6 = to6rgb(c8);
        // The first equal entry wins. In a shown palette entries 0 and 3 are the same colour, so
        // that colour gets index 0 here.
        for (size_t i = 0; i < palette6_.size(); ++i)
            if (palette6_[i] == c6) return remember(c8, uint8_t(i), false);
        size_t best = 0;
        // Larger than any distance, so the first entry is taken to begin with; the strict
        // comparison below keeps the lower index on a tie.
        unsigned best_d = ~0u;
        for (size_t i = 0; i < palette6_.size(); ++i) {
            unsigned d = distance(c8, to8(palette6_[i]));
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        ++report_.pixels_off;
        ++report_.colours_off;
        // Only the first eight colours are kept as examples for the summary; colours_off goes on
        // counting.
        if (report_.mapped.size() < 8) report_.mapped.push_back({c8, uint8_t(best)});
        return remember(c8, uint8_t(best), true);
    }

private:
    uint8_t remember(const Rgb& c8, uint8_t i, bool off) {
        cache_[c8] = {i, off};
        return i;
    }
    const std::vector<Rgb>& palette6_;
    ColourReport& report_;
    std::map<Rgb, std::pair<uint8_t, bool>> cache_;
};

// Gives one palette index per pixel. The nearest match runs first in either mapping, because it
// also finds out whether anything is off the palette and fills the report.
std::vector<uint8_t> match_16(const Image& image, const Palette16& file, ColourReport& report, ColourMapping mapping) {
    Palette16 shown = shown_palette(file);
    std::vector<Rgb> pal(shown.begin(), shown.end());
    ColourMatcher matcher(pal, report);
    // The report may already hold counts from an earlier picture, as with the six section
    // pictures, so only the increase says whether this one has colours off the palette.
    const size_t pixels_off_before = report.pixels_off;
    std::vector<uint8_t> out(image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        if (image.indexed) {
            uint8_t k = image.indices[i];
            // The test k < 16 must come first, as it guards the lookup in shown. Keeping the index
            // preserves a choice the matcher would lose: a pixel of index 3 stays 3, where
            // matching by colour would give 0.
            if (k < 16 && to6rgb(image.palette[k]) == shown[k]) {
                out[i] = k;
                continue;
            }
        }
        out[i] = matcher.index(image.pixels[i]);
    }
    // Dithering replaces the whole result, including indices kept above, while the counts and
    // examples of the nearest match stay in the report.
    if (mapping == ColourMapping::dithered && report.pixels_off > pixels_off_before) {
        std::vector<Rgb> shown8;
        for (const Rgb& c : shown) shown8.push_back(to8(c));
        report.dithered = true;
        return dither_to_palette(image, shown8);
    }
    return out;
}

void check_size(const Image& image, int width, int height, const std::string& what) {
    if (image.width != width || image.height != height)
        throw KitError(what + " is " + std::to_string(width) + " x " + std::to_string(height) + ", the picture is " +
                       std::to_string(image.width) + " x " + std::to_string(image.height));
}

const char* kind_word(PictureKind kind) {
    switch (kind) {
    case PictureKind::logo:
        return "the logo";
    case PictureKind::background:
        return "the page background";
    case PictureKind::panel:
        return "the bottom panel";
    case PictureKind::sections:
        return "the six section pictures";
    case PictureKind::title:
        return "a title picture";
    case PictureKind::palette:
        return "the palette";
    }
    return "";
}

}  // namespace

std::string ColourReport::summary(const std::string& what) const {
    if (pixels_off == 0) return {};
    std::string s = what + ": " + std::to_string(pixels_off) + " pixel" + (pixels_off == 1 ? "" : "s") + " in " +
                    std::to_string(colours_off) + " colour" + (colours_off == 1 ? "" : "s") + " not in " + palette +
                    (dithered ? " were dithered with its colours:" : " were mapped to the nearest:");
    for (auto& [c, i] : mapped) s += ' ' + rgb_text(c) + "->" + std::to_string(i);
    if (colours_off > mapped.size()) s += " ...";
    return s;
}

Palette16 parse_palette_entry(const Bytes& bytes) {
    if (bytes.size() != palette_entry_size)
        throw KitError("a palette entry is 48 bytes (16 colours of 3), this one is " + std::to_string(bytes.size()));
    Palette16 p{};
    for (size_t i = 0; i < 48; ++i) {
        // Checked byte by byte, so the message can name the colour: byte 47 belongs to entry 47 /
        // 3 = 15, as its component 47 % 3 = 2.
        if (bytes[i] > 63)
            throw KitError("palette entry " + std::to_string(i / 3) + " holds " + std::to_string(bytes[i]) +
                           ", intensities run from 0 to 63");
        p[i / 3][i % 3] = bytes[i];
    }
    return p;
}

// Intensities above 63 are cut to 63, so the result always passes parse_palette_entry.
Bytes palette_entry(const Palette16& palette) {
    Bytes out;
    for (const Rgb& c : palette)
        for (uint8_t v : c) out.push_back(std::min<uint8_t>(v, 63));
    return out;
}

Palette16 shown_palette(const Palette16& file) {
    Palette16 p = file;
    p[1] = text_colour;
    p[0] = file[3];
    return p;
}

std::vector<std::string> palette_warnings(const Palette16& file) {
    std::vector<std::string> w;
    if (file[1] != text_colour)
        w.push_back("entry 1 " + rgb_text(file[1]) + " is shown as (48,48,55), the colour of the text");
    if (file[0] != file[3]) w.push_back("entry 0 " + rgb_text(file[0]) + " is shown as entry 3 " + rgb_text(file[3]));
    return w;
}

// The form is told from the content, not from the file's name: first a PNG, then a raw entry, then
// text. Whatever the source, the result is in 6-bit intensities and is the file's palette, without
// the replacements of shown_palette.
Palette16 read_palette_source(const std::filesystem::path& path) {
    Bytes bytes = read_file(path);
    const std::string name = path.string();
    Palette16 p{};
    // A raw entry holds no byte above 63, so one that is valid cannot begin with 0x89 and be taken
    // for a PNG.
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P') {
        // Only the palette or 16 swatches are wanted: a picture of more than 1024 pixels a side
        // is no palette, and is refused before its pixels take memory.
        int pw = 0, ph = 0;
        if (png_dimensions(bytes, pw, ph) && (pw > 1024 || ph > 1024))
            throw KitError(name + ": a palette picture of " + std::to_string(pw) + " x " + std::to_string(ph) +
                           "; a palette PNG or 16 swatches is at most 1024 pixels a side");
        Image image = decode_png(bytes, name);
        if (image.indexed) {
            // A PNG palette of fewer than 16 colours leaves the remaining entries black, as p
            // starts zeroed.
            for (size_t i = 0; i < 16 && i < image.palette.size(); ++i) p[i] = to6rgb(image.palette[i]);
            return p;
        }
        if (image.width % 16 != 0)
            throw KitError(name +
                           ": a palette picture is a palette PNG or 16 swatches side by side (width a multiple of 16)");
        int w = image.width / 16;
        // Takes the pixel in the middle of each swatch, away from its edges: at a width of 256, w
        // is 16 and swatch 3 is read at x = 56.
        for (int i = 0; i < 16; ++i) p[size_t(i)] = to6rgb(image.at(i * w + w / 2, image.height / 2));
        return p;
    }
    // A text list cannot be mistaken for this: even sixteen lines of "0 0 0" take 95 bytes, well
    // over 48.
    if (bytes.size() == palette_entry_size &&
        std::none_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b > 63; }))
        return parse_palette_entry(bytes);
    // Control characters other than tab and line ends mean a binary file, which is refused here as
    // a whole instead of with a puzzling message about its first line.
    if (std::any_of(bytes.begin(), bytes.end(),
                    [](uint8_t b) { return b < 0x20 && b != '\n' && b != '\r' && b != '\t'; }))
        throw KitError(name + ": not a palette: a 48-byte palette entry, a PNG or a text list of 16 colours");
    std::istringstream in(text_without_mark(bytes));
    std::string line;
    size_t count = 0;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comments: from ';' on, and from a '#' that does not begin a #RRGGBB colour.
        line = line.substr(0, line.find(';'));
        size_t b = line.find_first_not_of(" \t");
        // A '#' begins a colour only when six hex digits follow and then a blank or the end of the
        // line. "#102030" is a colour; "#10203040" is a comment, and the line is skipped.
        const bool hex_colour = b != std::string::npos && line[b] == '#' && line.size() - b >= 7 &&
                                std::all_of(line.begin() + long(b) + 1, line.begin() + long(b) + 7,
                                            [](unsigned char ch) { return std::isxdigit(ch) != 0; }) &&
                                (line.size() - b == 7 || line[b + 7] == ' ' || line[b + 7] == '\t');
        // The search starts behind the colour's own '#', so "#102030 # sky" loses only its remark.
        const size_t comment = line.find('#', hex_colour ? b + 7 : 0);
        if (comment != std::string::npos) line.erase(comment);
        b = line.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        std::string where = name + ": line " + std::to_string(number) + ": ";
        // Must come before the store below, which would otherwise write past the sixteenth entry.
        if (count == 16) throw KitError(where + "more than 16 colours");
        Rgb c{};
        unsigned r, g, bl;
        char tail;
        if (line[b] == '#') {
            // The last conversion is there to catch surplus text: exactly 3 means that only blanks
            // follow the colour, while "#102030 5" gives 4 and is refused.
            if (std::sscanf(line.c_str() + b, "#%2x%2x%2x %c", &r, &g, &bl, &tail) != 3 || line.size() - b < 7)
                throw KitError(where + "expected #RRGGBB");
            c = to6rgb(Rgb{uint8_t(r), uint8_t(g), uint8_t(bl)});
        } else {
            // %u accepts a minus sign and wraps the value round, so "-1" becomes a huge number and
            // is refused by the range check below.
            if (std::sscanf(line.c_str(), "%u %u %u %c", &r, &g, &bl, &tail) != 3)
                throw KitError(where + "expected three intensities 0..63 (R G B) or #RRGGBB");
            if (r > 63 || g > 63 || bl > 63) throw KitError(where + "intensities run from 0 to 63");
            c = {uint8_t(r), uint8_t(g), uint8_t(bl)};
        }
        p[count++] = c;
    }
    if (count != 16) throw KitError(name + ": " + std::to_string(count) + " colours, a palette has 16");
    return p;
}

// Width and height are those of the PNG, entry_size that of the stored bytes. They agree only for
// unfolded 16-colour pictures; a palette is drawn as 256 x 16 but stored in 48 bytes.
PictureGeometry geometry(PictureKind kind) {
    switch (kind) {
    case PictureKind::logo:
        return {f::logo_width, f::logo_height, f::logo_bytes, f::logo_entry};
    case PictureKind::background:
        return {f::background_width, f::background_height, f::background_used_bytes, f::background_entry};
    case PictureKind::panel:
        return {f::panel_width, f::panel_height, f::panel_bytes, f::panel_entry};
    case PictureKind::sections:
        return {f::section_width, f::section_height * f::section_count, f::sections_bytes, f::sections_entry};
    case PictureKind::title:
        return {title_width, title_height, title_decoded_size, "mag.adp"};
    case PictureKind::palette:
        return {256, 16, palette_entry_size, f::palette_entry};
    }
    return {0, 0, 0, ""};
}

// Only the last part of the path counts, in any case. An extension needs a name before it, so a
// file called just ".pal" or ".adp" is refused.
PictureKind kind_for_name(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    name = vorx::ascii_lower(name);
    if (name == "logo.raw") return PictureKind::logo;
    if (name == "szp.raw") return PictureKind::background;
    if (name == "dol.raw") return PictureKind::panel;
    if (name == "dzial.raw") return PictureKind::sections;
    if (name == "ega.pal" || (name.size() > 4 && name.substr(name.size() - 4) == ".pal")) return PictureKind::palette;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".adp") return PictureKind::title;
    throw KitError(quoted_text(path) +
                   ": the name does not say which picture it is (logo.raw, szp.raw, dol.raw, "
                   "dzial.raw, *.adp, ega.pal); give --kind");
}

// The word must match exactly, in lower case.
PictureKind parse_kind(const std::string& word) {
    static const std::pair<const char*, PictureKind> kinds[] = {
        {"logo", PictureKind::logo},         {"background", PictureKind::background}, {"panel", PictureKind::panel},
        {"sections", PictureKind::sections}, {"title", PictureKind::title},           {"palette", PictureKind::palette},
    };
    for (auto& [w, k] : kinds)
        if (word == w) return k;
    throw KitError("unknown picture kind " + quoted_text(word) +
                   " (logo, background, panel, sections, title, palette)");
}

// Two neighbouring rows of 320 already lie one after the other in the pixels, so each entry row is
// a single copy of 640 bytes; y = 99 takes rows 198 and 199. The sizes add up to 64000 + 640 + 19
// * 320 = 70720.
Bytes fold_background(const std::vector<uint8_t>& px) {
    const size_t w = 320;
    if (px.size() != w * 219) throw KitError("the page background is 320 x 219");
    Bytes out;
    out.reserve(70720);
    for (size_t y = 0; y < 100; ++y) {
        out.insert(out.end(), px.begin() + long(2 * y * w), px.begin() + long((2 * y + 2) * w));
    }
    out.insert(out.end(), 640, 0);  // entry row 100: lands in the logo band, read by nobody
    out.insert(out.end(), px.begin() + long(200 * w), px.end());
    return out;
}

std::vector<uint8_t> unfold_background(const Bytes& entry) {
    // An entry may be longer than the used part, up to the room the reader has; the surplus is
    // ignored.
    if (entry.size() < f::background_used_bytes || entry.size() > f::background_room_bytes)
        throw KitError(
            "the page background entry is 70720 bytes (101 rows of 640, then 19 rows of 320; the reader "
            "loads at most 77440), this one is " +
            std::to_string(entry.size()));
    std::vector<uint8_t> px;
    px.reserve(320 * 219);
    px.insert(px.end(), entry.begin(), entry.begin() + 64000);
    // Starts at 64640 to leave out the 640 bytes of entry row 100, which are no part of the
    // picture.
    px.insert(px.end(), entry.begin() + 64640, entry.begin() + 70720);
    return px;
}

Bytes picture_to_entry(PictureKind kind, const Image& image, const Palette16& palette, ColourReport& report,
                       ColourMapping mapping) {
    // Titles leave before the size check and the match, as they do both themselves and do not use
    // the palette passed in.
    if (kind == PictureKind::title) return title_to_entry(image, report, mapping);
    if (kind == PictureKind::palette) throw KitError("a palette is made with read_palette_source");
    PictureGeometry g = geometry(kind);
    check_size(image, g.width, g.height, kind_word(kind));
    std::vector<uint8_t> px = match_16(image, palette, report, mapping);
    if (kind == PictureKind::background) return fold_background(px);
    return Bytes(px.begin(), px.end());
}

Image decode_picture_png(const Bytes& bytes, const std::string& name, PictureKind kind) {
    int w = 0, h = 0;
    // When the header cannot be read, the size check is passed over and decode_png deals with the
    // bytes. Palette pictures are exempt, since they have no fixed size.
    if (png_dimensions(bytes, w, h) && kind != PictureKind::palette) {
        const PictureGeometry g = geometry(kind);
        const bool one_section = kind == PictureKind::sections && w == f::section_width && h == f::section_height;
        if (!one_section && (w != g.width || h != g.height)) {
            // An image with a size but no pixels, made only so that check_size throws its usual
            // message; since the size is known to differ, control does not come back.
            Image header_only;
            header_only.width = w;
            header_only.height = h;
            check_size(header_only, g.width, g.height, kind_word(kind));
        }
    }
    return decode_png(bytes, name);
}

// The order of the images is their order in the entry: each takes 320 * 50 = 16000 bytes, so the
// third begins at 32000. All six add to the same report.
Bytes sections_to_entry(const std::vector<Image>& images, const Palette16& palette, ColourReport& report,
                        ColourMapping mapping) {
    if (images.size() != 6) throw KitError("six section pictures, not " + std::to_string(images.size()));
    Bytes out;
    for (const Image& image : images) {
        check_size(image, 320, 50, "a section picture");
        std::vector<uint8_t> px = match_16(image, palette, report, mapping);
        out.insert(out.end(), px.begin(), px.end());
    }
    return out;
}

// For a palette the entry bytes are not looked at: the swatches are drawn from the palette
// argument alone. A background has its size checked by unfold_background, the others here.
Image entry_to_picture(PictureKind kind, const Bytes& entry, const Palette16& palette) {
    if (kind == PictureKind::title) return entry_to_title(entry);
    PictureGeometry g = geometry(kind);
    Image image;
    image.width = g.width;
    image.height = g.height;
    image.indexed = true;
    Palette16 shown = shown_palette(palette);
    for (const Rgb& c : shown) image.palette.push_back(to8(c));
    if (kind == PictureKind::palette) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 256; ++x) image.indices.push_back(uint8_t(x / 16));
    } else if (kind == PictureKind::background) {
        std::vector<uint8_t> px = unfold_background(entry);
        image.indices.assign(px.begin(), px.end());
    } else {
        if (entry.size() != g.entry_size)
            throw KitError(std::string(kind_word(kind)) + " entry is " + std::to_string(g.entry_size) +
                           " bytes, this one is " + std::to_string(entry.size()));
        image.indices.assign(entry.begin(), entry.end());
    }
    for (uint8_t& i : image.indices) i &= 15;  // the reader ignores the high four bits
    // Relies on the masking above: the palette has just 16 colours, and an unmasked byte could
    // index past its end.
    for (uint8_t i : image.indices) image.pixels.push_back(image.palette[i]);
    return image;
}

Image palette_to_picture(const Palette16& palette) {
    Image image = entry_to_picture(PictureKind::palette, palette_entry(palette), palette);
    image.palette.clear();
    for (const Rgb& c : palette) image.palette.push_back(to8(c));  // the file's colours, as they stand
    // The pixels were filled with the shown colours, so they must be set again after the palette
    // is replaced; otherwise entries 0 and 1 would differ between palette and pixels.
    for (size_t i = 0; i < image.indices.size(); ++i) image.pixels[i] = image.palette[image.indices[i]];
    return image;
}

Bytes pack(const Bytes& data) {
    Bytes out;
    size_t i = 0;
    while (i < data.size()) {
        uint8_t v = data[i];
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == v) ++run;
        // Moves past the whole run at once; the loop below needs only v and the remaining length.
        i += run;
        // These two values begin a code, so even a single one must be written as a run: one 0xFA
        // becomes 0xFA 1 0xFA.
        bool literal_ok = v != 0xF9 && v != 0xFA;
        while (run > 0) {
            // Every code yields bytes of one value, so the shortest coding is the shortest coding
            // of each run on its own: up to 3 single bytes, a short run (3 bytes) up to 255, a
            // long run (4 bytes) beyond.
            if (literal_ok && run <= 3) {
                out.insert(out.end(), run, v);
                run = 0;
            } else if (run <= 255) {
                out.insert(out.end(), {0xFA, uint8_t(run), v});
                run = 0;
            } else {
                // A run too long for one code is split, and the rest is coded afresh by its
                // length: 70000 becomes 65535 and 4465, while 65536 becomes 65535 and one single
                // byte.
                size_t n = std::min<size_t>(run, 65535);
                out.insert(out.end(), {0xF9, uint8_t(n), uint8_t(n >> 8), v});
                run -= n;
            }
        }
    }
    return out;
}

Bytes unpack(const Bytes& packed, bool* complete, uint64_t* length) {
    // Bounded as the reader is: nothing is decoded beyond the 64 KiB of picture memory, however
    // far the codes run on (a 4-byte code may ask for 65,535 bytes); the rest is only counted.
    const size_t room = vorx::format::picture_memory_bytes;
    Bytes out;
    out.reserve(room);
    uint64_t total = 0;
    if (complete) *complete = true;
    size_t i = 0;
    while (i < packed.size()) {
        uint8_t code = packed[i];
        size_t count = 1, need = 1;
        uint8_t value = code;
        if (code == 0xFA || code == 0xF9) {
            need = code == 0xFA ? 3 : 4;
            // A code that lacks its count or value ends the decoding; what was decoded before it
            // is still returned and counted.
            if (packed.size() - i < need) {
                if (complete) *complete = false;
                break;
            }
            // The low byte of the 16-bit count comes first, as pack writes it: 0x71 0x11 means
            // 0x1171 = 4465.
            count = code == 0xFA ? packed[i + 1] : size_t(packed[i + 1] | (packed[i + 2] << 8));
            value = packed[i + need - 1];
        }
        // out never grows beyond room, so the subtraction cannot wrap. Once it is full, kept is 0
        // and only total goes on.
        const size_t kept = std::min(count, room - out.size());
        out.insert(out.end(), kept, value);
        total += count;
        i += need;
    }
    if (length) *length = total;
    return out;
}

Bytes title_to_entry(const Image& image, ColourReport& report, ColourMapping mapping) {
    check_size(image, title_width, title_height, "a title picture");
    // Pixels fill the first 64000 bytes, the palette the last 768. Starting from zero leaves the
    // unused palette entries black.
    Bytes decoded(title_decoded_size, 0);
    std::vector<Rgb> pal6;
    if (image.indexed) {
        for (const Rgb& c : image.palette) pal6.push_back(to6rgb(c));
        // The indices are taken over unchanged, so pixels are not matched at all and the report
        // stays as it was.
        std::copy(image.indices.begin(), image.indices.end(), decoded.begin());
    } else {
        std::map<Rgb, size_t> uses;
        std::vector<Rgb> order;
        // Collects each colour once, in order of first appearance, and counts its pixels. Rounding
        // comes first, so a picture of more than 256 8-bit colours may still fit in 256 6-bit
        // ones.
        for (const Rgb& c : image.pixels)
            if (uses[to6rgb(c)]++ == 0) order.push_back(to6rgb(c));
        if (order.size() > 256 && mapping == ColourMapping::dithered) {
            // 256 colours chosen for the picture, and the picture dithered to them: counted as
            // mapping to the most used would have counted it.
            ColourReport counted;
            // Run only for its counts; the packed result is dropped. The default mapping is
            // nearest, so this call cannot enter the same branch again.
            title_to_entry(image, counted);
            report.pixels_off += counted.pixels_off;
            report.colours_off += counted.colours_off;
            report.dithered = true;
            std::vector<Rgb> chosen;
            // Rounded to 6 bits and back, so that dithering weighs its errors against the colours
            // that the stored palette can really give.
            for (const Rgb& c : choose_colours(image, 256)) chosen.push_back(to8(to6rgb(c)));
            const std::vector<uint8_t> px = dither_to_palette(image, chosen);
            std::copy(px.begin(), px.end(), decoded.begin());
            for (const Rgb& c : chosen) pal6.push_back(to6rgb(c));
            for (size_t i = 0; i < pal6.size(); ++i)
                for (size_t k = 0; k < 3; ++k) decoded[64000 + 3 * i + k] = pal6[i][k];
            return pack(decoded);
        }
        if (order.size() > 256) {
            report.palette =
                "the title's 256 colours (its " + std::to_string(order.size()) + " colours, the 256 most used kept)";
            // Stable, so colours used equally often stay in order of appearance and the same
            // picture always keeps the same 256.
            std::stable_sort(order.begin(), order.end(), [&](const Rgb& a, const Rgb& b) { return uses[a] > uses[b]; });
            order.resize(256);
        }
        pal6 = order;
        // With 256 colours or fewer, every pixel finds its exact 6-bit colour here and nothing is
        // reported, whichever mapping was asked for.
        ColourMatcher matcher(pal6, report);
        for (size_t i = 0; i < image.pixels.size(); ++i) decoded[i] = matcher.index(image.pixels[i]);
    }
    for (size_t i = 0; i < pal6.size(); ++i)
        for (size_t k = 0; k < 3; ++k) decoded[64000 + 3 * i + k] = pal6[i][k];
    return pack(decoded);
}

Image entry_to_title(const Bytes& entry) {
    bool complete = true;
    uint64_t length = 0;
    Bytes decoded = unpack(entry, &complete, &length);
    if (!complete) throw KitError("the packed picture's last code is cut short");
    // Compares the length of all the codes, not the size of decoded, which stops at the reader's
    // memory. The fixed offsets up to 64767 used below depend on this check.
    if (length != title_decoded_size)
        throw KitError("the packed picture decodes to " + std::to_string(length) + " bytes, not 64768");
    Image image;
    image.width = title_width;
    image.height = title_height;
    image.indexed = true;
    for (size_t i = 0; i < 256; ++i) {
        Rgb c{decoded[64000 + 3 * i], decoded[64000 + 3 * i + 1], decoded[64000 + 3 * i + 2]};
        // Must come before to8, whose shift would push a value above 63 out of the byte: 64 would
        // turn into 4, nearly black.
        for (uint8_t& v : c) v = std::min<uint8_t>(v, 63);
        image.palette.push_back(to8(c));
    }
    // Each index is a full byte and the palette has 256 colours, so no masking is needed for the
    // lookup, unlike in 16-colour pictures.
    image.indices.assign(decoded.begin(), decoded.begin() + 64000);
    for (uint8_t i : image.indices) image.pixels.push_back(image.palette[i]);
    return image;
}

}  // namespace kit

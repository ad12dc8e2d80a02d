/*
 * Turns the bytes of a console or X11 bitmap font, gzipped or plain, into one BitmapFont whose
 * glyph rows are single bytes, bit 7 leftmost. The leading bytes pick the reader; the PSF readers
 * copy rows as stored, while the BDF and PCF readers draw each bitmap into the font's cell through
 * place. A PSF 2, BDF or PCF font wider than 8 pixels comes back with its size but no glyphs, so a
 * caller has to look at the width first. Glyphs that arrive without Unicode values keep their
 * codes, and assign_unicode, called after reading, converts those codes through a character set.
 */
#include "kit/formats/bitmap_font.h"

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/ascii_text.h"
#include "common/cp852.h"

namespace kit {

namespace {

// Inflates in pieces of 16 KiB and tests the total after each, so a small file that unpacks
// enormously is given up at most one piece past the limit. Reading stops at the end of the first
// gzip member; bytes after it are ignored. Each way out after a successful start has to pass
// through inflateEnd, which frees zlib's state.
Bytes gunzip(const Bytes& in, const std::string& name) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer in place of its
    // own.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw KitError(name + ": cannot start decompressing");
    // zlib declares next_in without const by default; inflate only reads through it.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    Bytes out;
    uint8_t buffer[16384];
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) {
            inflateEnd(&z);
            throw KitError(name + ": damaged gzip data");
        }
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (out.size() > max_font_file_bytes) {
            inflateEnd(&z);
            throw KitError(name + ": unpacks to more than " + std::to_string(max_font_file_bytes >> 20) +
                           " MiB, more than any bitmap font");
        }
        // Room left in the buffer with no input left means inflate is waiting for bytes that do
        // not exist. A full buffer proves nothing, as more output may be pending, so the loop goes
        // round again.
        if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw KitError(name + ": gzip data cut short");
        }
    }
    inflateEnd(&z);
    return out;
}

// PSF 1: 2 magic bytes, mode, glyph height; 256 (or 512) glyphs of 8 x height; then, with mode
// bit 1, per glyph 16-bit characters up to 0xFFFF (0xFFFE starts sequences, skipped).
BitmapFont read_psf1(const Bytes& d, const std::string& name) {
    if (d.size() < 4) throw KitError(name + ": PSF header cut short");
    BitmapFont f;
    f.format = "PSF 1";
    f.width = 8;
    f.height = d[3];
    const size_t count = (d[2] & 1) ? 512 : 256;
    const size_t bytes = count * size_t(f.height);
    // Past this test the glyph loop can copy without bounds checks. At height 16, 256 glyphs need
    // 4096 bytes after the 4 of the header.
    if (f.height == 0 || d.size() < 4 + bytes) throw KitError(name + ": fewer glyphs than its header announces");
    for (size_t g = 0; g < count; ++g) {
        BitmapGlyph glyph;
        glyph.rows.assign(d.begin() + long(4 + g * size_t(f.height)), d.begin() + long(4 + (g + 1) * size_t(f.height)));
        // The code is the glyph's position in the font. When no Unicode table follows,
        // assign_unicode takes it as a character code.
        glyph.code = int(g);
        f.glyphs.push_back(std::move(glyph));
    }
    if (d[2] & 2) {
        f.has_unicode = true;
        size_t at = 4 + bytes, g = 0;
        bool in_sequence = false;
        // A table that ends early is accepted: the glyphs it does not reach keep an empty list.
        // The test on g keeps surplus lists from indexing past the last glyph.
        while (at + 1 < d.size() && g < count) {
            const uint16_t u = get16(&d[at]);
            at += 2;
            if (u == 0xFFFF) {
                ++g;
                in_sequence = false;
            } else if (u == 0xFFFE) {
                // Stays set until the 0xFFFF that ends the glyph's list, so all that follows the
                // first sequence mark is passed over.
                in_sequence = true;
            } else if (!in_sequence) {
                f.glyphs[g].unicode.push_back(u);
            }
        }
    }
    return f;
}

// PSF 2: a 32-byte header (magic, version, header size, flags, count, bytes a glyph, height,
// width); the glyphs; with flag 1 a table of UTF-8 characters, 0xFF ending a glyph's list and
// 0xFE starting sequences (skipped).
BitmapFont read_psf2(const Bytes& d, const std::string& name) {
    if (d.size() < 32) throw KitError(name + ": PSF header cut short");
    const uint32_t header = get32(&d[8]), flags = get32(&d[12]), count = get32(&d[16]), glyph_bytes = get32(&d[20]);
    BitmapFont f;
    f.format = "PSF 2";
    // Both sizes are capped while still unsigned; a huge value cast straight to int could turn
    // negative and pass for a narrow font.
    f.height = int(std::min<uint32_t>(get32(&d[24]), 4096));
    f.width = int(std::min<uint32_t>(get32(&d[28]), 4096));
    // Has to come before the next test, which takes a row to be one byte and would call a wider
    // font damaged.
    if (f.width > 8) return f;
    // With one byte to a row, a glyph's byte count must equal its height. The room is tested by
    // division because count times glyph_bytes could overflow 32 bits: 4096 bytes after the header
    // at 16 a glyph hold 256 glyphs. The max keeps a glyph size of 0 from dividing by zero.
    if (count > 65536 || glyph_bytes != uint32_t(f.height) || header < 32 || header > d.size() ||
        (d.size() - header) / std::max<uint32_t>(glyph_bytes, 1) < count)
        throw KitError(name + ": fewer glyphs than its header announces");
    for (uint32_t g = 0; g < count; ++g) {
        BitmapGlyph glyph;
        const size_t at = header + size_t(g) * glyph_bytes;
        glyph.rows.assign(d.begin() + long(at), d.begin() + long(at + glyph_bytes));
        glyph.code = int(g);
        f.glyphs.push_back(std::move(glyph));
    }
    if (flags & 1) {
        f.has_unicode = true;
        size_t at = header + size_t(count) * glyph_bytes;
        uint32_t g = 0;
        std::string pending;
        bool in_sequence = false;
        // Decodes the bytes gathered since the last mark, or drops them when they belong to a
        // sequence. It must run before in_sequence or g changes, since it judges and files the
        // bytes by the old values.
        auto flush = [&] {
            if (!in_sequence && !pending.empty()) {
                try {
                    for (char32_t c : decode_utf8(pending)) f.glyphs[g].unicode.push_back(c);
                } catch (const KitError&) {
                    // a damaged entry of the table: the glyph keeps the characters before it
                }
            }
            pending.clear();
        };
        // The marks 0xFF and 0xFE never occur within UTF-8, so the table can be split byte by byte
        // before anything is decoded.
        for (; at < d.size() && g < count; ++at) {
            if (d[at] == 0xFF) {
                flush();
                in_sequence = false;
                ++g;
            } else if (d[at] == 0xFE) {
                flush();
                in_sequence = true;
            } else {
                pending += char(d[at]);
            }
        }
    }
    return f;
}

// The character set an X11 font names (CHARSET_REGISTRY and CHARSET_ENCODING), as one name.
void set_charset(BitmapFont& f, const std::string& registry, const std::string& encoding) {
    std::string r = registry, e = encoding;
    r = vorx::ascii_upper(r);
    // ISO10646 is Unicode itself, so the codes already are the characters and no conversion is
    // needed later. This walks the glyphs, so the readers call it once all of them are stored. A
    // negative code stands for no character and leaves the list empty.
    if (r == "ISO10646") {
        f.has_unicode = true;
        for (BitmapGlyph& g : f.glyphs)
            if (g.code >= 0) g.unicode = {char32_t(g.code)};
        return;
    }
    // Joined in the form "ISO8859-2", which assign_unicode falls back on when it is given no
    // character set. Without a registry the encoding alone is not kept.
    if (!r.empty()) f.charset = e.empty() ? r : r + "-" + e;
}

// Takes off surrounding blanks, a carriage return at the end, and then one pair of quotes. The BDF
// reader also puts bitmap rows through it, so that files with CR LF line ends pass the check for
// hexadecimal digits.
std::string unquote(std::string s) {
    s = std::string(vorx::trim_end(vorx::trim_start(s, " \t"), " \t\r"));
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// One glyph's bitmap (rows of `bits_wide` pixels, bit 7 of each first byte leftmost) placed in
// the cell at column x0 and cell row y0.
void place(BitmapGlyph& glyph, const BitmapFont& f, int x0, int y0, int w, int h,
           const std::function<bool(int x, int y)>& ink) {
    // Starts from a blank cell, so f.height must be final by now. Pixels that fall outside the 8
    // columns or the cell's rows are clipped, and ink is not asked about them. Column 3 sets 0x80
    // >> 3, that is 0x10.
    glyph.rows.assign(size_t(f.height), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x0 + x, cy = y0 + y;
            if (cx >= 0 && cx < 8 && cy >= 0 && cy < f.height && ink(x, y))
                glyph.rows[size_t(cy)] |= uint8_t(0x80 >> cx);
        }
}

// -bound..bound, tested without arithmetic on v (std::abs of the most negative int is undefined).
bool within(int v, int bound) { return v >= -bound && v <= bound; }

// The value of a digit in either case, or -1. The BDF reader refuses rows with a -1 before it
// shifts any digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads line by line with two nested loops on one stream: the outer takes the font's own keywords,
// and STARTCHAR hands over to the inner until ENDCHAR. Unknown keywords are skipped in both. Both
// loops and the bitmap rows advance number, so that errors name the right line.
BitmapFont read_bdf(const Bytes& d, const std::string& name) {
    BitmapFont f;
    f.format = "BDF";
    std::istringstream in(std::string(d.begin(), d.end()));
    std::string line, registry, encoding;
    int number = 0, box_x = 0, box_y = 0, ascent = -1, descent = -1, box_h = 0;
    // Builds the error without throwing it; the callers write throw fail(...), so the leaving of
    // the function is visible where it happens.
    auto fail = [&](const std::string& why) {
        return KitError(name + ": line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "FONTBOUNDINGBOX") {
            if (!(words >> f.width >> box_h >> box_x >> box_y) || f.width <= 0 || box_h <= 0 || f.width > 4096 ||
                box_h > 4096 || !within(box_x, 4096) || !within(box_y, 4096))
                throw fail("FONTBOUNDINGBOX needs a width, a height and an offset");
            f.height = box_h;
        } else if (key == "FONT_ASCENT") {
            if (!(words >> ascent) || ascent < 0 || ascent > 4096) throw fail("FONT_ASCENT of no sensible size");
        } else if (key == "FONT_DESCENT") {
            if (!(words >> descent) || descent < 0 || descent > 4096) throw fail("FONT_DESCENT of no sensible size");
        } else if (key == "CHARSET_REGISTRY") {
            // The rest of the line is taken whole, because a quoted value may hold spaces that >>
            // would split at.
            std::getline(words, registry);
            registry = unquote(registry);
        } else if (key == "CHARSET_ENCODING") {
            std::getline(words, encoding);
            encoding = unquote(encoding);
        } else if (key == "STARTCHAR") {
            if (f.width == 0) throw fail("a glyph before FONTBOUNDINGBOX");
            // The cell: ascent and descent when the font gives them, else its bounding box.
            if (ascent >= 0 && descent >= 0 && ascent + descent > 0 && ascent + descent <= 4096)
                f.height = ascent + descent;
            if (f.width > 8) return f;
            // Rows of the cell above the baseline. Without FONT_ASCENT it comes from the bounding
            // box: 16 high with a vertical offset of -4 gives 12.
            const int cell_ascent = ascent >= 0 ? ascent : box_h + box_y;
            BitmapGlyph glyph;
            int w = 0, h = 0, x = 0, y = 0;
            bool have_box = false;
            while (std::getline(in, line)) {
                ++number;
                std::istringstream cw(line);
                std::string k;
                cw >> k;
                if (k == "ENCODING") {
                    cw >> glyph.code;
                } else if (k == "BBX") {
                    have_box = bool(cw >> w >> h >> x >> y) && w >= 0 && h >= 0 && w <= 64 && h <= 4096 &&
                               within(x, 4096) && within(y, 4096);
                    if (!have_box) throw fail("BBX needs a width, a height and an offset");
                } else if (k == "BITMAP") {
                    // A glyph without its own BBX fills the font's bounding box.
                    if (!have_box) w = f.width, h = f.height, x = box_x, y = box_y;
                    std::vector<std::string> rows;
                    // Exactly h lines are consumed here, so that a row is never looked at as a
                    // keyword. Testing r first keeps the loop from swallowing the line after the
                    // last row.
                    for (int r = 0; r < h && std::getline(in, line); ++r) {
                        ++number;
                        rows.push_back(unquote(line));
                    }
                    if (int(rows.size()) != h) throw fail("the glyph's bitmap is cut short");
                    // Rows are padded to whole bytes, two digits each: 5 pixels need 2 digits, 9
                    // need 4. Longer rows are accepted. This check lets the lambda below index the
                    // digits freely.
                    for (const std::string& row : rows)
                        if (int(row.size()) < (w + 7) / 8 * 2 ||
                            std::any_of(row.begin(), row.end(), [](char c) { return hex_digit(c) < 0; }))
                            throw fail("a bitmap row of hexadecimal digits, " + std::to_string((w + 7) / 8 * 2) +
                                       " wide");
                    // The bitmap's top edge lies y + h above the baseline. With a cell ascent of
                    // 12 and a box 10 high at offset -2, it starts at row 12 - 8 = 4. Pixel 5 is
                    // read from digit 1, shifted right by 2.
                    place(glyph, f, x - box_x, cell_ascent - (y + h), w, h, [&](int px, int py) {
                        return (hex_digit(rows[size_t(py)][size_t(px / 4)]) >> (3 - px % 4)) & 1;
                    });
                } else if (k == "ENDCHAR") {
                    break;
                }
            }
            // A glyph without BITMAP becomes a blank cell, so rows has the cell's height here too.
            if (glyph.rows.empty()) glyph.rows.assign(size_t(f.height), 0);
            f.glyphs.push_back(std::move(glyph));
        }
    }
    // The width can only still be 0 when no FONTBOUNDINGBOX was read, as that keyword refuses a
    // width of 0.
    if (f.width == 0) throw KitError(name + ": no FONTBOUNDINGBOX: not a BDF font");
    set_charset(f, registry, encoding);
    return f;
}

// PCF: a table of contents, then tables of properties, metrics, bitmaps and encodings, each
// opening with a format word that gives its byte order.
struct PcfTable {
    // One entry of the table of contents; offset counts from the start of the file.
    uint32_t type = 0, format = 0, size = 0, offset = 0;
};

// A cursor over one table, with a bounds check before each read. It refers to the data and the
// name without owning them, so both must outlive it. Multi-byte values are read as little-endian
// until format() has set the order.
struct PcfReader {
    const Bytes& data;
    size_t pos, end;
    const std::string& name;
    bool big = false;

    // pos is compared with end first: callers also move pos by hand, and the unsigned subtraction
    // would wrap once it had passed the end.
    void need(size_t n) const {
        if (pos > end || end - pos < n) throw KitError(name + ": a PCF table ends early");
    }
    uint8_t u8() {
        need(1);
        return data[pos++];
    }
    uint16_t u16() {
        need(2);
        uint16_t v = big ? uint16_t(data[pos] << 8 | data[pos + 1]) : uint16_t(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32() {
        need(4);
        uint32_t v = big ? (uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 | uint32_t(data[pos + 2]) << 8 |
                            data[pos + 3])
                         : get32(&data[pos]);
        pos += 4;
        return v;
    }
    // The format word is little-endian whatever the table's order; its bit 2 then sets the order
    // of all later reads. It must therefore be the first read from an opened table.
    uint32_t format() {
        need(4);
        uint32_t f = get32(&data[pos]);
        pos += 4;
        big = (f & 4) != 0;
        return f;
    }
};

// Gathers the character set, the font's ascent and descent, and the glyph metrics first, because
// the cell must be known before a bitmap can be placed. Metrics, bitmap offsets and code_of are
// then parallel, all indexed by glyph number.
BitmapFont read_pcf(const Bytes& d, const std::string& name) {
    constexpr uint32_t properties = 1, accelerators = 2, metrics_type = 4, bitmaps = 8, encodings = 32,
                       bdf_accelerators = 0x100;
    PcfReader toc{d, 4, d.size(), name};
    const uint32_t count = toc.u32();
    if (count > 64) throw KitError(name + ": not a PCF font (" + std::to_string(count) + " tables)");
    std::vector<PcfTable> tables;
    for (uint32_t i = 0; i < count; ++i) {
        PcfTable t;
        t.type = toc.u32();
        t.format = toc.u32();
        t.size = toc.u32();
        t.offset = toc.u32();
        if (t.offset > d.size()) throw KitError(name + ": a PCF table lies outside the file");
        // Cuts the size to what the file holds, so a table's end never lies past the data and the
        // reader's checks against end also keep it inside the file. The offset was checked just
        // before, so the subtraction cannot wrap.
        t.size = uint32_t(std::min<uint64_t>(t.size, d.size() - t.offset));
        tables.push_back(t);
    }
    auto find = [&](uint32_t type) -> const PcfTable* {
        for (const PcfTable& t : tables)
            if (t.type == type) return &t;
        return nullptr;
    };
    auto open = [&](const PcfTable& t) { return PcfReader{d, t.offset, size_t(t.offset) + t.size, name}; };

    BitmapFont f;
    f.format = "PCF";
    std::string registry, encoding;
    if (const PcfTable* t = find(properties)) {
        PcfReader r = open(*t);
        r.format();
        const uint32_t n = r.u32();
        if (n > 4096) throw KitError(name + ": too many PCF properties");
        struct Prop {
            uint32_t name, value;
            bool is_string;
        };
        std::vector<Prop> props;
        for (uint32_t i = 0; i < n; ++i) {
            Prop p;
            p.name = r.u32();
            p.is_string = r.u8() != 0;
            p.value = r.u32();
            props.push_back(p);
        }
        // Property records take 9 bytes and are padded to a multiple of 4, and 9n leaves the same
        // remainder as n. Five records take 45 bytes, so 3 are skipped to reach 48.
        if (n & 3) r.pos += 4 - (n & 3);
        const uint32_t strings_size = r.u32();
        r.need(strings_size);
        const size_t strings = r.pos;
        // The string at an offset into the string block, ended by a zero byte or by the block's
        // end; an offset outside the block gives an empty string.
        auto text = [&](uint32_t at) {
            std::string s;
            for (size_t i = strings + at; at < strings_size && i < strings + strings_size && d[i]; ++i) s += char(d[i]);
            return s;
        };
        for (const Prop& p : props) {
            const std::string key = text(p.name);
            if (!p.is_string) continue;
            if (key == "CHARSET_REGISTRY") registry = text(p.value);
            if (key == "CHARSET_ENCODING") encoding = text(p.value);
        }
    }
    int ascent = -1, descent = -1;
    // The BDF accelerators are preferred, with the plain ones as a fallback. A font with neither
    // leaves ascent and descent at -1, and the metrics supply them further down.
    const PcfTable* accel = find(bdf_accelerators);
    if (!accel) accel = find(accelerators);
    if (accel) {
        PcfReader r = open(*accel);
        r.format();
        for (int i = 0; i < 8; ++i) r.u8();
        ascent = int(int32_t(r.u32()));
        descent = int(int32_t(r.u32()));
        if (ascent < -4096 || ascent > 4096 || descent < -4096 || descent > 4096)
            throw KitError(name + ": a PCF font of no sensible size");
    }
    const PcfTable* mt = find(metrics_type);
    const PcfTable* bt = find(bitmaps);
    const PcfTable* et = find(encodings);
    if (!mt || !bt || !et) throw KitError(name + ": a PCF font without metrics, bitmaps or encodings");

    struct Metrics {
        int left, right, width, ascent, descent;
    };
    std::vector<Metrics> metrics;
    {
        PcfReader r = open(*mt);
        const uint32_t fmt = r.format();
        // Compressed metrics hold each value in one byte with 0x80 added, so 0x88 means 8, and
        // their count has 16 bits instead of 32.
        const bool compressed = (fmt & 0xFFFFFF00) == 0x100;
        const uint32_t n = compressed ? r.u16() : r.u32();
        if (n > 65536) throw KitError(name + ": too many PCF glyphs");
        for (uint32_t i = 0; i < n; ++i) {
            Metrics m;
            if (compressed) {
                m.left = r.u8() - 0x80, m.right = r.u8() - 0x80, m.width = r.u8() - 0x80;
                m.ascent = r.u8() - 0x80, m.descent = r.u8() - 0x80;
            } else {
                m.left = int16_t(r.u16()), m.right = int16_t(r.u16()), m.width = int16_t(r.u16());
                m.ascent = int16_t(r.u16()), m.descent = int16_t(r.u16());
                // The sixth field of a full record is not used, but it must be read to reach the
                // next record.
                r.u16();
            }
            metrics.push_back(m);
        }
    }
    for (const Metrics& m : metrics) {
        // The right edge counts as well as the advance width, so a glyph whose ink goes beyond its
        // advance widens the cell.
        f.width = std::max(f.width, std::max(m.width, m.right));
        if (ascent < 0 || descent < 0) f.height = std::max(f.height, m.ascent + m.descent);
    }
    if (ascent >= 0 && descent >= 0) f.height = ascent + descent;
    // The baseline is needed even without accelerators; the tallest glyph's ascent then puts that
    // glyph at the top row.
    if (ascent < 0)
        for (const Metrics& m : metrics) ascent = std::max(ascent, m.ascent);
    if (f.width <= 0 || f.height <= 0 || f.width > 4096 || f.height > 4096)
        throw KitError(name + ": a PCF font of no sensible size");
    if (f.width > 8) return f;

    PcfReader br = open(*bt);
    const uint32_t bfmt = br.format();
    const uint32_t n = br.u32();
    if (n != metrics.size()) throw KitError(name + ": PCF bitmaps and metrics disagree");
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < n; ++i) offsets.push_back(br.u32());
    // Four size words stand between the offsets and the bitmap data; reading past them leaves pos
    // at the base that the offsets count from.
    for (int i = 0; i < 4; ++i) br.u32();
    const size_t base = br.pos, bend = br.end;
    // Rows are padded to 1, 2, 4 or 8 bytes, and unit below is the group of bytes within which the
    // order may be swapped.
    const int pad = 1 << (bfmt & 3);
    const bool msb_bit = (bfmt & 8) != 0, msb_byte = (bfmt & 4) != 0;
    const int unit = 1 << ((bfmt >> 4) & 3);

    std::vector<int> code_of(metrics.size(), -1);
    {
        PcfReader r = open(*et);
        r.format();
        const int min2 = r.u16(), max2 = r.u16(), min1 = r.u16(), max1 = r.u16();
        r.u16();
        if (max2 < min2 || max1 < min1 || max2 > 255 || max1 > 255)
            throw KitError(name + ": a damaged PCF encoding table");
        for (int b1 = min1; b1 <= max1; ++b1)
            for (int b2 = min2; b2 <= max2; ++b2) {
                // The table leads from codes to glyphs, and this turns it round. The first code
                // that names a glyph is kept; an index beyond the metrics is passed over. First
                // byte 1 and second byte 2 give code 258.
                const uint16_t g = r.u16();
                if (g < code_of.size() && code_of[g] < 0) code_of[g] = (b1 << 8) | b2;
            }
    }
    for (size_t g = 0; g < metrics.size(); ++g) {
        const Metrics& m = metrics[g];
        BitmapGlyph glyph;
        glyph.code = code_of[g];
        const int w = m.right - m.left, h = m.ascent + m.descent;
        // The bytes of the row, rounded up to the padding: 9 pixels need 2 bytes, and with a
        // padding of 4 the row takes 4.
        const int row_bytes = ((w + 7) / 8 + pad - 1) / pad * pad;
        if (w < 0 || h < 0 || w > 64 || h > 4096) throw KitError(name + ": a damaged PCF glyph");
        place(glyph, f, m.left, ascent - m.ascent, w, h, [&](int x, int y) {
            size_t byte = size_t(y) * size_t(row_bytes) + size_t(x / 8);
            // When byte order and bit order differ, the bytes within each unit lie reversed. With
            // a unit of 4, byte 5 is in the group starting at 4 and is found at 4 + (3 - 1) = 6.
            if (msb_byte != msb_bit && unit > 1) {
                const size_t u = byte / size_t(unit) * size_t(unit);
                byte = u + (size_t(unit) - 1 - (byte - u));
            }
            const size_t at = base + offsets[g] + byte;
            // Offsets come straight from the file, so the position is checked for each pixel that
            // is read, before the data is touched.
            if (offsets[g] > bend || at >= bend) throw KitError(name + ": a PCF glyph outside its bitmaps");
            return ((d[at] >> (msb_bit ? 7 - x % 8 : x % 8)) & 1) != 0;
        });
        f.glyphs.push_back(std::move(glyph));
    }
    set_charset(f, registry, encoding);
    return f;
}

}  // namespace

// The contents decide the format, never the name, which serves for error messages only. One layer
// of gzip is removed before the formats are told apart.
BitmapFont read_bitmap_font(const Bytes& file, const std::string& name) {
    const Bytes d = file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B ? gunzip(file, name) : file;
    if (d.size() >= 2 && d[0] == 0x36 && d[1] == 0x04) return read_psf1(d, name);
    if (d.size() >= 4 && std::memcmp(d.data(), "\x72\xB5\x4A\x86", 4) == 0) return read_psf2(d, name);
    // The octal escape ends before the f; written as \x01 it would take the f and the c as further
    // digits.
    if (d.size() >= 4 && std::memcmp(d.data(), "\1fcp", 4) == 0) return read_pcf(d, name);
    if (d.size() >= 9 && std::memcmp(d.data(), "STARTFONT", 9) == 0) return read_bdf(d, name);
    throw KitError(name + ": not a font (a PSF console font, a BDF or PCF bitmap font, or a PNG sheet)");
}

// A character set passed in takes precedence over the one the font names. A glyph whose code is
// outside 0 to 255, or has no character in the set, keeps the Unicode list it had.
void assign_unicode(BitmapFont& font, std::string charset) {
    if (charset.empty()) charset = font.charset;
    if (charset.empty())
        throw KitError(
            "its glyphs carry no Unicode table: give --encoding with the character set they are in "
            "(such as ISO-8859-2)");
    // X11 names sets as REGISTRY-ENCODING ("ISO8859-2", "IBM-CP852"); iconv knows most of them by
    // the whole name or by the encoding part alone ("CP852").
    iconv_t cd = iconv_open("UTF-32LE", charset.c_str());
    // Only the part after the first hyphen is tried, and only when the whole name is unknown to
    // iconv.
    if (cd == iconv_t(-1) && charset.find('-') != std::string::npos)
        cd = iconv_open("UTF-32LE", charset.substr(charset.find('-') + 1).c_str());
    if (cd == iconv_t(-1))
        throw KitError("no conversion from the character set " + quoted_text(charset) + " on this system");
    for (BitmapGlyph& g : font.glyphs) {
        if (g.code < 0 || g.code > 255) continue;
        char in[1] = {char(g.code)};
        char out[8];
        char* ip = in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        // Puts the converter back in its starting state, so that a failed or unfinished conversion
        // of one glyph cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Exactly one character must come out: 4 of the 8 bytes used. Naming the byte order in
        // UTF-32LE keeps iconv from writing a byte order mark, which would take the place of the
        // character.
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == sizeof out - 4)
            g.unicode = {char32_t(get32(reinterpret_cast<uint8_t*>(out)))};
    }
    iconv_close(cd);
    font.has_unicode = true;
}

}  // namespace kit

// vorxkit font: the same few glyphs given as a PSF 1 and a PSF 2 console font (the one
// gzip-compressed), a BDF font, the PCF font bdftopcf makes of it and a PNG sheet make the same
// fnt.fnt; an installed PCF font read with its encoding and character set; other cell sizes
// refused by their size; the sheet that --back writes converts back to the same font.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "common/cp852.h"
#include "kit/formats/bitmap_font.h"
#include "kit/formats/png_image.h"
#include "kit/magazine/font.h"
#include "machine/vga/text_font.h"
#include "support/run_vorxkit.h"

namespace {

using kit::Bytes;
using Rows = std::array<uint8_t, 12>;

// Three glyphs and the space: 'A', 'Ą' (code page 852 byte A4h) and '─' (C4h).
struct TestGlyph {
    char32_t c;
    uint8_t cp852;
    Rows rows;
};
const TestGlyph glyphs[] = {
    {U'A', 0x41, {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00}},
    {U'Ą', 0xA4, {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x04, 0x08, 0x06}},
    {U'─', 0xC4, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {U' ', 0x20, {}},
};

Bytes expected_font() {
    Bytes f(4096, 0);
    for (const TestGlyph& g : glyphs) std::copy(g.rows.begin(), g.rows.end(), f.begin() + 16 * g.cp852);
    return f;
}

// A PSF 1 font of 256 glyphs of `height` rows with a Unicode table; the test glyphs at glyph
// numbers of their own (not their code page 852 bytes, so that only the table can place them).
Bytes psf1(int height = 12) {
    Bytes b = {0x36, 0x04, 0x02, uint8_t(height)};
    Bytes table;
    for (int g = 0; g < 256; ++g) {
        Rows rows{};
        if (g >= 1 && g <= 4) {
            rows = glyphs[g - 1].rows;
            kit::put16(table, uint16_t(glyphs[g - 1].c));
        }
        for (int r = 0; r < height; ++r) b.push_back(r < 12 ? rows[size_t(r)] : 0);
        kit::put16(table, 0xFFFF);
    }
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

Bytes psf2() {
    Bytes b = {0x72, 0xB5, 0x4A, 0x86};
    for (uint32_t v : {0u, 32u, 1u, 8u, 12u, 12u, 8u}) kit::put32(b, v);
    Bytes table;
    for (int g = 0; g < 8; ++g) {
        Rows rows{};
        if (g >= 4) {
            rows = glyphs[g - 4].rows;
            std::string utf8 = kit::encode_utf8(glyphs[g - 4].c);
            table.insert(table.end(), utf8.begin(), utf8.end());
        }
        b.insert(b.end(), rows.begin(), rows.end());
        table.push_back(0xFF);
    }
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

Bytes gzip(const Bytes& in) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(in.size() + 1024);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A BDF font of width x height cells; each glyph its own bounding box (the rows that hold ink),
// placed by the font's ascent.
Bytes bdf(int width = 8, int height = 12) {
    std::string s = "STARTFONT 2.1\nFONT -test-fixture-medium-r-normal--" + std::to_string(height) + "-120-75-75-c-" +
                    std::to_string(10 * width) + "-iso10646-1\nSIZE " + std::to_string(height) +
                    " 75 75\nFONTBOUNDINGBOX " + std::to_string(width) + " " + std::to_string(height) +
                    " 0 -2\nSTARTPROPERTIES 4\nFONT_ASCENT " + std::to_string(height - 2) +
                    "\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 4\n";
    for (const TestGlyph& g : glyphs) {
        int top = 0, bottom = 11;
        while (top < 12 && g.rows[size_t(top)] == 0) ++top;
        while (bottom > top && g.rows[size_t(bottom)] == 0) --bottom;
        const int h = top < 12 ? bottom - top + 1 : 0;
        // y offset of the box's bottom from the baseline (10 rows below the top).
        s += "STARTCHAR g\nENCODING " + std::to_string(uint32_t(g.c)) + "\nSWIDTH 500 0\nDWIDTH " +
             std::to_string(width) + " 0\nBBX 8 " + std::to_string(h) + " 0 " +
             std::to_string(h ? 10 - (bottom + 1) : 0) + "\nBITMAP\n";
        for (int r = top; r < top + h; ++r) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", g.rows[size_t(r)]);
            s += std::string(hex) + "\n";
        }
        s += "ENDCHAR\n";
    }
    s += "ENDFONT\n";
    return Bytes(s.begin(), s.end());
}

// A sheet of 128 x 192 (no grid), grey paper, dark blue ink.
Bytes sheet() {
    std::vector<uint8_t> px(128 * 192, 0);
    for (const TestGlyph& g : glyphs)
        for (int r = 0; r < 12; ++r)
            for (int x = 0; x < 8; ++x)
                if ((g.rows[size_t(r)] >> (7 - x)) & 1)
                    px[size_t((g.cp852 / 16 * 12 + r) * 128 + g.cp852 % 16 * 8 + x)] = 1;
    return kit::encode_png_indexed(128, 192, px, {{230, 230, 230}, {10, 20, 90}});
}

kit::MagazineFont convert(const Bytes& file, const std::string& name) {
    return kit::make_magazine_font({{name, kit::read_font_source(file, name)}});
}

TEST(Font, EverySourceFormatGivesTheSameFont) {
    const std::pair<const char*, Bytes> sources[] = {
        {"font.psf", psf1()}, {"font.psf.gz", gzip(psf2())}, {"font.bdf", bdf()}, {"sheet.png", sheet()}};
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        kit::MagazineFont f = convert(bytes, name);
        EXPECT_EQ(f.entry, expected_font());
        // Everything else the code page shows is missing, named by character and byte: all but
        // the 32 control codes, 7Fh, the four glyphs given and the no-break space (a space).
        EXPECT_EQ(f.missing.size(), 256u - 32 - 1 - 4 - 1);
        EXPECT_NE(std::find(f.missing.begin(), f.missing.end(), "U+0142 '\xC5\x82' (byte 88h)"), f.missing.end());
    }
}

// The same glyphs as a PCF font, made from the BDF by X11's own bdftopcf, gzip-compressed as
// xfonts packages install them.
TEST(Font, APcfFontGivesTheSameFontAsItsBdf) {
    test_support::TempDir dir("vorx-pcf");
    test_support::write_bytes(dir / "font.bdf", bdf());
    const std::string cmd = "bdftopcf -o '" + (dir / "font.pcf").string() + "' '" + (dir / "font.bdf").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "bdftopcf (xfonts-utils) is needed";
    const Bytes pcf = test_support::read_bytes(dir / "font.pcf");
    kit::MagazineFont f = convert(gzip(pcf), "font.pcf.gz");
    EXPECT_EQ(kit::read_bitmap_font(pcf, "font.pcf").format, "PCF");
    EXPECT_EQ(f.entry, expected_font());
    EXPECT_EQ(f.missing.size(), 256u - 32 - 1 - 4 - 1);
}

TEST(Font, TheFirstSourceWithAGlyphGivesIt) {
    Bytes only_a = bdf();
    kit::BitmapFont first = kit::read_bitmap_font(only_a, "first.bdf");
    first.glyphs.resize(1);  // 'A' only
    first.glyphs[0].rows.assign(12, 0xAA);
    kit::MagazineFont f =
        kit::make_magazine_font({{"first.bdf", first}, {"second.psf", kit::read_bitmap_font(psf1(), "second.psf")}});
    EXPECT_EQ(f.entry[16 * 0x41], 0xAA);
    EXPECT_EQ(Bytes(f.entry.begin() + 16 * 0xA4, f.entry.begin() + 16 * 0xA4 + 12),
              Bytes(glyphs[1].rows.begin(), glyphs[1].rows.end()));
}

TEST(Font, OtherCellSizesAreRefusedByTheirSize) {
    const std::pair<Bytes, std::string> cases[] = {
        {psf1(14), "font.psf: glyphs of 8 x 14 pixels; the magazine's font is 8 x 12"},
        {bdf(6, 12), "font.psf: glyphs of 6 x 12 pixels; the magazine's font is 8 x 12"},
        {bdf(8, 16), "font.psf: glyphs of 8 x 16 pixels; the magazine's font is 8 x 12"},
    };
    for (const auto& [bytes, message] : cases) {
        try {
            convert(bytes, "font.psf");
            ADD_FAILURE() << "accepted: " << message;
        } catch (const kit::KitError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    test_support::KitRun r =
        test_support::vorxkit({"font", "/usr/share/fonts/X11/misc/ter-u12n_ibm852.pcf.gz", "/tmp/none.fnt"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("ter-u12n_ibm852.pcf.gz: glyphs of 6 x 12 pixels"), std::string::npos) << r.err;
}

// A PCF font as X11 installs it (Terminus, 8 x 16 in code page 852): its glyphs where its
// encoding table puts them, placed in the cell by the font's ascent, and the font's character
// set (IBM CP852) giving each its character.
TEST(Font, PcfFontsAreReadWithTheirEncodingAndCharacterSet) {
    const std::string file = "/usr/share/fonts/X11/misc/ter-u16n_ibm852.pcf.gz";
    kit::BitmapFont font = kit::read_bitmap_font(kit::read_file(file), file);
    EXPECT_EQ(font.format, "PCF");
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, 16);
    auto rows_of = [&](int code) {
        for (const kit::BitmapGlyph& g : font.glyphs)
            if (g.code == code) return Bytes(g.rows.begin(), g.rows.end());
        return Bytes{};
    };
    EXPECT_EQ(rows_of(0x41),
              (Bytes{0x00, 0x00, 0x3C, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0, 0, 0, 0}));
    EXPECT_EQ(rows_of(0xA4),
              (Bytes{0x00, 0x00, 0x3C, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x02, 0x04, 0x03, 0}));
    EXPECT_EQ(rows_of(0xC9), (Bytes{0, 0, 0, 0, 0, 0, 0x3F, 0x20, 0x2F, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28}));
    // The machine's text screen shows the same glyphs: its generator reads the font this way.
    for (int code : {0x41, 0xA4, 0xC9})
        EXPECT_EQ(rows_of(code), Bytes(machine::text_font_8x16[code], machine::text_font_8x16[code] + 16));
    EXPECT_EQ(font.charset, "IBM-CP852");
    kit::assign_unicode(font, "");
    for (const kit::BitmapGlyph& g : font.glyphs)
        if (g.code == 0xA4) {
            EXPECT_EQ(g.unicode, std::vector<char32_t>{U'Ą'});
        }
}

TEST(Font, ThePrintedSheetConvertsBackToTheSameFont) {
    test_support::TempDir dir("vorx-font");
    Bytes font = expected_font();
    font[16 * 0x7E + 3] = 0x81;  // a glyph drawn at its edges
    test_support::write_bytes(dir / "fnt.fnt", font);
    test_support::KitRun back =
        test_support::vorxkit({"font", "--back", (dir / "fnt.fnt").string(), (dir / "sheet.png").string()});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    kit::Image im = kit::read_png(dir / "sheet.png");
    EXPECT_EQ(im.width, 145);
    EXPECT_EQ(im.height, 209);
    EXPECT_EQ(im.at(0, 0), (kit::Rgb{200, 208, 224}));  // the light grid
    test_support::KitRun again =
        test_support::vorxkit({"font", (dir / "sheet.png").string(), (dir / "again.fnt").string()});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(test_support::read_bytes(dir / "again.fnt"), font);
    // The characters no glyph was drawn for are named.
    EXPECT_NE(again.err.find("vorxkit font: warning: no glyph for U+0105 '\xC4\x85' (byte A5h)"), std::string::npos);
    // --back refuses an entry that is no font.
    test_support::write_bytes(dir / "short.fnt", Bytes(100, 0));
    test_support::KitRun bad =
        test_support::vorxkit({"font", "--back", (dir / "short.fnt").string(), (dir / "x.png").string()});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find("short.fnt: 100 bytes: a font entry is 4096"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

TEST(Font, AConsoleFontWithoutUnicodeTableNeedsItsEncoding) {
    test_support::TempDir dir("vorx-font");
    Bytes latin2(4 + 256 * 12, 0);
    latin2[0] = 0x36;
    latin2[1] = 0x04;
    latin2[3] = 12;
    std::copy(glyphs[1].rows.begin(), glyphs[1].rows.end(), latin2.begin() + 4 + 12 * 0xA1);  // Ą in ISO-8859-2
    test_support::write_bytes(dir / "l2.psf", latin2);
    const std::string out = (dir / "fnt.fnt").string();
    test_support::KitRun r = test_support::vorxkit({"font", (dir / "l2.psf").string(), out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("l2.psf: its glyphs carry no Unicode table: give --encoding"), std::string::npos) << r.err;
    r = test_support::vorxkit({"font", "--encoding", "ISO-8859-2", (dir / "l2.psf").string(), out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Bytes f = test_support::read_bytes(out);
    EXPECT_EQ(Bytes(f.begin() + 16 * 0xA4, f.begin() + 16 * 0xA4 + 12),
              Bytes(glyphs[1].rows.begin(), glyphs[1].rows.end()));
}

}  // namespace

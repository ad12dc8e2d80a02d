/*
 * Makes a complete starter magazine: a manifest, palette, font, labelled placeholder pictures,
 * contents, two articles, a short tune and a readme. new_magazine_files builds them all in memory,
 * the font first because the pictures' labels are drawn with it on a Canvas. write_new_magazine
 * puts them into a staging folder beside the target and renames it into place, so the target
 * appears with all its files or not at all. The colours table is shared by the palette text and
 * the 16-colour pictures, which keeps the two in step.
 */
#include "kit/magazine/new_magazine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/cp852.h"
#include "common/magazine_format.h"
#include "kit/drawn_glyphs.h"
#include "kit/formats/module_writer.h"
#include "kit/formats/pictures.h"
#include "kit/formats/png_image.h"
#include "kit/magazine/font.h"

namespace kit {

namespace fs = std::filesystem;
namespace f = vorx::format;

// Both files must be readable when a new magazine is made. They fill in, in this order, what the
// built-in drawn glyphs do not cover.
const char* const template_latin2_font = "/usr/share/consolefonts/lat2-12.psf.gz";
const char* const template_latin1_font = "/usr/share/consolefonts/lat1-12.psf.gz";

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The 16 colours, as palette.txt gives them (6-bit intensities) with what each is for.
struct Colour {
    uint8_t r, g, b;
    const char* use;
};
// The position in the table is the colour number that the drawing code uses, so rows cannot be
// reordered freely. The notes end up as comments in palette.txt.
const Colour colours[16] = {
    {0, 0, 20, "0: shown as colour 3 whatever is given here"},
    {48, 48, 55, "1: the text (always shown as 48 48 55)"},
    {8, 12, 30, "2: page background"},
    {0, 0, 20, "3: screen background (colour 0 shows it too)"},
    {12, 12, 24, "4: an empty page marker, marker row 1"},
    {20, 30, 56, "5: the selection bar, marker row 2"},
    {36, 40, 63, "6: marker row 3"},
    {56, 58, 63, "7: marker row 4"},
    {40, 8, 8, "8"},
    {8, 40, 8, "9"},
    {16, 24, 48, "10"},
    {48, 40, 8, "11"},
    {63, 32, 0, "12: the margins marked on the pictures"},
    {40, 8, 40, "13"},
    {8, 40, 40, "14"},
    {63, 63, 0, "15: the mouse pointer"},
};

}  // namespace

// Gives the table's own values, still 0..63 and without the changes shown_palette makes for the
// pictures.
Palette16 template_palette() {
    Palette16 p{};
    for (size_t i = 0; i < 16; ++i) p[i] = {colours[i].r, colours[i].g, colours[i].b};
    return p;
}

namespace {

std::string palette_text() {
    std::string s =
        "# The magazine's 16 colours, one a line: R G B, intensities 0..63 (or #RRGGBB).\n"
        "# '#' followed by anything but six hexadecimal digits, or ';', starts a comment.\n";
    for (const Colour& c : colours) {
        char line[96];
        // The space after '#' keeps a note from being read as #RRGGBB. A note of up to 80
        // characters fits; a longer one would be cut and lose its newline, running into the next
        // colour's line.
        std::snprintf(line, sizeof line, "%2u %2u %2u    # %s\n", c.r, c.g, c.b, c.use);
        s += line;
    }
    return s;
}

// A 16-colour picture being drawn, with the magazine's font for its labels.
struct Canvas {
    // Pixels are colour numbers, one byte each, row by row from the top. The font is held by
    // reference, so the entry must outlive the canvas.
    int width, height;
    std::vector<uint8_t> px;
    const Bytes& font;

    Canvas(int w, int h, uint8_t colour, const Bytes& fnt)
        : width(w), height(h), px(size_t(w) * size_t(h), colour), font(fnt) {}
    // Clips to the picture. fill, frame and write all draw through here, so a shape or label may
    // run over an edge without touching other memory or wrapping into the next row.
    void dot(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * size_t(width) + size_t(x)] = c;
    }
    void fill(int x, int y, int w, int h, uint8_t c) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) dot(x + i, y + j, c);
    }
    // The outline lies inside the w x h rectangle: its right column is x + w - 1 and its bottom
    // row y + h - 1.
    void frame(int x, int y, int w, int h, uint8_t c) {
        fill(x, y, w, 1, c), fill(x, y + h - 1, w, 1, c), fill(x, y, 1, h, c), fill(x + w - 1, y, 1, h, c);
    }
    // UTF-8 text in the font, top left at (x, y).
    void write(int x, int y, const std::string& utf8, uint8_t c) {
        // Bytes are looked up in 852 because new_magazine_files makes the font for that page. A
        // character 852 lacks becomes '?'. Only ink is drawn, so the colour beneath shows between
        // the strokes, and a line is never wrapped.
        for (char32_t ch : decode_utf8(utf8)) {
            const uint8_t b = unicode_to_cp852(ch).value_or('?');
            for (int r = 0; r < f::glyph_rows_drawn; ++r)
                for (int i = 0; i < 8; ++i)
                    if ((font[size_t(b) * f::glyph_bytes + size_t(r)] >> (7 - i)) & 1) dot(x + i, y + r, c);
            x += 8;
        }
    }
};

// The PNG gets the palette as shown_palette alters it, not the table itself, so that the picture
// looks as the magazine will. The pixels keep their colour numbers.
Bytes png16(const Canvas& c) {
    Palette16 file{};
    for (size_t i = 0; i < 16; ++i) file[i] = {colours[i].r, colours[i].g, colours[i].b};
    std::vector<Rgb> shown;
    for (const Rgb& rgb : shown_palette(file)) shown.push_back(to8(rgb));
    return encode_png_indexed(c.width, c.height, c.px, shown);
}

// Rows of the colours table, to be changed together with it.
constexpr uint8_t margin = 12, text_ink = 1, page_paper = 2, screen = 3;

Bytes logo(const Bytes& font) {
    Canvas c(f::logo_width, f::logo_height, screen, font);
    c.frame(0, 0, c.width, c.height, margin);
    c.write(8, 8, "LOGO  640 x 27: the strip over both pages, never scrolled (logo.png)", text_ink);
    return png16(c);
}

Bytes background(const Bytes& font) {
    Canvas c(f::background_width, f::background_height, page_paper, font);
    c.frame(0, 0, c.width, c.height, margin);
    // Marks in the side margins (text runs from pixel 8 to 311): the section picture's rows on
    // contents pages 0, 1, 3..6, the page's top 50; and each of the 17 text lines, from row 9.
    c.fill(3, 0, 2, f::section_height, margin), c.fill(c.width - 5, 0, 2, f::section_height, margin);
    for (int line = 0; line < int(f::text_page_lines); ++line) c.fill(1, 9 + 12 * line, 3, 1, margin);
    return png16(c);
}

Bytes panel(const Bytes& font) {
    Canvas c(f::panel_width, f::panel_height, screen, font);
    c.frame(0, 0, c.width, c.height, margin);
    // The two marker rows: panel rows 15..22 (pages) and 26..33 (position), from column 48,
    // 4 pixels a page; the reader paints them in colours 4..7.
    for (int row : {15, 26}) {
        // The frame goes one pixel outside the markers, so the fill that follows leaves it
        // standing. For row 15 it covers rows 14..23 and columns 47..224, the markers rows 15..22
        // and columns 48..223.
        c.frame(47, row - 1, 4 * 44 + 2, 10, margin);
        c.fill(48, row, 4 * 44, 8, 4);
    }
    c.write(240, 14, "page markers (rows 15..22, 26..33)", margin);
    c.write(48, 60, "PANEL  640 x 100: under the pages (panel.png)", text_ink);
    return png16(c);
}

Bytes sections(const Bytes& font) {
    // Indexed by picture number from 1; entry 0 is a filler. Pictures 4 and 5 belong to pages 5
    // and 4, in that crossed order, and page 2 has no picture.
    static const int page_of_picture[7] = {0, 0, 1, 3, 5, 4, 6};
    Canvas c(f::section_width, f::section_height * f::section_count, page_paper, font);
    for (int k = 1; k <= 6; ++k) {
        // The pictures are stacked in one tall image: number 3 takes rows 100 to 149.
        const int y = (k - 1) * f::section_height;
        c.fill(0, y, c.width, f::section_height, uint8_t(8 + k));
        c.frame(0, y, c.width, f::section_height, margin);
        c.write(10, y + 8, "SECTION PICTURE " + std::to_string(k) + "  320 x 50", 7);
        c.write(10, y + 26, "contents page " + std::to_string(page_of_picture[k]), 7);
    }
    return png16(c);
}

// A 256-colour title: a gradient of the whole palette and a label.
Bytes title(const Bytes& font, int which) {
    std::vector<Rgb> palette;
    // The gradient takes numbers 0 to 254 and leaves 255 free for the label. Title 1 runs from (0,
    // 0, 50) to (63, 20, 10) in 6-bit intensities, title 2 from black to (10, 50, 63).
    for (int i = 0; i < 255; ++i) {
        const double t = i / 254.0;
        Rgb c6 = which == 1 ? Rgb{uint8_t(63 * t), uint8_t(20 * t), uint8_t(40 * (1 - t) + 10)}
                            : Rgb{uint8_t(10 * t), uint8_t(50 * t), uint8_t(63 * t)};
        palette.push_back(to8(c6));
    }
    // White is given in 8 bits already, so it does not pass through to8 as the gradient does.
    palette.push_back({255, 255, 255});
    std::vector<uint8_t> px(size_t(f::title_width) * f::title_height);
    // The top left pixel gets 0 and the bottom right one 518 * 254 / 518 = 254, so the gradient
    // never reaches the label's number.
    for (int y = 0; y < f::title_height; ++y)
        for (int x = 0; x < f::title_width; ++x)
            px[size_t(y * f::title_width + x)] = uint8_t((x + y) * 254 / (319 + 199));
    // Used as a mask: its 0 and 1 are not colours, they tell where the label has ink. The loop
    // below turns each marked pixel into 255.
    Canvas label(f::title_width, f::title_height, 0, font);
    label.write(84, 80, which == 1 ? "TITLE 1 (title1.png)" : "TITLE 2 (title2.png)", 1);
    label.write(52, 100, "320 x 200, up to 256 colours", 1);
    for (size_t i = 0; i < px.size(); ++i)
        if (label.px[i]) px[i] = 255;
    return encode_png_indexed(f::title_width, f::title_height, px, palette);
}

Bytes music() {
    Module m;
    m.title = "new magazine";
    m.samples.push_back(looped_sample("sine", sine_cycle(32), 48));
    m.samples.push_back(looped_sample("square", square_cycle(32), 24));
    m.patterns.resize(1);
    const char* tune[8] = {"C-2", "E-2", "G-2", "C-3", "A-2", "F-2", "G-2", "D-2"};
    const char* bass[4] = {"C-1", "A-1", "F-1", "G-1"};
    // A melody note every 8 rows on the first channel, sample 1. The eight notes span the 64 rows
    // of a module pattern: row 56 plays tune[7]. The bass below does the same with four notes 16
    // rows apart, on the second channel with sample 2.
    for (int row = 0; row < pattern_rows; row += 8)
        m.patterns[0].rows[size_t(row)][0] = {note_period(note(tune[row / 8])), 1, 0, 0};
    for (int row = 0; row < pattern_rows; row += 16)
        m.patterns[0].rows[size_t(row)][1] = {note_period(note(bass[row / 16])), 2, 0, 0};
    // The song is the one pattern, number 0.
    m.order = {0};
    return build_module(m);
}

// The file names here must agree with those new_magazine_files gives its files, and "articles"
// with the folder write_new_magazine creates.
const char* const manifest =
    "# The magazine: what each part is made from. One 'key = value' a line, '#' starts a comment,\n"
    "# paths relative to this file. 'vorxkit build --help' describes every key.\n"
    "font        = fnt.fnt         # 'vorxkit font' makes it; 'vorxkit font --back' draws it\n"
    "palette     = palette.txt\n"
    "logo        = logo.png        # 640 x 27\n"
    "background  = page.png        # 320 x 219\n"
    "panel       = panel.png       # 640 x 100\n"
    "sections    = sections.png    # 320 x 300: six section pictures of 320 x 50\n"
    "title1      = title1.png      # 320 x 200, shown first\n"
    "title2      = title2.png      # 320 x 200, shown second\n"
    "contents    = contents.txt\n"
    "articles    = articles\n"
    "music       = simply.mod\n"
    "\n"
    "# vorx.cfg: the wavetable card at 44 kHz (sound_device = 0 for no music), colour scheme 0\n"
    "sound_device  = 7\n"
    "rate_value    = 44000\n"
    "colour_scheme = 0\n";

const char* const contents =
    "; The contents: one record a line, 17 lines a contents page, two pages side by side.\n"
    ";   = Heading                a section heading\n"
    ";   Title | entry.txt        an article (title up to 38 characters, entry name up to 12)\n"
    ";   (an empty line)          a blank line\n"
    ";   \\f                       a page break: the rest of the page stays blank, and the\n"
    ";                            next line starts the next contents page (0 to 6)\n"
    "; Pages 0, 1, 3, 4, 5 and 6 show a section picture over their lines 0 to 2: leave those\n"
    "; blank. The selection bar starts on line 6 of page 0: put an article there.\n"
    "; page 0\n"
    "\n\n\n"
    "= Start here\n"
    "\n\n"
    "Welcome to the new magazine | first.txt\n"
    "How this issue is made | second.txt\n"
    "\\f\n"
    "; page 1\n"
    "\n\n\n"
    "= Page 1: your sections here\n"
    "\\f\n"
    "; page 2: no section picture\n"
    "= Page 2: your sections here\n"
    "\\f\n"
    "; page 3\n"
    "\n\n\n"
    "= Page 3: your sections here\n"
    "\\f\n"
    "; page 4\n"
    "\n\n\n"
    "= Page 4: your sections here\n"
    "\\f\n"
    "; page 5\n"
    "\n\n\n"
    "= Page 5: your sections here\n"
    "\\f\n"
    "; page 6\n"
    "\n\n\n"
    "= Page 6: your sections here\n";

// The Polish sample holds all nine small Polish letters, so the first page also shows whether the
// font has them.
const char* const first_article =
    "Welcome to the new magazine.\n"
    "\n"
    "Every line of an article's text is a paragraph; the kit wraps it into lines of 38 characters, "
    "17 lines a page. An empty line stays empty.\n"
    "\n"
    "Polish letters are written as they are: zażółć gęślą jaźń.\n"
    "\\f\n"
    "A line holding only \\f starts a new page, as this one is.\n";

const char* const second_article =
    "How this issue is made\n"
    "\n"
    "magazine.txt names every part. vorxkit build makes vorx.AVD, vorx.cfg and simply.mod from "
    "them, and checks the result before anything is written.\n"
    "\n"
    "Replace the pictures one by one: each shows its size, and its margins in colour 12.\n";

// The commands as they are run: from a checkout of the reader's sources, where make put the
// programs into build/, and once they are installed.
std::string readme(const std::string& folder) {
    // Lists the same commands for either place: bin is "build/" for a checkout and empty once the
    // programs are installed.
    auto commands = [&](const std::string& bin) {
        const std::pair<std::string, const char*> lines[] = {
            {bin + "vorxkit build " + folder + " -o issue", "the magazine: issue/vorx.AVD, vorx.cfg"},
            {bin + "vorxkit preview " + folder + " -o pages", "every page as a PNG, and pages/index.html"},
            {bin + "vorxkit check issue", "what a reader would trip over"},
            {bin + "vorx issue", "read it"},
        };
        // The longest command sets the column: it gets three spaces before its description and
        // shorter ones get more. Since width is the largest size, the subtraction below cannot go
        // under zero.
        size_t width = 0;
        for (const auto& [command, what] : lines) width = std::max(width, command.size());
        std::string s;
        for (const auto& [command, what] : lines)
            s += "    " + command + std::string(width + 3 - command.size(), ' ') + what + "\n";
        return s;
    };
    return "A new magazine\n"
           "==============\n"
           "\n"
           "Build it, look at every page, and read it. In a checkout of vorx, from its top folder\n"
           "(where 'make' puts the programs into build/):\n"
           "\n" +
           commands("build/") +
           "\n"
           "Once vorx is installed ('make install', or its package), from anywhere:\n"
           "\n" +
           commands("") +
           "\n"
           "What to change first:\n"
           "\n"
           "1. contents.txt and articles/: the titles and texts (UTF-8). Keep an article on line 6\n"
           "   of page 0, where the selection bar starts. In the contents, a line holding only \\f\n"
           "   ends a contents page: the next line starts the next one (seven pages, 0 to 6).\n"
           "   In an article, \\f starts a new page. Typographic quotes, dashes and the ellipsis\n"
           "   are written as \" ' - ...; any other character code page 852 lacks is named with\n"
           "   its file, line and column.\n"
           "2. logo.png, page.png, panel.png, sections.png: draw over them at the same size, in the\n"
           "   16 colours of palette.txt (other colours are mapped to the nearest and reported).\n"
           "   The orange lines (colour 12) mark the areas the reader uses: the section picture's\n"
           "   place on a page, the page marker rows on the panel.\n"
           "3. title1.png and title2.png: any 320 x 200 picture of up to 256 colours.\n"
           "4. palette.txt: the 16 colours (colour 1 is always the text colour 48 48 55).\n"
           "5. fnt.fnt: 'vorxkit font --back fnt.fnt font.png', draw, then\n"
           "   'vorxkit font font.png fnt.fnt'; or make it from another 8 x 12 console font.\n"
           "6. simply.mod: any module libxmp plays (MOD, XM, S3M, IT and many more), or no music:\n"
           "   remove the music line and set sound_device = 0 in magazine.txt.\n";
}

}  // namespace

// Writes nothing, but reads the two console fonts from disk and throws KitError when one cannot be
// read. The folder name is used for the commands in the readme alone.
std::vector<SourceFile> new_magazine_files(const std::string& folder) {
    std::vector<std::pair<std::string, BitmapFont>> sources;
    // First in the list, so a built-in glyph wins over a console font's glyph for the same
    // character. The - 1 keeps the array's last element out of the font data.
    sources.emplace_back(
        drawn_glyphs_name,
        read_bitmap_font(Bytes(std::begin(drawn_glyphs_bdf), std::end(drawn_glyphs_bdf) - 1), drawn_glyphs_name));
    for (const char* file : {template_latin2_font, template_latin1_font}) {
        Bytes bytes;
        try {
            bytes = read_file(file, max_font_file_bytes);
        } catch (const KitError& e) {
            // The plain read error names the file; the added words tell the user which package
            // brings it.
            throw KitError(std::string(e.what()) +
                           " (the font is made from console-data's console fonts: install "
                           "console-data)");
        }
        BitmapFont font = read_bitmap_font(bytes, file);
        // make_magazine_font refuses a font without characters. The Latin-2 font has no Unicode
        // table, so its glyphs get their characters from their ISO-8859-2 order.
        if (!font.has_unicode) assign_unicode(font, "ISO-8859-2");
        sources.emplace_back(file, std::move(font));
    }
    const Bytes font = make_magazine_font(sources).entry;
    // Names are relative to the new folder. "articles" is the one subfolder write_new_magazine
    // creates, so a file in another subfolder needs its folder made there too.
    return {
        {"magazine.txt", text(manifest)},
        {"palette.txt", text(palette_text())},
        {"fnt.fnt", font},
        {"logo.png", logo(font)},
        {"page.png", background(font)},
        {"panel.png", panel(font)},
        {"sections.png", sections(font)},
        {"title1.png", title(font, 1)},
        {"title2.png", title(font, 2)},
        {"contents.txt", text(contents)},
        {"articles/first.txt", text(first_article)},
        {"articles/second.txt", text(second_article)},
        {"simply.mod", music()},
        {"README.txt", text(readme(folder))},
    };
}

// Accepts a path that does not exist yet or an empty folder, which is replaced. Anything else is
// refused before a file is written, and a failure later on removes the staging folder.
void write_new_magazine(const fs::path& folder) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a symbolic link is refused, even one that leads
    // to an empty folder or to nothing. When is_empty cannot read the folder it returns false, and
    // the folder is refused as well.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        if (!fs::is_directory(fs::symlink_status(folder, ec)) || !fs::is_empty(folder, ec))
            throw KitError(folder.string() + ": exists and is not an empty folder");
    }
    // Made before the staging folder, so a missing console font leaves nothing on disk.
    const std::vector<SourceFile> files = new_magazine_files(folder.string());
    // Staging sits beside the target because a rename works within one file system. For issues/may
    // the pattern is issues/.may.new-XXXXXX; a bare name has no parent and uses the current
    // folder.
    fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    std::string pattern = (parent / ('.' + folder.filename().string() + ".new-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw KitError(folder.string() + ": cannot write in " + parent.string());
    const fs::path staging = name.data();
    try {
        fs::create_directory(staging / "articles");
        for (const SourceFile& s : files) write_file_atomic(staging / s.name, s.bytes);
        // mkdtemp makes a folder that its owner alone can enter; this opens it for reading by
        // others, as an ordinary folder would be.
        fs::permissions(staging, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        // remove does not delete a folder with something in it: if files have appeared there since
        // the check it throws, and they stay.
        if (fs::exists(folder, ec)) fs::remove(folder);
        fs::rename(staging, folder);
    } catch (const std::exception& e) {
        // Passing ec keeps a failed cleanup from throwing in place of the error that is reported
        // next.
        fs::remove_all(staging, ec);
        throw KitError(folder.string() + ": cannot make it: " + e.what());
    }
}

}  // namespace kit

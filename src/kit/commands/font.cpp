// vorxkit font: the magazine's font from console fonts, X11 bitmap fonts or a PNG sheet, and
// back to a sheet.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/magazine_format.h"
#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/magazine/font.h"
#include "kit/magazine/font_code_page.h"

namespace kit {

namespace {

const char* const font_help =
    "usage: vorxkit font [--encoding NAME] [--code-page 852|mazovia] SOURCE... FNT\n"
    "       vorxkit font --code-page 852|mazovia [--from 852|mazovia] FNT [OUT.fnt]\n"
    "       vorxkit font --back FNT SHEET.png\n"
    "\n"
    "Makes the magazine's font entry fnt.fnt (256 glyphs of 8 x 12 pixels in code page 852, or\n"
    "in Mazovia with --code-page mazovia, for a magazine whose texts are in Mazovia)\n"
    "from bitmap fonts of 8 x 12 pixels:\n"
    "\n"
    "  a console font (PSF version 1 or 2, as console-data installs them under\n"
    "  /usr/share/consolefonts, .psf or .psf.gz), mapped through its Unicode table;\n"
    "  an X11 bitmap font (BDF, or PCF as xfonts packages install them, .pcf.gz), mapped\n"
    "  through its character set;\n"
    "  a PNG sheet of 16 x 16 cells of 8 x 12 pixels in the code page's order (128 x 192, or\n"
    "  145 x 209 with a 1-pixel grid around the cells, as --back writes it); dark pixels are ink.\n"
    "\n"
    "Each character of the code page takes its glyph from the first SOURCE that has it; a\n"
    "character no SOURCE has is named on standard error and left empty, and a last line says\n"
    "when Polish letters are among them, naming a console font that has them. Glyph 0 and the\n"
    "control codes stay empty. A font of another cell size is refused with its size.\n"
    "\n"
    "  --encoding NAME  the character set (an iconv name, such as ISO-8859-2) that the glyphs\n"
    "                   of sources without a Unicode table stand in; a BDF or PCF font in a\n"
    "                   character set other than Unicode is converted from the one it names\n"
    "  --code-page 852|mazovia\n"
    "                   the code page of the font's byte order (default 852)\n"
    "  --from 852|mazovia\n"
    "                   with a font entry (fnt.fnt, 4096 bytes) alone: the code page it is drawn\n"
    "                   in (default 852); its glyphs are moved to --code-page's places, each to\n"
    "                   the byte of its character, into OUT.fnt (default: FNT itself). The\n"
    "                   characters of the new code page the font never drew are named, and so\n"
    "                   are drawn glyphs the new code page has no place for\n"
    "  --back           turn a font entry into a sheet with a light grid, to draw on and convert\n"
    "                   again (rows 12 to 15 of each glyph, never drawn, are left out)\n";

// A font entry as the reader reads it: 4096 bytes that begin like none of the fonts read.
bool is_font_entry(const Bytes& b) {
    // The size test comes first because the comparisons below read from the start of b without a
    // length check of their own; past this line there are enough bytes for each of them.
    if (b.size() != vorx::format::font_bytes) return false;
    const auto begins = [&](std::string_view magic) { return std::equal(magic.begin(), magic.end(), b.begin()); };
    // One of the strings is written in two parts because a hex escape takes in every hex digit
    // that follows: joined up, the f and c after \x01 would be read as part of the number.
    return !begins("\x36\x04") && !begins("\x72\xb5\x4a\x86") && !begins("\x89PNG") && !begins("STARTFONT") &&
           !begins(
               "\x01"
               "fcp") &&
           !begins("\x1f\x8b");
}

// vorxkit font --code-page CP [--from CP] FNT [OUT]: the glyphs moved to the other code page.
int move_glyphs(ParsedArgs& p, CodePage to) {
    // The page in "to" is already 852 when the option is missing, so it cannot show whether it was
    // asked for. The option itself is looked up, so that a bare font entry is never moved by a
    // default.
    if (!p.values.count("--code-page")) throw UsageError("moving a font entry's glyphs needs --code-page");
    if (p.values.count("--encoding")) throw UsageError("--encoding is for fonts to convert, not a font entry");
    // With "--code-page mazovia fnt.fnt" alone the move is therefore from 852 to Mazovia.
    CodePage from = CodePage::cp852;
    if (p.values.count("--from")) {
        const auto named = parse_code_page(p.values["--from"]);
        if (!named) throw UsageError("--from is 852 or mazovia, not " + quoted_text(p.values["--from"]));
        from = *named;
    }
    const std::string& source = p.positional[0];
    // With one file name the entry is replaced in place. That works because the source is read
    // whole by read_file before write_output is called.
    const std::string target = p.positional.size() == 2 ? p.positional[1] : source;
    // Also catches "--code-page 852" without --from, where both sides come out as 852; the message
    // points to --from, since the font may really be drawn in the other page.
    if (from == to)
        throw KitError(vorx::shown_text(source) + ": already in " + code_page_title(to) +
                       " (--from gives the code page it is drawn in)");
    const FontMove move = move_font_glyphs(read_file(source, max_font_file_bytes), from, to);
    // Characters never drawn and glyphs left behind are warnings only: the entry is written all
    // the same and the command ends as done.
    if (!move.not_drawn.empty())
        std::fprintf(stderr, "vorxkit font: warning: no glyph for %zu characters of %s: %s\n", move.not_drawn.size(),
                     code_page_title(to).c_str(), vorx::shown_lines(character_list(move.not_drawn)).c_str());
    if (!move.left_behind.empty())
        std::fprintf(stderr, "vorxkit font: warning: %zu drawn glyphs have no place in %s: %s\n",
                     move.left_behind.size(), code_page_title(to).c_str(),
                     vorx::shown_lines(character_list(move.left_behind)).c_str());
    write_output(target, move.entry);
    // With "-" the entry itself goes to standard output, and this line would end up among its
    // bytes.
    if (target != "-")
        std::printf("%s: the glyphs moved from %s to %s, %zu of them to new places\n", vorx::shown_text(target).c_str(),
                    code_page_title(from).c_str(), code_page_title(to).c_str(), move.moved);
    return vorxkit_exit::done;
}

}  // namespace

// Does one of three jobs, tried in this order: moving the glyphs of a finished font entry, turning
// an entry into a sheet with --back, or building an entry from source fonts. Which one it is
// depends on the options, the number of files and, for the first, on the content of the first
// file. Each job checks the options it cannot use.
int font_command(const Args& args) {
    if (wants_help(args, font_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {"--encoding", "--code-page", "--from"}, {"--back"});
    const CodePage page = code_page_option(p);
    // The number of files alone cannot tell "FNT OUT.fnt" from "SOURCE FNT", so the first file is
    // read and judged by is_font_entry. If it is not an entry, the bytes are dropped here and the
    // file is read again by the job it turns out to belong to. Three or more files are never a
    // move.
    if (!p.flags.count("--back") && !p.positional.empty() && p.positional.size() <= 2 &&
        is_font_entry(read_file(p.positional[0], max_font_file_bytes)))
        return move_glyphs(p, page);
    // Reached only when no glyphs are being moved, so it refuses --from for both other jobs,
    // --back included.
    if (p.values.count("--from")) throw UsageError("--from is for a font entry whose glyphs are moved");
    if (p.flags.count("--back")) {
        if (p.positional.size() != 2 || p.values.count("--encoding"))
            throw UsageError("--back takes a FNT and a SHEET.png");
        Image sheet;
        try {
            // The read is inside the try as well, so an error in reading and one in converting
            // both get the file's name in front.
            sheet = font_to_sheet(read_file(p.positional[0]));
        } catch (const KitError& e) {
            throw KitError(p.positional[0] + ": " + e.what());
        }
        write_output(p.positional[1], encode_png_indexed(sheet.width, sheet.height, sheet.indices, sheet.palette));
        return vorxkit_exit::done;
    }
    // A single file that was not taken for a font entry ends here, since there is no target for
    // it.
    if (p.positional.size() < 2) throw UsageError("needs a SOURCE and a FNT");
    std::vector<std::pair<std::string, BitmapFont>> sources;
    // Stops one short of the end, as the last argument is the FNT to write and not a source. With
    // "a.psf b.bdf fnt.fnt" the loop runs for i = 0 and 1. The order of the sources is kept,
    // because the first one that has a character gives its glyph.
    for (size_t i = 0; i + 1 < p.positional.size(); ++i) {
        const std::string& name = p.positional[i];
        BitmapFont font = read_font_source(read_file(name, max_font_file_bytes), name, page);
        // A font that already has a Unicode mapping keeps it, so --encoding has no effect on it.
        // For the others, a missing --encoding is passed on as an empty string and assign_unicode
        // has to manage without a name.
        if (!font.has_unicode) {
            try {
                assign_unicode(font, p.values.count("--encoding") ? p.values["--encoding"] : "");
            } catch (const KitError& e) {
                throw KitError(name + ": " + e.what());
            }
        }
        // Moves the font into the list, so "font" must not be used after this line; the name goes
        // with it.
        sources.emplace_back(name, std::move(font));
    }
    MagazineFont result = make_magazine_font(sources, page);
    // Missing characters do not stop the command. They are named on standard error, one a line,
    // and the entry is still written.
    for (const std::string& m : result.missing)
        std::fprintf(stderr, "vorxkit font: warning: no glyph for %s\n", vorx::shown_lines(m).c_str());
    if (!result.missing_polish.empty())
        std::fprintf(stderr, "vorxkit font: warning: %s\n", result.polish_warning().c_str());
    const std::string& target = p.positional.back();
    write_output(target, result.entry);
    // Kept off standard output when the entry itself was sent there.
    if (target != "-")
        std::printf("%s: 256 glyphs in %s, %zu characters without a glyph\n", vorx::shown_text(target).c_str(),
                    code_page_title(page).c_str(), result.missing.size());
    return vorxkit_exit::done;
}

}  // namespace kit

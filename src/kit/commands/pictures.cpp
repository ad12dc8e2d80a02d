// vorxkit pictures: PNG pictures to the magazine's picture entries and back.
#include <cstdio>
#include <filesystem>

#include "common/ascii_text.h"
#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/formats/pictures.h"

namespace kit {

namespace {

const char* const pictures_help =
    "usage: vorxkit pictures [--palette FILE] [--kind KIND] SOURCE... TARGET\n"
    "\n"
    "Converts between PNG pictures and the magazine's picture entries. The names say which way\n"
    "and which picture: a TARGET ending in .png makes a PNG of the entry SOURCE; otherwise the\n"
    "PNG SOURCE becomes the entry TARGET.\n"
    "\n"
    "  logo.raw     the logo, 640 x 27, 16 colours\n"
    "  szp.raw      the page background, 320 x 219, 16 colours (stored folded, with its tail)\n"
    "  dol.raw      the bottom panel, 640 x 100, 16 colours (page markers: panel rows 15..22\n"
    "               and 26..33 from pixel column 48, colours 4..7)\n"
    "  dzial.raw    the six section pictures, 320 x 50 each: one PNG of 320 x 300 or six PNGs\n"
    "  NAME.adp     a packed title picture, 320 x 200, 256 colours with its own palette\n"
    "               (mag.adp first, vorx.adp second)\n"
    "  ega.pal      the 16-colour palette, from a palette PNG (its first 16 colours), a PNG of\n"
    "               16 swatches side by side, or a text list of 16 colours, one a line, as\n"
    "               R G B (0..63) or #RRGGBB; to PNG as 16 swatches\n"
    "\n"
    "  --palette FILE  the magazine's palette (ega.pal or a palette source as above), needed for\n"
    "                  the 16-colour pictures\n"
    "  --kind KIND     logo, background, panel, sections, title or palette, when the entry's\n"
    "                  name does not say\n"
    "\n"
    "16-colour pictures are matched against the colours the reader shows: entry 1 is always\n"
    "(48,48,55), the text colour, and entry 0 a copy of entry 3. A palette PNG keeps its indices\n"
    "where they show the same colour. Colours not in the palette are mapped to the nearest and\n"
    "reported; making ega.pal warns when entries 1 or 0 will not be shown as given. Text is\n"
    "colour 1, the selection bar 5, page markers 4..7, the mouse pointer 15.\n";

// Compares the extension in lower case, so LOGO.PNG counts as well. A name that is only ".png" has
// no extension for std::filesystem and does not count.
bool ends_with_png(const std::string& name) {
    return vorx::ascii_lower(std::filesystem::path(name).extension().string()) == ".png";
}

}  // namespace

// Settles the direction from the target's name first, then the kind of picture, then the number of
// sources. After that come three ways out: the palette, which needs no other palette and so is
// dealt with before --palette is asked for; an entry to a PNG; and PNGs to an entry. In each the
// output is written last, after the conversion has succeeded.
int pictures_command(const Args& args) {
    if (wants_help(args, pictures_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {"--palette", "--kind"}, {});
    if (p.positional.size() < 2) throw UsageError("needs a SOURCE and a TARGET");
    // The last name is the target and the rest are sources. The check above leaves at least one,
    // so sources[0] exists from here on.
    std::vector<std::string> sources(p.positional.begin(), p.positional.end() - 1);
    const std::string target = p.positional.back();
    const bool to_png = ends_with_png(target);
    // The entry's name is whichever end is not the PNG: for "logo.raw out.png" it is the source,
    // for "my.png logo.raw" the target. The kind is read from that name unless --kind gives it.
    const std::string& entry_name = to_png ? sources[0] : target;
    PictureKind kind = p.values.count("--kind") ? parse_kind(p.values["--kind"]) : kind_for_name(entry_name);
    if (to_png && sources.size() != 1) throw UsageError("one entry to one PNG");
    if (!to_png && sources.size() != 1 && kind != PictureKind::sections)
        throw UsageError("one PNG for this picture (six only for the section pictures)");

    // Reads the palette only when called, so titles, which carry their own colours, and the
    // palette kind work without --palette, while a 16-colour picture without it ends as a usage
    // error.
    auto palette = [&]() {
        if (!p.values.count("--palette"))
            throw UsageError("16-colour pictures need --palette (the magazine's ega.pal)");
        return read_palette_source(p.values["--palette"]);
    };

    if (kind == PictureKind::palette) {
        if (to_png) {
            // This way takes only the stored form of the palette; the other way goes through
            // read_palette_source, which also takes lists and PNGs.
            Palette16 pal = parse_palette_entry(read_file(sources[0]));
            Image im = palette_to_picture(pal);
            write_output(target, encode_png_indexed(im.width, im.height, im.indices, im.palette));
        } else {
            Palette16 pal = read_palette_source(sources[0]);
            // Warnings do not stop the conversion: they go to standard error and the entry is
            // still written.
            for (const std::string& w : palette_warnings(pal))
                std::fprintf(stderr, "vorxkit pictures: warning: %s\n",
                             vorx::shown_lines(sources[0] + ": " + w).c_str());
            write_output(target, palette_entry(pal));
        }
        return vorxkit_exit::done;
    }
    if (to_png) {
        Bytes entry = read_file(sources[0]);
        // Stays zeroed for a title, whose branch below never passes it on. For the other kinds it
        // is loaded before the try, so that a missing or bad palette is not reported under the
        // entry's name.
        Palette16 pal{};
        if (kind != PictureKind::title) pal = palette();
        Image im;
        // A refused entry is thrown again with its file's name in front, so that the message says
        // which file is meant.
        try {
            im = kind == PictureKind::title ? entry_to_title(entry) : entry_to_picture(kind, entry, pal);
        } catch (const KitError& e) {
            throw KitError(sources[0] + ": " + e.what());
        }
        write_output(target, encode_png_indexed(im.width, im.height, im.indices, im.palette));
        return vorxkit_exit::done;
    }
    // Filled in during the conversion with what happened to the colours, and turned into a message
    // once the entry has been made.
    ColourReport report;
    Bytes entry;
    if (kind == PictureKind::title) {
        try {
            entry = title_to_entry(decode_picture_png(read_file(sources[0]), sources[0], kind), report);
        } catch (const KitError& e) {
            throw KitError(sources[0] + ": " + e.what());
        }
    } else {
        Palette16 pal = palette();
        // Names the palette for the report's message. The option is sure to be there, as palette()
        // has thrown otherwise.
        report.palette = "the palette " + p.values["--palette"];
        std::vector<Image> images;
        try {
            for (const std::string& s : sources) images.push_back(decode_picture_png(read_file(s), s, kind));
            // Six separate section pictures are joined into one entry by sections_to_entry; a
            // single 320 x 300 PNG of them all is converted as any other 16-colour picture is.
            entry = kind == PictureKind::sections && images.size() == 6
                        ? sections_to_entry(images, pal, report)
                        : picture_to_entry(kind, images[0], pal, report);
        } catch (const KitError& e) {
            throw KitError(sources[0] + ": " + e.what());
        }
    }
    std::string s = report.summary(sources.size() == 1 ? sources[0] : "the section pictures");
    // An empty summary means there is nothing to tell. The message is a note, not a failure, and
    // the entry is written after it.
    if (!s.empty()) std::fprintf(stderr, "vorxkit pictures: %s\n", vorx::shown_lines(s).c_str());
    write_output(target, entry);
    return vorxkit_exit::done;
}

}  // namespace kit

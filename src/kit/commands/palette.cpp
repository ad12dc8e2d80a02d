// vorxkit palette: a magazine palette proposed for a picture, keeping the entries the reading
// screen reserves.
#include <cstdio>

#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/formats/colour_reduction.h"
#include "kit/magazine/new_magazine.h"

namespace kit {

namespace {

const char* const palette_help =
    "usage: vorxkit palette [--keep PALETTE] PICTURE.png [PALETTE.txt]\n"
    "\n"
    "Proposes the magazine's 16 colours for pictures like PICTURE.png (any PNG, of any size and\n"
    "number of colours), chosen by libimagequant, and writes them as palette.txt's list (R G B,\n"
    "0..63, one a line) to PALETTE.txt, or to standard output without it or for \"-\".\n"
    "\n"
    "The entries the reading screen gives a meaning of its own are kept as PALETTE holds them\n"
    "(default: the palette of 'vorxkit new'): 0 and 3 (the screen behind the pages; 0 is shown as\n"
    "3), 1 (the text, always shown as 48 48 55), 4 to 7 (the page markers; 5 the selection bar)\n"
    "and 15 (the mouse pointer). The other eight, 2 and 8 to 14, are chosen for the picture,\n"
    "darkest first, and the picture may use the kept colours too. Build the pictures with\n"
    "dither = yes in the manifest to mix the colours for those the palette lacks.\n"
    "\n"
    "  --keep PALETTE  the palette whose reserved entries are kept: a list, a PNG or ega.pal\n";

// Gives the note that ends each row of the written list. The entries marked "(kept)" are 0, 1, 3,
// 4 to 7 and 15, eight in all, so the default takes in 2 and 8 to 14, the eight left for the
// picture. The same split is spelled out in the help and counted in the closing message of
// palette_command, so a change to one belongs in all three.
const char* entry_use(size_t e) {
    switch (e) {
    case 0:
        return "shown as colour 3 (kept)";
    case 1:
        return "the text, always shown as 48 48 55 (kept)";
    case 3:
        return "the screen behind the pages (kept)";
    case 4:
        return "an empty page marker, marker row 1 (kept)";
    case 5:
        return "the selection bar, marker row 2 (kept)";
    case 6:
        return "marker row 3 (kept)";
    case 7:
        return "marker row 4 (kept)";
    case 15:
        return "the mouse pointer (kept)";
    default:
        return "for the pictures";
    }
}

}  // namespace

int palette_command(const Args& args) {
    if (wants_help(args, palette_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {"--keep"}, {});
    if (p.positional.empty() || p.positional.size() > 2) throw UsageError("needs a PICTURE.png");
    const Palette16 keep = p.values.count("--keep") ? read_palette_source(p.values["--keep"]) : template_palette();
    const Image picture = read_png(p.positional[0]);
    const Palette16 proposed = propose_palette(picture, keep);
    std::string text = "# The magazine's 16 colours proposed for " + vorx::shown_text(p.positional[0]) +
                       " by vorxkit palette: R G B, intensities 0..63.\n";
    // The row's place in the list is its colour number, so all 16 are written in order, the kept
    // ones too.
    for (size_t e = 0; e < 16; ++e) {
        // With values of 0 to 63 the longest rows, 1 and 4, take 59 characters with their newline.
        // A longer note in entry_use must still fit: snprintf would cut the row, newline included,
        // and the next row would run on in its comment.
        char line[96];
        std::snprintf(line, sizeof line, "%2u %2u %2u    # %zu: %s\n", proposed[e][0], proposed[e][1], proposed[e][2],
                      e, entry_use(e));
        text += line;
    }
    const std::string target = p.positional.size() == 2 ? p.positional[1] : "-";
    write_output(target, Bytes(text.begin(), text.end()));
    // The closing message goes to standard output, so it is left out when the palette itself went
    // there; otherwise it would end up as a line of the list.
    if (target != "-")
        std::printf("%s: 16 colours, 8 of them chosen for %s\n", vorx::shown_text(target).c_str(),
                    vorx::shown_text(p.positional[0]).c_str());
    return vorxkit_exit::done;
}

}  // namespace kit

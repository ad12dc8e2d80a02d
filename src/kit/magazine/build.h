// A whole magazine (vorx.AVD, vorx.cfg, simply.mod) from a source folder described by a
// manifest, magazine.txt: one "key = value" a line, '#' starts a comment, paths relative to the
// manifest's folder.
//
//   font        = fnt.fnt        the font entry as it stands (256 glyphs of 16 bytes), or an
//                                8 x 12 font to convert (PSF, BDF, PCF, PNG sheet; see magazine_font.h)
//   palette     = palette.txt    16 colours: a list ("R G B" 0..63 or #RRGGBB), a PNG, or ega.pal
//   logo        = logo.png       640 x 27
//   background  = page.png       320 x 219
//   panel       = panel.png      640 x 100
//   sections    = sections.png   320 x 300, or six files of 320 x 50 separated by spaces
//   title1      = first.png      320 x 200, 256 colours: the entry "mag.adp"
//   title2      = second.png     320 x 200, 256 colours: the entry "vorx.adp"
//   contents    = contents.txt   the plain contents file (see contents_table.h)
//   articles    = articles       the folder of the articles' UTF-8 texts, one file per entry
//                                name of the contents (letter case aside)
//   music       = song.mod       optional: copied as simply.mod
//   sound_device, rate_value, dma, irq, port, colour_scheme
//                                vorx.cfg's fields (default: no music, scheme 0)
//
// A picture given as a file that is not a PNG is taken as the entry it stands for, as it stands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/formats/kit_files.h"

namespace kit {

struct MagazineFiles {
    Bytes archive;
    Bytes config;
    Bytes module;  // empty without music
};

// The manifest: a folder holding magazine.txt, or the manifest file itself. KitError naming the
// manifest line, the source file or the entry that cannot be made. Warnings (colours mapped to
// the nearest, palette entries the reader replaces) are added to `warnings`.
MagazineFiles build_magazine(const std::filesystem::path& manifest, std::vector<std::string>& warnings);

// Writes the magazine into folder (made if need be): each file written whole, after the
// magazine has passed check_magazine; KitError with the problems otherwise, and nothing in the
// folder changed.
void write_magazine(const MagazineFiles& files, const std::filesystem::path& folder);

}  // namespace kit

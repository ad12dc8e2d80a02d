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
//   code_page   = 852            the texts' code page: 852 or mazovia
//   font_code_page = 852         the code page a 4096-byte font entry is drawn in (852 or
//                                mazovia); when it is not code_page, its glyphs are moved
//   typography  = polish         a one-letter word never ends a line; plain: lines as written
//   hyphenate   = no             yes: words divided by the Polish patterns (hyphen-pl)
//   dither      = no             yes: pictures of colours the palette lacks are dithered
//
// A picture given as a file that is not a PNG is taken as the entry it stands for, as it stands.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "kit/formats/folder_lock.h"
#include "kit/formats/kit_files.h"
#include "kit/magazine/check.h"

namespace kit {

struct MagazineFiles {
    Bytes archive;
    Bytes config;
    Bytes module;  // empty without music
    // What the build took the articles from, by upper-cased entry name, and the code page of
    // the texts: for tools that show the result beside its sources.
    std::map<std::string, std::filesystem::path> article_sources;
    CodePage code_page = CodePage::cp852;
    // The manifest's folder, which no build writes into, nor into a folder inside it or holding
    // it (empty: none to keep apart).
    std::filesystem::path source_folder;
    // What the build did that is no fault: the typesetting line, a font moved to the texts'
    // code page.
    std::vector<std::string> notes;
};

// The manifest: a folder holding magazine.txt, or the manifest file itself. KitError naming the
// manifest line, the source file or the entry that cannot be made. Warnings (colours mapped to
// the nearest, palette entries the reader replaces) are added to `warnings`.
MagazineFiles build_magazine(const std::filesystem::path& manifest, std::vector<std::string>& warnings);

// Writes the magazine into folder (made if need be), after it has passed check_magazine
// (KitError with the problems otherwise, and the folder not touched), and when the folder is
// neither the source folder, nor inside it, nor holding it. The build holds an flock on the
// folder itself from before its staging folder (`.vorxkit-build-XXXXXX`, in the folder) is made
// until every file is in place, so builds into one folder take turns; `waiting` is called when
// it has waited a second for another's. The new files are written and flushed in the staging
// folder beside the files they replace (kept by hard links), then moved in between two writes of
// the build's record (build_record.h): a build stopped in the middle is told by the record and
// put back by the next one. The build removes only what an earlier build wrote: a simply.mod
// that this build does not make is removed when the record lists it as it stands, else kept
// (with a warning). The folder is synced after. No other file is touched, except what builds
// stopped before their end left (no running build locks it), which is removed. On any failure
// the folder's files are left as they were (a file moved in is moved out again). The warnings.
std::vector<std::string> write_magazine(const MagazineFiles& files, const std::filesystem::path& folder,
                                        const std::function<void()>& waiting = {});

// The staging folders' names: staging_prefix and six characters.
inline constexpr char staging_prefix[] = ".vorxkit-build-";
bool is_staging_name(const std::string& name);

// Warnings naming what stands in a magazine folder beside vorx.AVD, vorx.cfg and simply.mod (in
// any letter case): staging folders and temporary files of a build or of the reader's setup,
// said to be a running one's or left by one that was stopped; anything else, which the reader
// never reads. In the order of the names.
std::vector<Problem> foreign_files(const std::filesystem::path& folder);

}  // namespace kit

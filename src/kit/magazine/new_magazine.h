// A new magazine's source folder: every part of a magazine in a form that builds as it stands,
// each picture at its size in the palette's colours with its margins marked, to be replaced one
// by one (the folder's README.txt says what to change first).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/formats/kit_files.h"
#include "kit/formats/pictures.h"

namespace kit {

struct SourceFile {
    std::string name;  // relative path, "articles/first.txt"
    Bytes bytes;
};

// The console fonts the new magazine's font is made from, after the glyphs drawn for the project
// (the accented capitals at full height, the black square; sample/fonts/extra-glyphs.bdf, built
// in): a Latin-2 font of 8 x 12 in ISO-8859-2 order and, for the box drawing, shades and the
// other characters Latin-2 lacks, a Latin-1 font of 8 x 12 with its Unicode table
// (console-data's lat2-12 and lat1-12), as the sample's font is made.
extern const char* const template_latin2_font;
extern const char* const template_latin1_font;

// The template's palette, as its palette.txt gives it.
Palette16 template_palette();

// The files of the new folder; folder is the folder as the editor named it, for the commands
// README.txt gives. KitError when the console fonts cannot be read.
std::vector<SourceFile> new_magazine_files(const std::string& folder = "FOLDER");

// Writes them into folder, which must not exist or be empty: into a sibling folder first, then
// renamed into place, so that a failure leaves nothing behind.
void write_new_magazine(const std::filesystem::path& folder);

}  // namespace kit

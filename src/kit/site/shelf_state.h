// What a shelf remembers of itself for the next run of vorxkit site, in .vorxkit-shelf/: each
// issue's slot (its documents' numbers in the index), folder, digest and what its pages say
// of it, and each issue's words for the index (search_index.h), so that an issue whose
// magazine did not change is kept as it stands and the index is remade without making it again.
//
//   .vorxkit-shelf/issues.txt       "vorxkit shelf 1 RECIPE", then one line an issue, fields
//                                   between tabs: slot, digest, slug, articles, cover (0 or 1),
//                                   language, title, number, date, name, path (absolute)
//   .vorxkit-shelf/terms/SLOT.txt   the issue's documents (documents_text)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/formats/issue_info.h"
#include "kit/formats/kit_files.h"

namespace kit {

inline constexpr char shelf_state_file[] = ".vorxkit-shelf/issues.txt";

struct ShelfEntry {
    uint32_t slot = 0;
    std::string digest;  // of the magazine's files and the recipe, 16 hexadecimal digits
    std::string slug;
    int articles = 0;
    bool cover = false;
    std::string language;  // the magazine's
    IssueInfo info;
    std::string name;  // the folder's name, escaped
    std::string path;  // absolute, escaped: which magazine it is
};

struct ShelfState {
    std::string recipe;  // what else the pages depend on (the programs, the options), as a digest
    std::vector<ShelfEntry> entries;
};

std::string state_text(const ShelfState& state);
// Nothing (an empty state) when the text is not a state this kit wrote.
ShelfState state_of_text(const std::string& text);
// The state of the shelf at `place`; empty when there is none.
ShelfState read_shelf_state(const std::filesystem::path& place);

std::string terms_file(uint32_t slot);

// FNV-1a of the parts, each with its length, as 16 hexadecimal digits.
std::string digest_of(const std::vector<const Bytes*>& parts);

}  // namespace kit

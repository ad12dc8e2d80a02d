// Where a Polish word may be divided at a line's end, by the patterns of Debian's hyphen-pl
// (the TeX patterns, read through libhyphen). At least two letters stay on each side.
//
//   const Hyphenation& polish = polish_hyphenation();    // KitError when hyphen-pl is missing
//   hyphenation_points(polish, U"konstantynopolitańczyk")  // {3, 6, 9, ...}
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// Loaded patterns; made by load_hyphenation, freed with the last pointer to them.
struct Hyphenation;

// Where hyphen-pl installs the Polish patterns.
inline constexpr char polish_patterns_path[] = "/usr/share/hyphen/hyph_pl_PL.dic";

// The patterns of a libhyphen dictionary in ISO-8859-2 (as hyph_pl_PL.dic is). KitError naming
// the file when it cannot be read.
std::shared_ptr<const Hyphenation> load_hyphenation(const std::filesystem::path& path);
// The Polish patterns, loaded once.
const Hyphenation& polish_hyphenation();

// The places a word may be divided at, as counts of the letters before each, in increasing
// order. A word is letters only (capitals or not): one holding any other character, or a letter
// outside ISO-8859-2's Polish and ASCII ones, gets none.
std::vector<size_t> hyphenation_points(const Hyphenation& patterns, const std::u32string& word);

}  // namespace kit

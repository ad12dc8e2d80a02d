// The words the shelf's search finds, as the index and the page's script both cut and fold
// them: a word is a run of letters and digits (ASCII, Latin-1 and Latin Extended-A, the Greek
// letters; everything code page 852 and Mazovia draw as a letter), folded to lower case without
// diacritics, ł to l, one character for one. The page takes the folding from the index itself
// (fold_table), so that a query is folded exactly as the text was.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// A letter or digit of a word.
bool is_word_character(uint32_t code);
// Its folded form: lower case, no diacritics; itself when nothing changes it.
uint32_t fold_character(uint32_t code);
// Every character whose folded form is another: (character, folded), in order.
const std::vector<std::pair<uint32_t, uint32_t>>& fold_table();

// The folded words of a text, in order (UTF-8 in and out; broken UTF-8 separates words).
std::vector<std::string> folded_words(const std::string& utf8);

// How often each folded word stands in a text, and how many words it has.
struct TermCounts {
    std::map<std::string, uint32_t> counts;
    uint32_t length = 0;
};
TermCounts count_terms(const std::string& utf8);

}  // namespace kit

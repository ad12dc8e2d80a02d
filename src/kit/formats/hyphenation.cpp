#include "kit/formats/hyphenation.h"

#include <hyphen.h>

#include <cstdlib>
#include <optional>

#include "kit/formats/kit_files.h"

namespace kit {

struct Hyphenation {
    HyphenDict* dict = nullptr;
    ~Hyphenation() {
        if (dict) hnj_hyphen_free(dict);
    }
};

namespace {

// The Polish letters in ISO-8859-2, capitals with the lower-case letter's byte.
struct Latin2Letter {
    char32_t letter;
    unsigned char byte;
};
constexpr Latin2Letter polish_latin2[] = {
    {U'ą', 0xB1}, {U'ć', 0xE6}, {U'ę', 0xEA}, {U'ł', 0xB3}, {U'ń', 0xF1}, {U'ó', 0xF3},
    {U'ś', 0xB6}, {U'ź', 0xBC}, {U'ż', 0xBF}, {U'Ą', 0xB1}, {U'Ć', 0xE6}, {U'Ę', 0xEA},
    {U'Ł', 0xB3}, {U'Ń', 0xF1}, {U'Ó', 0xF3}, {U'Ś', 0xB6}, {U'Ź', 0xBC}, {U'Ż', 0xBF},
};

// A letter in lower case in ISO-8859-2; nothing for anything else.
std::optional<char> lower_latin2(char32_t c) {
    if (c >= U'a' && c <= U'z') return char(c);
    if (c >= U'A' && c <= U'Z') return char(c - U'A' + U'a');
    for (const Latin2Letter& l : polish_latin2)
        if (l.letter == c) return char(l.byte);
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const Hyphenation> load_hyphenation(const std::filesystem::path& path) {
    // libhyphen opens the file itself and says nothing of why it could not: read it first so
    // that a missing or unreadable file is named as the kit names files.
    read_file(path);
    auto patterns = std::make_shared<Hyphenation>();
    patterns->dict = hnj_hyphen_load(path.c_str());
    if (!patterns->dict) throw KitError(path.string() + ": not a hyphenation dictionary libhyphen reads");
    return patterns;
}

const Hyphenation& polish_hyphenation() {
    static std::shared_ptr<const Hyphenation> polish;
    if (!polish) {
        try {
            polish = load_hyphenation(polish_patterns_path);
        } catch (const KitError& e) {
            throw KitError(std::string(e.what()) +
                           " (hyphenate = yes divides words by the Polish patterns of Debian's hyphen-pl)");
        }
    }
    return *polish;
}

std::vector<size_t> hyphenation_points(const Hyphenation& patterns, const std::u32string& word) {
    constexpr int least_letters = 2;  // on either side of a division
    if (word.size() < size_t(2 * least_letters)) return {};
    std::string latin2;
    for (char32_t c : word) {
        std::optional<char> b = lower_latin2(c);
        if (!b) return {};
        latin2 += *b;
    }
    std::vector<char> hyphens(latin2.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed =
        hnj_hyphen_hyphenate3(patterns.dict, latin2.data(), int(latin2.size()), hyphens.data(), nullptr, &rep, &pos,
                              &cut, least_letters, least_letters, least_letters, least_letters);
    // Polish patterns make no replacements; were there any, the plain division points still
    // stand, and the arrays are freed as libhyphen asks.
    if (rep) {
        for (size_t i = 0; i < latin2.size(); ++i) free(rep[i]);
        free(rep);
    }
    free(pos);
    free(cut);
    if (failed) return {};
    std::vector<size_t> points;
    for (size_t i = 0; i + 1 < latin2.size(); ++i)
        if (hyphens[i] & 1) points.push_back(i + 1);
    return points;
}

}  // namespace kit

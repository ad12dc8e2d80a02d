/*
 * Chooses the pages' words for a language and builds the phrases that depend on a number. A tag is
 * first reduced to "pl" or "en", which picks one of two constant tables; the other functions take
 * that table and tell Polish from English by its lang field.
 */
#include "kit/site/site_words.h"

#include "kit/site/web_text.h"

namespace kit {

namespace {

// Values fill SiteWords by position and all are strings, so a field added or moved in the struct
// needs the same change in both tables: a shifted entry would still compile.
const SiteWords english = {
    "en",
    "All issues",
    "Open in the web reader",
    "open this page in the web reader",
    "← Previous",
    "Next →",
    "Contents",
    "Page",
    "articles. Made with vorxkit export.",
    "Search every issue",
    "Search",
    "The search needs JavaScript; every issue below reads without it.",
    "Issues",
    "no title picture",
    "Pages of the shelf",
    "Cite",
    "This page must be served, not opened as a file: run python3 -m http.server in its folder and open "
    "http://localhost:8000/",
};

const SiteWords polish = {
    "pl",
    "Wszystkie numery",
    "Otwórz w czytniku",
    "otwórz tę stronę w czytniku",
    "← Poprzedni",
    "Następny →",
    "Spis treści",
    "Strona",
    "artykułów. Zrobione przez vorxkit export.",
    "Szukaj we wszystkich numerach",
    "Szukaj",
    "Wyszukiwanie wymaga JavaScriptu; każdy numer poniżej czyta się bez niego.",
    "Numery",
    "bez obrazu tytułowego",
    "Strony półki",
    "Cytuj",
    "Tę stronę trzeba podać z serwera, a nie otwierać jako plik: uruchom python3 -m http.server w jej "
    "folderze i otwórz http://localhost:8000/",
};

}  // namespace

// Letter case is ignored, and a third character must be '-': "PL-pl" gives "pl", but "pls",
// "pl_PL" and an empty tag give "en".
std::string site_language_of(const std::string& tag) {
    return tag.size() >= 2 && (tag[0] == 'p' || tag[0] == 'P') && (tag[1] == 'l' || tag[1] == 'L') &&
                   (tag.size() == 2 || tag[2] == '-')
               ? "pl"
               : "en";
}

const SiteWords& site_words(const std::string& language) {
    return site_language_of(language) == "pl" ? polish : english;
}

std::string count_of_issues(const SiteWords& words, size_t n) {
    const std::string number = std::to_string(n);
    if (words.lang != "pl") return number + (n == 1 ? " issue" : " issues");
    if (n == 1) return number + " numer";
    // Polish takes "numery" after a last digit of 2 to 4, except for 12 to 14: 22 gives "22
    // numery", while 112 (tens 12) and 21 give "numerów".
    const size_t tens = n % 100, ones = n % 10;
    const bool few = ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14);
    return number + (few ? " numery" : " numerów");
}

std::string page_of_pages(const SiteWords& words, size_t page, size_t pages, bool capital) {
    std::string word = words.page;
    if (!capital && !word.empty() && word[0] >= 'A' && word[0] <= 'Z') word[0] = char(word[0] - 'A' + 'a');
    return word + " " + std::to_string(page) + (words.lang == "pl" ? " z " : " of ") + std::to_string(pages);
}

std::string served_note_script(const SiteWords& words) {
    // json_string supplies the quotes and breaks up any "</", so the words cannot close the script
    // element early.
    return "<script>if (location.protocol === 'file:') { const p = document.createElement('p'); "
           "p.className = 'served'; p.lang = " +
           json_string(words.lang) + "; p.textContent = " + json_string(words.must_be_served) +
           "; document.body.prepend(p); }</script>\n";
}

}  // namespace kit

// The words the kit's web pages say of their own (headings, links, the search's lines), in the
// site's language: Polish or English.
#pragma once

#include <string>

namespace kit {

struct SiteWords {
    std::string lang;  // "pl", "en"
    std::string all_issues, open_in_reader, open_page_in_reader, previous, next, contents, page, articles_made_with;
    std::string search_label, search_button, search_needs_script, issues, no_title_picture, shelf_page, cite;
    std::string must_be_served;  // the line a page opened as a file shows
};

// The words of "pl" or "en" (any other tag: English).
const SiteWords& site_words(const std::string& language);
// "pl" for a Polish tag (pl, pl-PL), else "en".
std::string site_language_of(const std::string& tag);

// "1 numer", "3 numery", "5 numerów"; "1 issue", "3 issues".
std::string count_of_issues(const SiteWords& words, size_t n);
// "Strona 2 z 9", "Page 2 of 9"; "strona 2 z 9" inside a sentence.
std::string page_of_pages(const SiteWords& words, size_t page, size_t pages, bool capital = true);

// A script for the end of a page's body: opened as a file (file://), the page says in one line
// at its top that it must be served, and how.
std::string served_note_script(const SiteWords& words);

}  // namespace kit

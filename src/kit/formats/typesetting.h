// How a paragraph of an article is set into lines of 38 characters: at spaces (a no-break space
// is none), with the Polish typesetter's rules on top of the plain wrap.
//
// - A one-letter word (a, i, o, u, w, z and their capitals, after an opening bracket or quote
//   too) never ends a line: it goes to the next line with the word after it. Where a line would
//   hold nothing else to break at, the rule gives way.
// - A word may be divided with a hyphen where the editor put a soft hyphen (U+00AD): such a
//   word is divided there only. With hyphenation on, other words are divided by the Polish
//   patterns, unless the editor marked them with a word joiner (U+2060) anywhere in them, or
//   they hold anything but letters (bracketing punctuation aside). Neither mark is written.
// - A word longer than a line is cut where nothing else helps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "kit/formats/hyphenation.h"
#include "kit/formats/kit_files.h"

namespace kit {

// The rules to set by; zeroed, lines as written (the manifest turns the one-letter rule on
// unless it says `typography = plain`).
struct Typesetting {
    bool one_letter_words = false;
    const Hyphenation* hyphenation = nullptr;  // `hyphenate = yes`
};

// What the rules did in a text or a whole magazine.
struct TypesetCounts {
    size_t one_letter_words_moved = 0;  // would have ended a line, went to the next
    size_t words_hyphenated = 0;        // divisions at a line's end
    // "typesetting: 12 one-letter words moved to the next line, 30 words hyphenated"
    std::string summary(const Typesetting& rules) const;
};

// One source paragraph in the code page's bytes (tabs expanded), with the editor's marks: the
// byte offsets a soft hyphen stood before, and those a word joiner stood before.
struct Paragraph {
    std::string bytes;
    std::vector<size_t> soft_hyphens;
    std::vector<size_t> word_joiners;
};

// The paragraph's lines (at most line_chars characters each, trailing spaces dropped) appended
// to lines; an empty paragraph is one empty line.
void set_paragraph(const Paragraph& paragraph, CodePage page, const Typesetting& rules, size_t line_chars,
                   std::vector<std::string>& lines, TypesetCounts& counts);

}  // namespace kit

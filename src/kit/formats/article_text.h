// Article entries from UTF-8 text: the layout the reader shows page by page. Lines of 38
// characters in the magazine's code page (852 or Mazovia) followed by CR LF, 17 lines to a page,
// at most 30001 bytes.
//
// Source text: every line of the source is a paragraph, wrapped at word boundaries into lines of
// 38 characters (a word longer than a line is cut); an empty source line is an empty line.
// Leading spaces are kept (indentation); a tab counts as four spaces. A source line that holds
// nothing but a form feed, or the two characters \f, ends the page: the rest of it is filled
// with empty lines (at the top of a page it does nothing). An empty line that the flow of the
// text brings to the top of a page is dropped (not one that follows a page break). Empty lines
// and page breaks at the end of the text are dropped. A no-break space (in both code pages) is
// never a place to wrap. The lines are set by the rules of typesetting.h (as written unless
// the rules say otherwise): a one-letter word kept from a line's end, words divided by the
// Polish patterns; a soft hyphen (U+00AD) is always a place to divide its word, a word joiner
// (U+2060) keeps its word whole, and neither is written.
#pragma once

#include <string>

#include "common/code_page.h"
#include "common/magazine_format.h"
#include "kit/formats/kit_files.h"
#include "kit/formats/typesetting.h"

namespace kit {

constexpr int article_line_chars = int(vorx::format::text_line_chars);
constexpr int article_line_bytes = int(vorx::format::text_line_bytes);  // 38 characters, CR, LF
constexpr int article_page_lines = int(vorx::format::text_page_lines);
constexpr int article_page_bytes = int(vorx::format::text_page_bytes);
constexpr size_t max_article_bytes = vorx::format::text_bytes;

// The UTF-8 text as lines of at most 38 characters in the code page, not yet padded.
// Typographic characters the code page lacks are written as their nearest and counted in
// report; every other character it lacks, and a control character, is noted there with its
// line and column (and stands as '?'). KitError "line N: ..." (N counted from 1 in the source)
// for malformed UTF-8.
// What the typesetting rules did is added to counts.
std::vector<std::string> wrap_article(const std::string& utf8, CodePage page, EncodeReport& report,
                                      const Typesetting& rules = {}, TypesetCounts* counts = nullptr);

// The article entry: as wrap_article, and KitError when the article exceeds 30001 bytes.
Bytes make_article(const std::string& utf8, CodePage page, EncodeReport& report, const Typesetting& rules = {},
                   TypesetCounts* counts = nullptr);

// The same in code page 852, with a KitError listing every character it lacks.
std::vector<std::string> wrap_article(const std::string& utf8);
Bytes make_article(const std::string& utf8);

// An article entry back to UTF-8 text, one line per stored line, trailing spaces dropped, a
// form feed line between pages: for looking at what an entry holds.
std::string article_to_text(const Bytes& entry, CodePage page = CodePage::cp852);

}  // namespace kit

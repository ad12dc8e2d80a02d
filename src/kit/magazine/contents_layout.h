// Layout warnings on a contents table: what the reader shows in a way the editor hardly meant.
// Warnings, not faults: the magazine reads, only not as it was written.
//
// - A title or heading on the lines of a contents page that its section picture covers. The
//   pictures of pages 0, 1, 3, 4, 5 and 6 stand at scan lines 127..176 of the page and the text
//   lines at 136 + 12 x line, so lines 0 to 2 lie wholly under the picture (their glyphs are
//   drawn over it); line 3 lies below it but for its top five rows, where a heading may stand
//   just under the picture, as the sample's do, and is not warned about.
// - The line the selection bar starts on (line 6 of page 0) holding no article: Enter there does
//   nothing until the reader moves the bar.
// - A contents page (the reader always has seven, 0 to 6) that shows no line at all.
// - An article whose text is empty: its pages show nothing.
#pragma once

#include <string>
#include <vector>

#include "common/code_page.h"
#include "kit/formats/kit_files.h"

namespace kit {

struct LayoutRecord {
    enum Kind { blank, heading, article };
    Kind kind = blank;
    std::string title;           // as shown, in the magazine's code page
    bool empty_article = false;  // an article whose entry holds no text
};

struct LayoutWarning {
    size_t record;  // 0-based index into the records
    std::string message;
};

constexpr int contents_pages = 7;
constexpr int bar_start_line = 6;
constexpr int covered_lines = 3;
bool has_section_picture(int page);

// In order of the records; an empty page's warning stands at the page's first record.
// Titles in messages are decoded from the code page.
std::vector<LayoutWarning> layout_warnings(const std::vector<LayoutRecord>& records, CodePage page = CodePage::cp852);

}  // namespace kit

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
// - The contents pages (the reader always has seven, 0 to 6) that show no line at all, in one
//   warning.
// - An article whose text is empty: its pages show nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/archive_reader.h"
#include "common/code_page.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/kit_files.h"

namespace kit {

struct LayoutRecord {
    enum Kind { blank, heading, article };
    Kind kind = blank;
    std::string title;           // as shown, in the magazine's code page
    bool empty_article = false;  // an article whose entry holds no text
};

// The records of a contents table as the reader loads it: each one's kind by the reader's keyword
// test and its title; an article is empty when entry_is_empty says so of its entry name (never
// asked of an empty name).
std::vector<LayoutRecord> contents_layout(const std::vector<StoredRecord>& records,
                                          const std::function<bool(const std::string& entry)>& entry_is_empty);
// The same for the magazine of `archive`: an article is empty when the archive finds its entry
// and the entry holds no bytes.
std::vector<LayoutRecord> contents_layout(const std::vector<StoredRecord>& records, const ArchiveReader& archive);

// A title as a contents line shows it, without the spaces around it, decoded from the code page.
std::string shown_title(const std::string& title, CodePage page);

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

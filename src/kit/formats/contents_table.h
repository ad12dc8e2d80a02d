// The contents table "artspis.dat": 111 records of 78 bytes, each a title (length byte and 38
// characters, shown on the contents page as they stand) and an entry name (length byte and 38
// characters) or one of the keywords "empty" (a blank line) and "dzial" (a heading).
//
// The plain contents file the editors write, one record a line, in UTF-8:
//
//   = Heading                 a heading: its title is shown, it cannot be opened
//   Title of the article | entry.txt
//                             an empty line is a blank line of the contents
//   ; a comment               not a record
//   \f                        a page break: the next record begins the next contents page
//                             (a line holding only \f or a form feed; at the top of a page
//                             it does nothing)
//
// Titles keep their leading spaces (one space after "=" is dropped) and are padded with spaces
// to 38 characters; entry names are what the archive is asked for (at most 12 characters).
// Empty lines at the end of the file are dropped; the table is filled up to 111 records with
// blank lines. Contents page p shows records 17p + 1 .. 17p + 17.
#pragma once

#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/magazine_format.h"
#include "kit/formats/kit_files.h"

namespace kit {

constexpr int contents_records = vorx::format::contents_records;
constexpr int contents_record_size = int(vorx::format::contents_record_bytes);
constexpr size_t contents_table_size = vorx::format::contents_bytes;
constexpr int contents_field_chars = int(vorx::format::contents_field_chars);
constexpr int contents_page_records = int(vorx::format::text_page_lines);  // 17 a contents page

extern const char* const keyword_empty;    // "empty"
extern const char* const keyword_heading;  // "dzial"

struct ContentsRecord {
    std::string title;      // code page 852, at most 38 characters, not padded
    std::string file_name;  // an entry name, "empty" or "dzial"
    int source_line = 0;    // where the contents file gave it (0: filled in)

    bool is_article() const { return file_name != keyword_empty && file_name != keyword_heading; }
};

// The records of a contents file, 111 of them, titles in the code page. KitError "line N: ..."
// for a title that is too long, a line that is neither a heading nor "title | name", a name the
// archive cannot hold or that begins with a keyword, more than 111 records. Typographic
// characters the code page lacks are written as their nearest and counted in report, the other
// characters it lacks noted there with their line and column.
std::vector<ContentsRecord> parse_contents(const std::string& utf8, CodePage page, EncodeReport& report);
// The same in code page 852, with a KitError listing every character it lacks.
std::vector<ContentsRecord> parse_contents(const std::string& utf8);

// The 8658 bytes of artspis.dat.
Bytes build_contents_table(const std::vector<ContentsRecord>& records);

// A record of artspis.dat as the reader loads it.
struct StoredRecord {
    uint8_t title_length = 0;
    std::string title;        // all 38 character bytes
    uint8_t name_length = 0;  // as stored
    std::string name_field;   // all 38 character bytes
    // The entry name as the reader uses it: the first name_length bytes (at most 38), trailing
    // spaces removed.
    std::string name() const;
    // The reader's keyword test: the field's first five bytes, whatever the length says.
    bool starts_with(const char* keyword) const;
    bool is_article() const { return !starts_with(keyword_empty) && !starts_with(keyword_heading); }
};

// The records of artspis.dat bytes; a shorter table yields fewer records (the last one cut
// short is dropped).
std::vector<StoredRecord> read_contents_table(const Bytes& table);

// artspis.dat back to a contents file (UTF-8): each page's trailing blank records left to a
// page break line (\f) between pages, the blank records at the end dropped.
std::string contents_table_to_text(const Bytes& table, CodePage page = CodePage::cp852);

}  // namespace kit

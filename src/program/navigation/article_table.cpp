// The article table ("artspis.dat", 111 records of title and file name) and the contents text
// that is built from it in page_text.
#include <cstring>

#include "program/archive/archive.h"
#include "program/display/display.h"
#include "program/navigation/navigation.h"
#include "program/page_geometry.h"
#include "program/state.h"

namespace vorx {

namespace {

constexpr PascalString<38> keyword(const char (&letters)[6]) {
    PascalString<38> k{};
    k.length = 5;
    for (int i = 0; i < 5; ++i) k.chars[i] = uint8_t(letters[i]);
    return k;
}

constexpr int field_bytes = int(format::contents_field_bytes);  // a length byte and 38 characters

}  // namespace

const PascalString<38> keyword_empty = keyword("empty");
const PascalString<38> keyword_dzial = keyword("dzial");

PascalString<38> trim_trailing_spaces(const PascalString<38>& text) {
    PascalString<38> result = text;
    // A length byte above 38 names characters that lie beyond the field. They are not part of
    // the record, so the string is taken to end in a non-space there: nothing is trimmed, and
    // the caller's store keeps the field's 38 characters.
    if (result.length > sizeof result.chars) return result;
    while (result.length > 0 && result.chars[result.length - 1] == ' ') --result.length;
    return result;
}

bool starts_with_keyword(const PascalString<38>& keyword, const PascalString<38>& field) {
    // The field's own length takes no part: a shorter name is compared with whatever bytes
    // follow it inside the field.
    size_t n = keyword.length;
    if (n > sizeof field.chars) n = sizeof field.chars;
    for (size_t i = 0; i < n; ++i)
        if (keyword.chars[i] != field.chars[i]) return false;
    return true;
}

void load_article_table() {
    ProgramState& s = state();
    ArchiveHandle handle{};
    // Neither the open nor the reads are checked: a missing entry has been reported by the
    // archive reader, and the table keeps whatever the reads leave in it.
    open_entry(handle, pascal(format::contents_entry), pascal(format::archive_base));
    for (int k = 1; k <= article_count; ++k) {
        ArticleRecord& record = s.article_table[k];
        read_entry(handle, &record.title, field_bytes);
        read_entry(handle, &record.file_name, field_bytes);
        PascalString<38> trimmed = trim_trailing_spaces(record.file_name);
        // Only the length changes: the bytes after it keep what the file had there.
        if (trimmed.length > sizeof trimmed.chars) trimmed.length = sizeof trimmed.chars;
        record.file_name.length = trimmed.length;
    }
}

void build_contents() {
    ProgramState& s = state();
    std::memset(s.page_text, 0, sizeof s.page_text);
    for (int i = 0; i < article_count; ++i) {
        const ArticleRecord& record = s.article_table[i + 1];
        uint8_t* line = s.page_text + line_bytes * i;
        // All 38 title bytes are shown; the title's length byte plays no part.
        if (starts_with_keyword(keyword_empty, record.file_name))
            std::memset(line, ' ', characters_per_line);
        else
            std::memcpy(line, record.title.chars, characters_per_line);
        line[characters_per_line] = 13;
        line[characters_per_line + 1] = 10;
    }
    s.page_count = 6;
    s.current_page = 0;
    s.scroll_state = 0;
    draw_page(0, 0);
    draw_page(1, 1);
}

}  // namespace vorx

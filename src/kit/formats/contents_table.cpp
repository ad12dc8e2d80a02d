/*
 * Converts the contents table between its editable text and its fixed-size binary form.
 * parse_contents turns lines into records and pads them to the full count, which
 * build_contents_table requires before it writes each record as two length-prefixed fields. In the
 * other direction read_contents_table cuts the bytes into StoredRecords and contents_table_to_text
 * writes them as lines that parse_contents accepts. Blank records carry the layout both ways: a
 * page break becomes blank records up to the page's end, and those are folded back into a break.
 */
#include "kit/formats/contents_table.h"

#include <algorithm>
#include <cstring>

#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/cp852.h"
#include "kit/formats/archive_writer.h"

namespace kit {

const char* const keyword_empty = "empty";
const char* const keyword_heading = "dzial";

namespace {

// The blanks a contents line's fields are cut from.
constexpr std::string_view field_blanks = " \t";

std::string trim_right(std::string_view s) { return std::string(vorx::trim_end(s, field_blanks)); }
std::string trim(std::string_view s) { return std::string(vorx::trim(s, field_blanks)); }

// A title in the code page, at most 38 characters; the characters it lacks go to report.
std::string encode_title(const std::string& utf8, CodePage page, int line, size_t column_offset, EncodeReport& report) {
    // The report may already hold characters from earlier lines, so only those added by this call
    // have their columns moved. The offset is what was cut before the title: 2 for a title after
    // "= ".
    const size_t before = report.unmapped.size();
    std::string out = encode_line(page, decode_utf8(utf8), line, report);
    for (size_t i = before; i < report.unmapped.size(); ++i) report.unmapped[i].column += int(column_offset);
    for (char& c : out)
        if (c == '\t') c = ' ';
    // Measured after encoding, because the field holds code page bytes; an accented letter takes
    // two bytes in UTF-8 and would count double before it.
    if (out.size() > size_t(contents_field_chars))
        throw KitError("the title has " + std::to_string(out.size()) + " characters, at most 38 fit a contents line");
    return out;
}

bool is_page_break(const std::string& line) {
    const std::string t = trim(line);
    return t == "\f" || t == "\\f";
}

// " (heading \"X\")", " (article \"X\")" or " (a blank line)", for messages.
std::string describe_record(const ContentsRecord& r, CodePage page) {
    if (!r.is_article())
        return r.file_name == keyword_empty ? " (a blank line)"
                                            : " (heading \"" + decode_to_utf8(page, r.title) + "\")";
    return " (article \"" + decode_to_utf8(page, r.title) + "\")";
}

// Writes 39 bytes: the length, the text, then spaces. The text must be no longer than 38 bytes, or
// the unsigned subtraction wraps to a huge padding count; build_contents_table checks this first.
void put_field(Bytes& out, const std::string& text, size_t length) {
    out.push_back(uint8_t(length));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), size_t(contents_field_chars) - text.size(), uint8_t(' '));
}

}  // namespace

std::vector<ContentsRecord> parse_contents(const std::string& utf8, CodePage page, EncodeReport& report) {
    std::vector<ContentsRecord> records;
    size_t pos = 0;
    int number = 0;
    while (pos < utf8.size()) {
        size_t end = utf8.find('\n', pos);
        if (end == std::string::npos) end = utf8.size();
        std::string line = utf8.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A UTF-8 byte order mark is dropped from the first line only; left in place it would hide
        // a leading ';' or '='.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        const std::string where = "line " + std::to_string(number) + ": ";
        try {
            if (!line.empty() && line[0] == ';') continue;
            // After 5 records a break adds 12 blank ones to reach 17; after 17 the remainder is
            // already 0 and none are added. The added records keep the break's line number.
            if (is_page_break(line)) {
                // The rest of the contents page stays blank; at the top of a page it does nothing.
                while (records.size() % size_t(contents_page_records) != 0)
                    records.push_back({"", keyword_empty, number});
                continue;
            }
            ContentsRecord r;
            r.source_line = number;
            if (trim(line).empty()) {
                r.file_name = keyword_empty;
            } else if (line[0] == '=') {
                std::string title = trim_right(line.substr(1));
                size_t skipped = 1;
                // skipped counts the '=' and the one space dropped, so reported columns refer to
                // the line as typed. "=  Title" keeps its second space as part of the title.
                if (!title.empty() && title[0] == ' ') title.erase(0, 1), ++skipped;
                r.title = encode_title(title, page, number, skipped, report);
                r.file_name = keyword_heading;
            } else {
                // The last bar divides the line, so a title may contain bars itself: "A | B |
                // c.txt" gives the title "A | B" and the name "c.txt".
                size_t bar = line.rfind('|');
                if (bar == std::string::npos)
                    throw KitError("expected 'title | entry name', '= heading' or an empty line");
                r.title = encode_title(trim_right(line.substr(0, bar)), page, number, 0, report);
                r.file_name = trim(line.substr(bar + 1));
                if (r.file_name.empty()) throw KitError("no entry name after '|'");
                // Called only for the KitError it raises on a name the archive cannot hold; the
                // result is not used.
                stored_name(r.file_name);  // its message names the entry name
                for (const char* k : {keyword_empty, keyword_heading})
                    if (r.file_name.compare(0, 5, k) == 0)
                        throw KitError("entry name " + quoted_text(r.file_name) + " begins with the keyword \"" + k +
                                       "\": the reader would take the line for " +
                                       (k == keyword_empty ? "a blank line" : "a heading") +
                                       " (write the name in upper case)");
            }
            records.push_back(std::move(r));
        } catch (const KitError& e) {
            // Puts the line number before messages raised anywhere in the block, so the helpers
            // need not know it.
            throw KitError(where + e.what());
        }
    }
    while (!records.empty() && records.back().file_name == keyword_empty && records.back().title.empty())
        records.pop_back();
    // Trailing blanks are gone by now, so blank lines at the end cannot cause this error, and the
    // last record shows something, which guarantees that the search below ends.
    if (records.size() > size_t(contents_records)) {
        // The first record past the table that shows something (blank ones may come from breaks).
        size_t k = size_t(contents_records);
        while (records[k].file_name == keyword_empty && records[k].title.empty()) ++k;
        throw KitError("line " + std::to_string(records[k].source_line) + ": record " + std::to_string(k + 1) +
                       describe_record(records[k], page) + ", more than the 111 the contents can hold (" +
                       std::to_string(records.size()) + " records given)");
    }
    while (records.size() < size_t(contents_records)) records.push_back({"", keyword_empty, 0});
    return records;
}

// Errors in a line's form are thrown during the parse, so the list of unmapped characters appears
// only for a file that is otherwise well formed.
std::vector<ContentsRecord> parse_contents(const std::string& utf8) {
    EncodeReport report;
    std::vector<ContentsRecord> records = parse_contents(utf8, CodePage::cp852, report);
    throw_if_unmapped({report});
    return records;
}

// Each record takes 1 + 38 + 1 + 38 = 78 bytes, and 111 of them make 8658. Records must already be
// padded to the full count, as parse_contents returns them.
Bytes build_contents_table(const std::vector<ContentsRecord>& records) {
    if (records.size() != size_t(contents_records))
        throw KitError("the contents table holds 111 records, not " + std::to_string(records.size()));
    Bytes out;
    out.reserve(contents_table_size);
    for (const ContentsRecord& r : records) {
        if (r.title.size() > size_t(contents_field_chars) || r.file_name.size() > size_t(contents_field_chars))
            throw KitError("a title or an entry name longer than 38 characters");
        put_field(out, r.title, r.title.size());
        put_field(out, r.file_name, r.file_name.size());
    }
    return out;
}

// substr stops at the field's end, so a stored length of 200 yields the 38 bytes there are.
std::string StoredRecord::name() const {
    return std::string(vorx::trim_end(std::string_view(name_field).substr(0, name_length), " "));
}

bool StoredRecord::starts_with(const char* keyword) const {
    return name_field.compare(0, std::strlen(keyword), keyword) == 0;
}

// Within a record the title length is at byte 0, its characters at 1 to 38, the name length at 39
// and its characters at 40 to 77. Bytes after the 111th record are ignored.
std::vector<StoredRecord> read_contents_table(const Bytes& table) {
    std::vector<StoredRecord> records;
    for (size_t at = 0; at + contents_record_size <= table.size() && records.size() < size_t(contents_records);
         at += contents_record_size) {
        StoredRecord r;
        const uint8_t* p = table.data() + at;
        r.title_length = p[0];
        r.title.assign(reinterpret_cast<const char*>(p + 1), contents_field_chars);
        r.name_length = p[39];
        r.name_field.assign(reinterpret_cast<const char*>(p + 40), contents_field_chars);
        records.push_back(std::move(r));
    }
    return records;
}

std::string contents_table_to_text(const Bytes& table, CodePage page) {
    std::vector<StoredRecord> records = read_contents_table(table);
    while (!records.empty() && records.back().starts_with(keyword_empty)) records.pop_back();
    std::string text;
    const size_t per_page = size_t(contents_page_records);
    for (size_t first = 0; first < records.size(); first += per_page) {
        // A page's blank lines at its end are left to the page break; a page with nothing at
        // all keeps one blank line, since a break at the top of a page does nothing.
        size_t end = std::min(records.size(), first + per_page);
        size_t last = end;
        while (last > first && records[last - 1].starts_with(keyword_empty)) --last;
        if (first > 0) text += "\\f\n";
        // Two breaks in a row would count as one when parsed, and a wholly blank page would
        // vanish. One empty line between them gives the second break a record to pad from,
        // restoring all 17.
        if (last == first && end < records.size()) last = first + 1;
        for (size_t k = first; k < last; ++k) {
            const StoredRecord& r = records[k];
            // The whole field is used, whatever title_length says, and only trailing blanks are
            // cut, since leading spaces belong to the title.
            std::string title = trim_right(r.title);
            if (r.starts_with(keyword_empty)) {
                text += "\n";
            } else if (r.starts_with(keyword_heading)) {
                text += "= " + decode_to_utf8(page, title) + "\n";
            } else {
                text += decode_to_utf8(page, title) + " | " + r.name() + "\n";
            }
        }
    }
    return text;
}

}  // namespace kit

/*
 * Turns an issue's title, number and date into the lines of an archive entry, reads them back, and
 * joins them into a heading. Writing puts the fields down as they stand, while reading checks each
 * value, so a value must pass parse_issue_date or issue_text_fault before it is written if it is
 * to be read back. Reading ends with a KitError at the first bad line; without the entry it gives
 * an empty IssueInfo.
 */
#include "kit/formats/issue_info.h"

#include <sstream>

#include "common/archive_reader.h"

namespace kit {

namespace {

bool digits(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Only for a range digits() has accepted, since stoi throws where no number starts. It reads
// decimal: "08" gives 8.
int number_at(const std::string& s, size_t from, size_t count) { return std::stoi(s.substr(from, count)); }

// month must already be 1..12, as it indexes the table. 1900 is no leap year and 2000 is one.
int days_in(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Whole UTF-8 sequences, none of them a control character (C0, DEL, C1).
bool clean_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (!length || i + length > s.size()) return false;
        // The mask keeps the lead byte's own bits and each following byte adds six: C5 82 gives 5,
        // then 5 * 64 + 2 = 0x142.
        uint32_t code = c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The least code for each length, which refuses overlong forms: E0 80 80 decodes to 0,
        // below 0x800.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        // C1 controls take two bytes, so the test of single bytes above does not see them: C2 85
        // decodes to 0x85.
        if (code >= 0x80 && code < 0xA0) return false;
        i += length;
    }
    return true;
}

}  // namespace

// The length alone chooses the form, and each part is checked before it is used: 1996-02-29
// passes, 1997-02-29 gives nothing.
std::optional<std::string> parse_issue_date(const std::string& text) {
    if (!(text.size() == 4 || text.size() == 7 || text.size() == 10) || !digits(text, 0, 4)) return std::nullopt;
    if (text.size() >= 7) {
        if (text[4] != '-' || !digits(text, 5, 2)) return std::nullopt;
        const int month = number_at(text, 5, 2);
        if (month < 1 || month > 12) return std::nullopt;
        if (text.size() == 10) {
            if (text[7] != '-' || !digits(text, 8, 2)) return std::nullopt;
            const int day = number_at(text, 8, 2);
            if (day < 1 || day > days_in(number_at(text, 0, 4), month)) return std::nullopt;
        }
    }
    return text;
}

std::string issue_text_fault(const std::string& key, const std::string& value) {
    const size_t limit = key == "number" ? issue_number_limit : issue_title_limit;
    if (value.size() > limit) return key + " is longer than " + std::to_string(limit) + " bytes";
    if (!clean_utf8(value)) return key + " holds a control character or is not UTF-8";
    return {};
}

Bytes issue_entry_bytes(const IssueInfo& info) {
    std::string s;
    if (!info.title.empty()) s += "title " + info.title + "\r\n";
    if (!info.number.empty()) s += "number " + info.number + "\r\n";
    if (!info.date.empty()) s += "date " + info.date + "\r\n";
    return Bytes(s.begin(), s.end());
}

IssueInfo issue_of_entry(const Bytes& entry) {
    IssueInfo info;
    std::istringstream in(std::string(entry.begin(), entry.end()));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are counted before they are skipped, so that the number in an error is the
        // line's place in the entry.
        ++number;
        if (line.empty()) continue;
        const std::string where = std::string(issue_entry) + ": line " + std::to_string(number) + ": ";
        // Only the first space divides, so a value may hold spaces itself.
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (value.empty()) throw KitError(where + "expected KEY VALUE");
        // A key given twice keeps its last value, as the field is overwritten.
        std::string* field = key == "title"    ? &info.title
                             : key == "number" ? &info.number
                             : key == "date"   ? &info.date
                                               : nullptr;
        if (!field) throw KitError(where + "unknown key " + quoted_text(key));
        if (key == "date" ? !parse_issue_date(value) : !issue_text_fault(key, value).empty())
            throw KitError(where + "not a " + key + " an issue may have: " + quoted_text(value));
        *field = value;
    }
    return info;
}

IssueInfo read_issue_info(const ArchiveReader& archive) {
    const DirectoryRecord* r = archive.find(issue_entry);
    if (!r) return {};
    return issue_of_entry(archive.read(*r, text_source_limit));
}

std::string issue_heading(const IssueInfo& info, const std::string& fallback) {
    std::string s = info.title;
    if (!info.number.empty()) s += (s.empty() ? "" : " ") + info.number;
    // A date alone stands without brackets.
    if (!info.date.empty()) s += s.empty() ? info.date : " (" + info.date + ")";
    return s.empty() ? fallback : s;
}

}  // namespace kit

/*
 * Converts text between Unicode and the two code pages, 852 and Mazovia, and stores the choice of
 * page in an archive entry. Encoding goes line by line: encode_line tries the page itself, then
 * the typographic substitutes, and records what is left in an EncodeReport. It doesn't throw for
 * such characters, so a caller must pass its reports to throw_if_unmapped to have them refused.
 * Decoding has two forms: to_unicode gives the character a byte stands for, shown_character the
 * symbol drawn for it.
 */
#include "common/code_page.h"

#include <algorithm>
#include <cctype>
#include "common/archive_reader.h"
#include "common/ascii_text.h"
#include "common/cp852.h"
#include "common/failure.h"
#include "common/shown_text.h"

namespace vorx {

namespace {

// Bytes 128..255 of code page 437, from which Mazovia takes every byte that does not carry a
// Polish letter.
constexpr char16_t cp437_upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The eighteen Polish letters at their Mazovia bytes.
struct Placed {
    uint8_t byte;
    char16_t letter;
};
constexpr Placed mazovia_letters[18] = {
    {0x86, 0x0105}, {0x8D, 0x0107}, {0x8F, 0x0104}, {0x90, 0x0118}, {0x91, 0x0119}, {0x92, 0x0142},
    {0x95, 0x0106}, {0x98, 0x015A}, {0x9C, 0x0141}, {0x9E, 0x015B}, {0xA0, 0x0179}, {0xA1, 0x017B},
    {0xA2, 0x00F3}, {0xA3, 0x00D3}, {0xA4, 0x0144}, {0xA5, 0x0143}, {0xA6, 0x017A}, {0xA7, 0x017C},
};

// The order of the two loops matters: the Polish letters overwrite the 437 characters at their
// bytes. Byte 0x86 starts as U+00E5 and ends as U+0105, so U+00E5 has no Mazovia code afterwards.
struct MazoviaTable {
    char32_t upper[128];
    MazoviaTable() {
        for (int i = 0; i < 128; ++i) upper[i] = cp437_upper_half[i];
        for (const Placed& p : mazovia_letters) upper[p.byte - 128] = p.letter;
    }
};
// Built on the first call and shared by later ones; the language makes that initialisation happen
// once even with several threads.
const MazoviaTable& mazovia() {
    static const MazoviaTable table;
    return table;
}

// Typographic characters and what they are written as.
struct Substitute {
    char32_t character;
    const char32_t* as;
};
// Rows with the same replacement must stay next to each other, because substitutes_warning merges
// a row only with the group just before it. Replacements must be encodable in both pages, because
// encode_line doesn't test for a missing code.
constexpr Substitute substitutes_table[] = {
    {0x201E, U"\""},  {0x201D, U"\""}, {0x201C, U"\""}, {0x201F, U"\""},  // „ ” “ ‟
    {0x2018, U"'"},   {0x2019, U"'"},  {0x201A, U"'"},  {0x201B, U"'"},   // ‘ ’ ‚ ‛
    {0x2013, U"-"},   {0x2014, U"-"},  {0x2010, U"-"},  {0x2011, U"-"},   // – — and the hyphens,
    {0x2012, U"-"},   {0x2015, U"-"},  {0x2212, U"-"},                    // dashes, the minus sign
    {0x2026, U"..."},                                                     // …
};

}  // namespace

// Letter case is ignored but blanks are not, so text from a file has to be trimmed first.
std::optional<CodePage> parse_code_page(const std::string& name) {
    const std::string n = vorx::ascii_lower(name);
    if (n == "852" || n == "cp852") return CodePage::cp852;
    if (n == "mazovia") return CodePage::mazovia;
    return std::nullopt;
}

// parse_code_page must accept these names, since they are what code_page_entry_bytes writes into
// the archive.
const char* code_page_name(CodePage page) { return page == CodePage::mazovia ? "mazovia" : "852"; }

std::string code_page_title(CodePage page) { return page == CodePage::mazovia ? "Mazovia" : "code page 852"; }

// The lower 128 bytes are taken from the 852 table for both pages; just the upper half differs.
char32_t to_unicode(CodePage page, uint8_t b) {
    if (page == CodePage::cp852 || b < 128) return cp852_to_unicode(b);
    return mazovia().upper[b - 128];
}

// The inverse of to_unicode, by a linear search of the upper half: U+0105 is found at index 6 and
// gives 128 + 6 = 134, or 0x86. Nothing is substituted here; a character the page lacks gives
// nullopt.
std::optional<uint8_t> from_unicode(CodePage page, char32_t c) {
    if (page == CodePage::cp852 || c < 128) return unicode_to_cp852(c);
    for (int i = 0; i < 128; ++i)
        if (mazovia().upper[i] == c) return uint8_t(128 + i);
    return std::nullopt;
}

std::string decode_to_utf8(CodePage page, const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) s += encode_utf8(to_unicode(page, b));
    return s;
}

namespace {

// The symbols a DOS font draws for bytes 1..31 (0 is drawn empty: a space).
constexpr char16_t control_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

}  // namespace

// Differs from to_unicode for bytes below 32 and for 127, which become visible symbols: byte 7
// gives a bullet, U+2022.
char32_t shown_character(CodePage page, uint8_t b) {
    if (b < 32) return control_glyphs[b];
    if (b == 127) return 0x2302;  // ⌂
    return to_unicode(page, b);
}

std::string decode_to_utf8(CodePage page, const Bytes& bytes) {
    return decode_to_utf8(page, std::string(bytes.begin(), bytes.end()));
}

// An empty result means there is no substitute, so a table row can't be used to drop a character.
std::u32string typographic_substitute(char32_t c) {
    for (const Substitute& s : substitutes_table)
        if (s.character == c) return s.as;
    return {};
}

std::string UnmappedCharacter::message() const {
    std::string s = file.empty() ? std::string() : file + ": ";
    s += "line " + std::to_string(line) + ": ";
    // Control characters are refused whatever the page, so their message doesn't blame the code
    // page.
    if (character < 0x20 || character == 0x7F)
        s += "control character " + describe_character(character) + " in the text";
    else
        s += "character " + describe_character(character) + " has no code in " + code_page_title(page);
    return s + " (column " + std::to_string(column) + ")";
}

size_t EncodeReport::substitutes() const {
    size_t n = 0;
    for (const auto& [c, count] : substituted) n += count;
    return n;
}

// Two U+2013 and one U+2026 make a total of 3 and two groups, the dash with (2) and the ellipsis
// with (1). The counts are of characters replaced, not of bytes written.
std::optional<std::string> EncodeReport::substitutes_warning(CodePage page) const {
    const size_t n = substitutes();
    if (n == 0) return std::nullopt;
    // Grouped by what they are written as, in the order of the table: „ ” as " (8).
    std::vector<std::pair<std::u32string, std::pair<std::string, size_t>>> groups;
    for (const Substitute& sub : substitutes_table) {
        auto it = substituted.find(sub.character);
        if (it == substituted.end()) continue;
        // The comparison is by content, as the group holds a u32string. A new group starts with an
        // empty list and a zero total.
        if (groups.empty() || groups.back().first != sub.as) groups.push_back({sub.as, {}});
        auto& [shown, total] = groups.back().second;
        shown += (shown.empty() ? "" : " ") + encode_utf8(sub.character);
        total += it->second;
    }
    std::string s = file.empty() ? std::string() : file + ": ";
    s += std::to_string(n) + " typographic character" + (n == 1 ? "" : "s") + " that " + code_page_title(page) +
         " lacks written as the nearest it has:";
    for (size_t i = 0; i < groups.size(); ++i)
        s += std::string(i ? ", " : " ") + groups[i].second.first + " as " + encode_utf8(groups[i].first) + " (" +
             std::to_string(groups[i].second.second) + ")";
    return s;
}

// Columns count input characters from 1, tabs as one, and so can differ from positions in the
// output: an ellipsis takes one column but writes three bytes.
std::string encode_line(CodePage page, const std::u32string& line, int line_number, EncodeReport& report) {
    std::string out;
    out.reserve(line.size());
    int column = 0;
    for (char32_t c : line) {
        ++column;
        // Tabs must be let through before the test below, which would report them as control
        // characters.
        if (c == '\t') {
            out += '\t';
            continue;
        }
        // Control characters skip both the page and the substitutes and fall through to the
        // report.
        if (c >= 0x20 && c != 0x7F) {
            if (auto b = from_unicode(page, c)) {
                out += char(*b);
                continue;
            }
            const std::u32string as = typographic_substitute(c);
            if (!as.empty()) {
                ++report.substituted[c];
                // The result is used without a test, which holds because the replacements are
                // plain ASCII quotes, hyphens and dots.
                for (char32_t a : as) out += char(*from_unicode(page, a));
                continue;
            }
        }
        // Encoding goes on after a character without a code, so one run can report them all; the
        // question mark merely holds its place.
        report.unmapped.push_back({report.file, line_number, column, c, page});
        out += '?';
    }
    return out;
}

// Counts over all reports before listing, so that the closing line can say how many were left out
// beyond max_listed_characters.
void throw_if_unmapped(const std::vector<EncodeReport>& reports) {
    size_t total = 0;
    for (const EncodeReport& r : reports) total += r.unmapped.size();
    if (total == 0) return;
    std::vector<std::string> lines;
    for (const EncodeReport& r : reports)
        for (const UnmappedCharacter& u : r.unmapped)
            if (lines.size() < max_listed_characters) lines.push_back(u.message());
    if (total > lines.size()) lines.push_back("... and " + std::to_string(total - lines.size()) + " more");
    // A single character needs no heading or indentation; its own message is the whole failure.
    if (total == 1) throw Failure(lines[0]);
    std::string text = std::to_string(total) + " characters have no code in the code page (write them otherwise):";
    for (const std::string& l : lines) text += "\n  " + l;
    throw Failure(text);
}

Bytes code_page_entry_bytes(CodePage page) {
    const std::string s = std::string(code_page_name(page)) + "\r\n";
    return Bytes(s.begin(), s.end());
}

CodePage code_page_of_entry(const Bytes& entry) {
    // The view from trim points into a temporary that dies with this statement, so the text must
    // be copied here. Trimming removes the line end that code_page_entry_bytes adds.
    const std::string text(vorx::trim(std::string(entry.begin(), entry.end())));
    if (auto page = parse_code_page(text)) return *page;
    throw Failure(std::string(code_page_entry) + " names the code page " + quoted_text(text) +
                  ", which the kit does not know (852 or mazovia)");
}

// An archive without the entry counts as 852. One whose entry is empty or names another page fails
// instead of falling back.
CodePage read_code_page(const ArchiveReader& archive) {
    const DirectoryRecord* r = archive.find(code_page_entry);
    if (!r) return CodePage::cp852;
    // The limit keeps an oversized entry from being loaded whole; just its first 64 bytes are
    // judged and quoted.
    return code_page_of_entry(archive.read(*r, 64));
}

}  // namespace vorx

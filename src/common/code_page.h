// The code pages a magazine's texts may be written in: code page 852 (the DOS Latin-2 page, the
// default) and Mazovia (the Polish letters at their Mazovia places, the rest as code page 437).
// The reader draws a text's bytes with the font's glyphs and knows no code page; the kit encodes
// the editors' UTF-8 into one of these and decodes entries back.
//
// Encoding maps the typographic characters neither code page has to their nearest (quotation
// marks to " and ', dashes to -, the ellipsis to ...), counting them, and notes every other
// character the code page lacks with its place, so that a text's faults are named in one run:
//
//   EncodeReport report("articles/a.txt");
//   std::string bytes = encode_line(CodePage::cp852, decode_utf8(line), line_number, report);
//   ...
//   if (auto w = report.substitutes_warning()) warn(*w);
//   throw_if_unmapped({report});        // Failure listing each character, file, line, column
//
// A magazine written in Mazovia says so in an entry of its archive (code_page_entry) that the
// reader never asks for; read_code_page gives the code page of an archive.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace vorx {

class ArchiveReader;

enum class CodePage { cp852, mazovia };

// "852" or "mazovia" (letter case aside; "cp852" too); nothing for any other name.
std::optional<CodePage> parse_code_page(const std::string& name);
// "852" or "mazovia", as the manifest and --code-page take them.
const char* code_page_name(CodePage page);
// "code page 852" or "Mazovia", for messages.
std::string code_page_title(CodePage page);

// The character byte b stands for; bytes below 128 are ASCII, the control bytes for themselves.
char32_t to_unicode(CodePage page, uint8_t b);
// The byte of a character in the code page; nothing when it has none.
std::optional<uint8_t> from_unicode(CodePage page, char32_t c);
// The character a DOS font draws for byte b on the screen: byte 0 a space, the other control
// bytes (1..31) and 127 the symbols of code page 437's glyphs (☺ ... ▼, ⌂), the rest what the
// code page says. What the export's pages and the reader's screen text both show.
char32_t shown_character(CodePage page, uint8_t b);
// Bytes in the code page to UTF-8.
std::string decode_to_utf8(CodePage page, const std::string& bytes);
std::string decode_to_utf8(CodePage page, const Bytes& bytes);

// The characters a typographic character is written as where the code page lacks it („ ” “ to
// ", ‘ ’ ‚ to ', dashes to -, … to ...); empty for any other character.
std::u32string typographic_substitute(char32_t c);

// A character of a text that the code page has no byte for (or a control character), where it
// stands: line and column counted from 1, the column in characters of the source line.
struct UnmappedCharacter {
    std::string file;  // may be empty: the caller names the text
    int line = 0;
    int column = 0;
    char32_t character = 0;
    CodePage page = CodePage::cp852;
    // "FILE: line 3: character U+20AC '€' has no code in code page 852 (column 7)"
    std::string message() const;
};

// What encoding one text met: the typographic characters mapped to their nearest, with counts,
// and the characters it could not encode.
struct EncodeReport {
    explicit EncodeReport(std::string file_name = {}) : file(std::move(file_name)) {}
    std::string file;
    std::map<char32_t, size_t> substituted;
    std::vector<UnmappedCharacter> unmapped;

    size_t substitutes() const;
    // "FILE: 12 typographic characters that code page 852 lacks written as their nearest:
    // 8 „ ” as ", 4 — as -"; nothing when none was met.
    std::optional<std::string> substitutes_warning(CodePage page) const;
};

// One line of text (no line end) in the code page: typographic characters substituted, a tab
// kept as a tab; a character without a byte, and a control character other than the tab, is
// noted in report with its place and written as '?'.
std::string encode_line(CodePage page, const std::u32string& line, int line_number, EncodeReport& report);

// Failure listing every unmapped character of the reports, one a line (at most
// max_listed_characters, then how many more), when there is any; nothing otherwise.
constexpr size_t max_listed_characters = 200;
void throw_if_unmapped(const std::vector<EncodeReport>& reports);

// The archive entry that records a magazine's code page when it is not 852: its name, its bytes
// ("mazovia" and CR LF), and the code page an archive's texts are in (852 without the entry).
// Failure when the entry names a code page the kit does not know.
inline constexpr char code_page_entry[] = "codepage.txt";
Bytes code_page_entry_bytes(CodePage page);
CodePage code_page_of_entry(const Bytes& entry);
CodePage read_code_page(const ArchiveReader& archive);

}  // namespace vorx

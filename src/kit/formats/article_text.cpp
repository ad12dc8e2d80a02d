#include "kit/formats/article_text.h"

#include <algorithm>
#include <cstdio>

#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/cp852.h"
#include "kit/formats/typesetting.h"

namespace kit {

namespace {

constexpr char32_t soft_hyphen = 0x00AD, word_joiner = 0x2060;

bool is_page_break(const std::u32string& line) { return line == U"\f" || line == U"\\f"; }

// One source line as a paragraph in the code page: tabs expanded, the soft hyphens and word
// joiners taken out and their places kept. Each piece between them is encoded on its own, the
// columns of what it lacks counted in the whole line.
Paragraph encode_paragraph(CodePage page, const std::u32string& line, int number, EncodeReport& report) {
    Paragraph paragraph;
    size_t piece = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        const bool mark = i < line.size() && (line[i] == soft_hyphen || line[i] == word_joiner);
        if (i < line.size() && !mark) continue;
        const size_t first_unmapped = report.unmapped.size();
        for (char b : encode_line(page, line.substr(piece, i - piece), number, report)) {
            if (b == '\t')
                paragraph.bytes += "    ";
            else
                paragraph.bytes += b;
        }
        for (size_t u = first_unmapped; u < report.unmapped.size(); ++u) report.unmapped[u].column += int(piece);
        if (mark)
            (line[i] == soft_hyphen ? paragraph.soft_hyphens : paragraph.word_joiners)
                .push_back(paragraph.bytes.size());
        piece = i + 1;
    }
    return paragraph;
}

}  // namespace

std::vector<std::string> wrap_article(const std::string& utf8, CodePage page, EncodeReport& report,
                                      const Typesetting& rules, TypesetCounts* counts) {
    TypesetCounts uncounted;
    if (!counts) counts = &uncounted;
    std::vector<std::string> lines;
    int number = 0;
    size_t pos = 0;
    bool page_broken = false;  // the previous source line was a page break
    while (pos <= utf8.size()) {
        size_t end = utf8.find('\n', pos);
        if (end == std::string::npos) end = utf8.size();
        std::string raw = utf8.substr(pos, end - pos);
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::u32string line;
        try {
            line = decode_utf8(raw);
        } catch (const KitError& e) {
            throw KitError("line " + std::to_string(number) + ": " + e.what());
        }
        const bool after_break = page_broken;
        page_broken = false;
        if (is_page_break(line)) {
            size_t on_page = lines.size() % article_page_lines;
            if (on_page != 0) lines.resize(lines.size() + (article_page_lines - on_page));
            page_broken = true;
        } else if (line.empty() && !lines.empty() && lines.size() % article_page_lines == 0 && !after_break) {
            // An empty line that the text's flow brings to the top of a page is left out, as a
            // typesetter would; after a page break it stays.
        } else {
            set_paragraph(encode_paragraph(page, line, number, report), page, rules, size_t(article_line_chars), lines,
                          *counts);
        }
        pos = end + 1;
    }
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    return lines;
}

std::vector<std::string> wrap_article(const std::string& utf8) {
    EncodeReport report;
    std::vector<std::string> lines = wrap_article(utf8, CodePage::cp852, report);
    throw_if_unmapped({report});
    return lines;
}

Bytes make_article(const std::string& utf8, CodePage page, EncodeReport& report, const Typesetting& rules,
                   TypesetCounts* counts) {
    std::vector<std::string> lines = wrap_article(utf8, page, report, rules, counts);
    Bytes out;
    out.reserve(lines.size() * article_line_bytes);
    for (const std::string& line : lines) {
        out.insert(out.end(), line.begin(), line.end());
        out.insert(out.end(), size_t(article_line_chars) - line.size(), uint8_t(' '));
        out.push_back(13);
        out.push_back(10);
    }
    // The reader lets the left-hand page run to size / 680 - 1, so a text that ends exactly at
    // the end of a page would offer one more turn, onto an empty right-hand page. Leaving off
    // the last line end (which is never drawn) keeps the last page of text on the right.
    if (!lines.empty() && lines.size() % article_page_lines == 0) out.resize(out.size() - 2);
    if (out.size() > max_article_bytes)
        throw KitError(std::to_string(utf8.size()) + " bytes of text make an article of " + std::to_string(out.size()) +
                       " bytes (" + std::to_string(lines.size()) + " lines of 40 bytes), more than the " +
                       std::to_string(max_article_bytes) + " bytes the reader holds (750 lines, 44 pages)");
    return out;
}

Bytes make_article(const std::string& utf8) {
    EncodeReport report;
    Bytes article = make_article(utf8, CodePage::cp852, report);
    throw_if_unmapped({report});
    return article;
}

std::string article_to_text(const Bytes& entry, CodePage page) {
    // Only text turns back into text: the code page's characters and the line ends.
    for (size_t i = 0; i < entry.size(); ++i)
        if ((entry[i] < 0x20 && entry[i] != '\r' && entry[i] != '\n') || entry[i] == 0x7F) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "%02Xh", entry[i]);
            throw KitError("not an article: byte " + std::string(byte) + " at offset " + std::to_string(i) +
                           " is no character of a text (is it another entry?)");
        }
    std::string text;
    for (size_t line = 0; line * article_line_bytes < entry.size(); ++line) {
        if (line > 0 && line % article_page_lines == 0) text += "\f\n";
        size_t start = line * article_line_bytes;
        size_t n = std::min<size_t>(article_line_chars, entry.size() - start);
        const std::string chars(entry.begin() + long(start), entry.begin() + long(start + n));
        text += decode_to_utf8(page, std::string(vorx::trim_end(chars, std::string_view(" \0", 2)))) + "\n";
    }
    return text;
}

}  // namespace kit

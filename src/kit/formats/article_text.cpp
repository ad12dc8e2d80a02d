#include "kit/formats/article_text.h"

#include <algorithm>
#include <cstdio>

#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/cp852.h"

namespace kit {

namespace {

bool is_page_break(const std::u32string& line) { return line == U"\f" || line == U"\\f"; }

// One source paragraph (code page 852 bytes, tabs expanded) wrapped into lines.
void wrap_paragraph(const std::string& text, std::vector<std::string>& out) {
    if (text.empty()) {
        out.emplace_back();
        return;
    }
    size_t start = 0;
    while (text.size() - start > size_t(article_line_chars)) {
        // The last space at which the line may end: the break lies at position start + p with
        // p <= 38, so the line is text[start, start + p).
        size_t p = std::string::npos;
        for (size_t k = size_t(article_line_chars); k > 0; --k)
            if (text[start + k] == ' ' && text[start + k - 1] != ' ') {
                p = k;
                break;
            }
        if (p == std::string::npos) {
            // No word boundary: a word longer than a line, or nothing but indentation before it.
            out.push_back(text.substr(start, article_line_chars));
            start += article_line_chars;
        } else {
            out.push_back(text.substr(start, p));
            start += p;
            while (start < text.size() && text[start] == ' ') ++start;
        }
        if (start == text.size()) return;
    }
    out.push_back(std::string(vorx::trim_end(std::string_view(text).substr(start), " ")));
}

}  // namespace

std::vector<std::string> wrap_article(const std::string& utf8, CodePage page, EncodeReport& report) {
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
            std::string bytes;
            for (char b : encode_line(page, line, number, report)) {
                if (b == '\t')
                    bytes += "    ";
                else
                    bytes += b;
            }
            wrap_paragraph(bytes, lines);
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

Bytes make_article(const std::string& utf8, CodePage page, EncodeReport& report) {
    std::vector<std::string> lines = wrap_article(utf8, page, report);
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

/*
 * Copies text while checking it as UTF-8, turning control characters and malformed bytes into
 * visible hex escapes. shown_text makes one pass, deciding on a whole sequence before any of it is
 * written; the other two functions build on it, one line by line and one by adding quotes.
 */
#include "common/shown_text.h"

#include <algorithm>
#include <cstddef>

namespace vorx {

std::string shown_text(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        // The high half of the byte comes first: 1Bh is written as \x1B.
        out += hex[c >> 4];
        out += hex[c & 15];
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                escape(c);
            else
                out += char(c);
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here (0: none).
        size_t length = 0;
        // Only the second byte's range depends on the lead byte. The narrower bounds below shut
        // out overlong forms (E0h, F0h), surrogates (EDh) and values above U+10FFFF (F4h).
        unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        }
        // The length test comes first, so the loop never reads past the end of a sequence that is
        // cut short.
        bool good = length != 0 && i + length <= n;
        for (size_t k = 1; good && k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            good = k == 1 ? d >= low && d <= high : d >= 0x80 && d <= 0xBF;
        }
        if (!good) {
            // Only the lead byte is given up and the scan resumes at the next one, so E2h followed
            // by "A" shows as \xE2A.
            escape(c);
            ++i;
            continue;
        }
        // U+009B is C2h 9Bh and shows as \xC2\x9B. The second byte is there to read, since the
        // sequence has just passed as good.
        const bool c1_control = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        for (size_t k = 0; k < length; ++k) {
            if (c1_control)
                escape(static_cast<unsigned char>(text[i + k]));
            else
                out += text[i + k];
        }
        i += length;
    }
    return out;
}

std::string shown_lines(std::string_view text) {
    std::string out;
    for (size_t start = 0; start <= text.size();) {
        // The break is kept out of the piece, as shown_text would escape it as \x0A. With no break
        // left, find gives npos and min turns that into the text's end.
        const size_t end = std::min(text.find('\n', start), text.size());
        out += shown_text(text.substr(start, end - start));
        // Leaving before the break is added keeps the ending as it was: "a" gains none, and "a\n"
        // keeps its one after a last, empty piece.
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string quoted_text(std::string_view text) { return "'" + shown_text(text) + "'"; }

}  // namespace vorx

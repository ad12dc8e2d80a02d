// Text as a terminal shows it safely: what a message prints of a name it did not make (a file's
// own name, an archive's or a zip's entry name) can hold control characters that move the
// cursor, clear the screen or retitle the window. Each such byte is written as \xNN; the rest
// stands as it is (UTF-8 letters included). Standard library only: every layer uses it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace vorx {

// Bytes shown as \xNN: C0 controls and DEL; C1 controls written in UTF-8 (U+0080-U+009F, which
// a UTF-8 terminal obeys as controls, CSI among them), each of their two bytes; and every byte
// that is not part of a well-formed UTF-8 sequence. A backslash stands as it is.
inline std::string shown_text(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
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
        bool good = length != 0 && i + length <= n;
        for (size_t k = 1; good && k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            good = k == 1 ? d >= low && d <= high : d >= 0x80 && d <= 0xBF;
        }
        if (!good) {
            escape(c);
            ++i;
            continue;
        }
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

// The same for text of whole lines: each line shown_text, the line breaks kept.
inline std::string shown_lines(std::string_view text) {
    std::string out;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        out += shown_text(text.substr(start, end - start));
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// text in single quotes, bytes outside printable ASCII written as \xNN: for messages.
inline std::string printable(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string q = "'";
    for (unsigned char c : text) {
        if (c >= 0x20 && c <= 0x7E) {
            q += char(c);
        } else {
            q += "\\x";
            q += hex[c >> 4];
            q += hex[c & 15];
        }
    }
    return q + "'";
}

}  // namespace vorx

/*
 * Converts between code page 852 bytes, Unicode code points and UTF-8, with char32_t as the form
 * in the middle. One table serves both directions of the code page, read by index one way and
 * searched the other. Malformed UTF-8 ends in a Failure, while a character the code page lacks is
 * an empty result for the caller to handle. No state is kept between calls.
 */
#include "common/cp852.h"

#include <cstdio>

#include "common/failure.h"

namespace vorx {

namespace {

// Bytes 128..255 of code page 852.
constexpr char16_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

}  // namespace

// The table starts at byte 128, so 80h reads index 0 and gives U+00C7.
char32_t cp852_to_unicode(uint8_t b) { return b < 128 ? char32_t(b) : char32_t(upper_half[b - 128]); }

std::optional<uint8_t> unicode_to_cp852(char32_t c) {
    if (c < 128) return uint8_t(c);
    // The index found is the byte less 128: U+0105 stands at index 37, which gives 165 (A5h).
    for (int i = 0; i < 128; ++i)
        if (upper_half[i] == c) return uint8_t(128 + i);
    return std::nullopt;
}

std::u32string decode_utf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    // A text shorter than three bytes compares unequal here, so an empty one simply gives an empty
    // result.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    // The column counts bytes, not characters, and a byte-order mark at the start counts too.
    auto not_utf8 = [&](size_t at, const char* how) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%02Xh", unsigned(uint8_t(text[at])));
        return Failure(std::string("not UTF-8: byte ") + byte + " at column " + std::to_string(at + 1) + how +
                       "; save the file as UTF-8");
    };
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        int extra;
        char32_t c;
        if (b < 0x80) {
            extra = 0;
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            // A continuation byte (80h..BFh) with no lead byte before it, or F8h and above.
            throw not_utf8(i, "");
        }
        for (int k = 1; k <= extra; ++k) {
            // Checked before the byte is read; the message points at the lead byte, where the
            // character begins.
            if (i + k >= text.size()) throw not_utf8(i, " begins a character that is cut short");
            uint8_t t = uint8_t(text[i + k]);
            if ((t & 0xC0) != 0x80) throw not_utf8(i, "");
            // Each continuation byte adds six low bits: C4h 85h starts as 4 and becomes 4 * 64 + 5
            // = 105h.
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr char32_t least[4] = {0, 0x80, 0x800, 0x10000};
        // Refuses a character written in more bytes than it needs (C0h 80h gives 0, below the 80h
        // that two bytes start from), values past Unicode's end, and surrogates.
        if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) throw not_utf8(i, "");
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return out;
}

// The value is not checked, so the caller passes a real character; U+0105 comes out as C4h 85h.
std::string encode_utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

std::string encode_utf8(const std::u32string& text) {
    std::string s;
    for (char32_t c : text) s += encode_utf8(c);
    return s;
}

std::string cp852_to_utf8(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) s += encode_utf8(cp852_to_unicode(b));
    return s;
}

std::string describe_character(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    std::string s = code;
    // Control characters, the C1 range included, get their code alone, so none of them is put raw
    // into a message.
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) s += " '" + encode_utf8(c) + "'";
    return s;
}

}  // namespace vorx

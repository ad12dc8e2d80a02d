// Code page 852, the DOS code page of the magazine's font and texts, against Unicode, and the
// UTF-8 the editors write their sources in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorx {

// The Unicode character that byte b shows in code page 852. Bytes below 128 are ASCII; the
// control bytes 0..31 and 127 stand for themselves.
char32_t cp852_to_unicode(uint8_t b);

// The code page 852 byte of a Unicode character; nothing when the code page has none.
std::optional<uint8_t> unicode_to_cp852(char32_t c);

// UTF-8 to code points. Failure "invalid UTF-8 at byte N" for malformed input; a byte-order
// mark at the start is dropped.
std::u32string decode_utf8(const std::string& text);

std::string encode_utf8(const std::u32string& text);
std::string encode_utf8(char32_t c);

// Code page 852 bytes to UTF-8, for messages and for turning entries back into text.
std::string cp852_to_utf8(const std::string& bytes);

// "U+0104 'Ą'" for messages.
std::string describe_character(char32_t c);

}  // namespace vorx

// Text handled as ASCII bytes: blanks cut from the ends of a line, the letters A-Z and a-z put in
// one case. Every other byte (a code page's letters, UTF-8) stands as it is, whatever the locale.
// Standard library only: every layer uses it.
#pragma once

#include <string>
#include <string_view>

namespace vorx {

// What a line of a text file may end or begin with: space, tab, carriage return, line feed.
inline constexpr std::string_view ascii_blanks = " \t\r\n";

// The text without the bytes of `blanks` at its start, its end, or both. The view points into
// `text`: keep what it is taken from alive, or make a std::string of it.
constexpr std::string_view trim_start(std::string_view text, std::string_view blanks = ascii_blanks) {
    const size_t b = text.find_first_not_of(blanks);
    return b == std::string_view::npos ? std::string_view() : text.substr(b);
}

constexpr std::string_view trim_end(std::string_view text, std::string_view blanks = ascii_blanks) {
    const size_t e = text.find_last_not_of(blanks);
    return e == std::string_view::npos ? std::string_view() : text.substr(0, e + 1);
}

constexpr std::string_view trim(std::string_view text, std::string_view blanks = ascii_blanks) {
    return trim_end(trim_start(text, blanks), blanks);
}

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace vorx

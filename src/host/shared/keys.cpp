#include "host/shared/keys.h"

#include "common/ascii_text.h"
#include "host/shared/pc_keys.h"

namespace host {

namespace {

// The keys a script names besides the letters, the digits and shift, under the PC keyboard's
// names for them (pc_keys.h).
constexpr std::string_view script_key_names[] = {
    "esc", "enter", "space", "up", "down", "left", "right", "kp2", "kp4", "kp6", "kp8",
};

// The keys of the US layout that type one character plain and another shifted, besides the
// letters: the digits with the characters over them, and the punctuation.
struct TypingKey {
    char plain;
    char shifted;
    std::string_view pc_name;
};

constexpr TypingKey typing_keys[] = {
    {'1', '!', "1"},         {'2', '@', "2"},           {'3', '#', "3"},        {'4', '$', "4"},
    {'5', '%', "5"},         {'6', '^', "6"},           {'7', '&', "7"},        {'8', '*', "8"},
    {'9', '(', "9"},         {'0', ')', "0"},           {'`', '~', "grave"},    {'-', '_', "minus"},
    {'=', '+', "equals"},    {'[', '{', "lbracket"},    {']', '}', "rbracket"}, {'\\', '|', "backslash"},
    {';', ':', "semicolon"}, {'\'', '"', "apostrophe"}, {',', '<', "comma"},    {'.', '>', "period"},
    {'/', '?', "slash"},
};

// A key of the table by its name; every name used here is one of the table's.
machine::KeyCode pc_key(std::string_view name) { return pc_key_named(name).value(); }

bool letter(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<machine::KeyCode> key_by_name(std::string_view name) {
    if (name == "shift") return left_shift;
    if (name.size() == 1 && (letter(name[0]) || digit(name[0]))) return pc_key(name);
    for (std::string_view n : script_key_names)
        if (n == name) return pc_key(name);
    return std::nullopt;
}

std::optional<TypedKey> key_for_char(char c) {
    const bool upper = c >= 'A' && c <= 'Z';
    c = vorx::ascii_lower(c);
    if (letter(c)) return TypedKey{pc_key(std::string_view(&c, 1)), upper};
    if (c == ' ') return TypedKey{pc_key("space"), false};
    for (const TypingKey& k : typing_keys) {
        if (c == k.plain) return TypedKey{pc_key(k.pc_name), false};
        if (c == k.shifted) return TypedKey{pc_key(k.pc_name), true};
    }
    return std::nullopt;
}

}  // namespace host

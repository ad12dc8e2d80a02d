#include "host/shared/keys.h"

#include <cstdint>

#include "host/shared/pc_keys.h"

namespace host {

namespace {

// The script's names of keys that the PC keyboard's table names otherwise.
struct ScriptName {
    std::string_view name;
    std::string_view pc_name;
};

constexpr ScriptName script_names[] = {
    {"esc", "esc"},     {"enter", "enter"}, {"space", "space"}, {"up", "up"},   {"down", "down"}, {"left", "left"},
    {"right", "right"}, {"kp8", "kp8"},     {"kp2", "kp2"},     {"kp4", "kp4"}, {"kp6", "kp6"},   {"shift", "lshift"},
};

machine::KeyCode main_block_key(char c) { return *pc_key_named(std::string_view(&c, 1)); }

// Punctuation of the US layout: the unshifted and the shifted character of each key.
struct Punctuation {
    char plain;
    char shifted;
    uint8_t make;
};

constexpr Punctuation punctuation[] = {
    {'`', '~', 0x29}, {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'\\', '|', 0x2B},
    {';', ':', 0x27}, {'\'', '"', 0x28}, {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},
};

// Shifted digits on the US layout: !@#$%^&*() over 1..9, 0.
constexpr std::string_view shifted_digits = "!@#$%^&*()";

// The keys of the letters a..z and the digits 0..9 of the main block.
machine::KeyCode letter_key(char lower) { return main_block_key(lower); }
machine::KeyCode digit_key(char digit) { return main_block_key(digit); }

}  // namespace

std::optional<machine::KeyCode> key_by_name(std::string_view name) {
    for (const ScriptName& n : script_names)
        if (n.name == name) return pc_key_named(n.pc_name);
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z') return letter_key(c);
        if (c >= '0' && c <= '9') return digit_key(c);
    }
    return std::nullopt;
}

std::optional<TypedKey> key_for_char(char c) {
    if (c >= 'a' && c <= 'z') return TypedKey{letter_key(c), false};
    if (c >= 'A' && c <= 'Z') return TypedKey{letter_key(char(c - 'A' + 'a')), true};
    if (c >= '0' && c <= '9') return TypedKey{digit_key(c), false};
    if (c == ' ') return TypedKey{*pc_key_named("space"), false};
    if (size_t i = shifted_digits.find(c); i != std::string_view::npos)
        return TypedKey{digit_key(i == 9 ? '0' : char('1' + i)), true};
    for (const Punctuation& p : punctuation) {
        if (c == p.plain) return TypedKey{{p.make, false}, false};
        if (c == p.shifted) return TypedKey{{p.make, false}, true};
    }
    return std::nullopt;
}

}  // namespace host

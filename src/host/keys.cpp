/*
 * Turns key names and typed characters into set-1 key codes for a US layout. key_by_name answers
 * with a key alone, while key_for_char also says whether shift goes with it. Both rely on the same
 * letter and digit helpers, and both give nullopt for what they do not know.
 */
#include "host/keys.h"

#include <array>
#include <cstdint>

namespace host {

namespace {

// Set-1 make codes of the letters a..z.
constexpr std::array<uint8_t, 26> letter_codes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a..m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n..z
};

// Digits 1..9 are 02h..0Ah, 0 is 0Bh.
constexpr uint8_t digit_code(char d) { return d == '0' ? 0x0B : uint8_t(0x01 + (d - '0')); }

// The flag in a key is what tells twins apart: "up" and "kp8" share make code 48h and differ only
// there.
struct Named {
    std::string_view name;
    machine::KeyCode key;
};

constexpr Named named_keys[] = {
    {"esc", {0x01, false}},   {"enter", {0x1C, false}}, {"space", {0x39, false}},
    {"up", {0x48, true}},     {"down", {0x50, true}},   {"left", {0x4B, true}},
    {"right", {0x4D, true}},  {"kp8", {0x48, false}},   {"kp2", {0x50, false}},
    {"kp4", {0x4B, false}},   {"kp6", {0x4D, false}},   {"shift", left_shift},
};

// Punctuation of the US layout: the unshifted and the shifted character of each key.
struct Punctuation {
    char plain;
    char shifted;
    uint8_t make;
};

constexpr Punctuation punctuation[] = {
    {'`', '~', 0x29}, {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'[', '{', 0x1A},
    {']', '}', 0x1B}, {'\\', '|', 0x2B}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},
};

// Shifted digits on the US layout: !@#$%^&*() over 1..9, 0.
constexpr std::string_view shifted_digits = "!@#$%^&*()";

}  // namespace

// The letter indexes the table directly, so it must be within 'a'..'z': 'c' gives index 2, code
// 2Eh.
machine::KeyCode letter_key(char lower) { return {letter_codes[size_t(lower - 'a')], false}; }
machine::KeyCode digit_key(char digit) { return {digit_code(digit), false}; }

std::optional<machine::KeyCode> key_by_name(std::string_view name) {
    for (const Named& n : named_keys)
        if (n.name == name) return n.key;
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
    if (c == ' ') return TypedKey{{0x39, false}, false};
    // The place in the string gives the digit: '!' at 0 is '1', '(' at 8 is '9', and ')' at 9 must
    // turn back to '0'.
    if (size_t i = shifted_digits.find(c); i != std::string_view::npos)
        return TypedKey{digit_key(i == 9 ? '0' : char('1' + i)), true};
    for (const Punctuation& p : punctuation) {
        if (c == p.plain) return TypedKey{{p.make, false}, false};
        if (c == p.shifted) return TypedKey{{p.make, false}, true};
    }
    // Control characters such as newline and tab, and characters outside ASCII, end here.
    return std::nullopt;
}

}  // namespace host

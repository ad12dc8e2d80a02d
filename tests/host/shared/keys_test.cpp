/*
 * Checks four lookups, from key names, typed characters, SDL scancodes and browser codes, against
 * make codes and extended flags written out by hand. Each lookup returns an optional, so input
 * without a key is expected to come back empty. Tables pin chosen keys, while sweeps over a to z
 * and over printable ASCII also require that no two inputs collide. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "host/shared/keys.h"
#include "host/web/web_keys.h"
#include "host/window/sdl_keys.h"

namespace {

// The make code alone does not identify a key: 0x48 is the up arrow when extended and keypad 8
// when not, so both fields are compared.
struct Expected {
    int make;
    bool extended;
};

// A failed ASSERT leaves only this helper: an empty key is never dereferenced, and the caller's
// loop goes on to its next case. Failures are reported at these lines, so the text in what has to
// tell which case it was.
void expect_key(std::optional<machine::KeyCode> key, Expected e, const std::string& what) {
    ASSERT_TRUE(key) << what;
    EXPECT_EQ(key->make, e.make) << what;
    EXPECT_EQ(key->extended, e.extended) << what;
}

TEST(KeyNames, NameTheirSetOneKeys) {
    struct Case {
        const char* name;
        Expected key;
    };
    const Case cases[] = {
        {"esc", {0x01, false}}, {"enter", {0x1C, false}}, {"space", {0x39, false}}, {"shift", {0x2A, false}},
        {"up", {0x48, true}},   {"down", {0x50, true}},   {"left", {0x4B, true}},   {"right", {0x4D, true}},
        {"kp8", {0x48, false}}, {"kp2", {0x50, false}},   {"kp4", {0x4B, false}},   {"kp6", {0x4D, false}},
        {"a", {0x1E, false}},   {"n", {0x31, false}},     {"t", {0x14, false}},     {"q", {0x10, false}},
        {"z", {0x2C, false}},   {"m", {0x32, false}},     {"1", {0x02, false}},     {"9", {0x0A, false}},
        {"0", {0x0B, false}},
    };
    for (const Case& c : cases) expect_key(host::key_by_name(c.name), c.key, c.name);
    // Names match whole and by case: "a" is a key above, but "A" and "aa" are not.
    for (const char* unknown : {"", "f1", "tab", "aa", "kp5", "A", "-"})
        EXPECT_FALSE(host::key_by_name(unknown)) << unknown;
}

TEST(KeyNames, EveryLetterHasItsOwnKey) {
    // The set drops duplicates, so its size reaches 26 only if all the make codes differ; the
    // extended flag is left out of the comparison.
    std::set<int> codes;
    for (char c = 'a'; c <= 'z'; ++c) codes.insert(host::key_by_name(std::string(1, c))->make);
    EXPECT_EQ(codes.size(), 26u);
}

TEST(TypedCharacters, TakeShiftWhereTheUsLayoutDoes) {
    struct Case {
        char c;
        int make;
        bool shift;
    };
    // Characters on one key share its make code and differ only in shift, as '5' and '%' do on
    // 0x06.
    const Case cases[] = {
        {'t', 0x14, false},  {'T', 0x14, true},  {'5', 0x06, false}, {'%', 0x06, true},
        {')', 0x0B, true},   {' ', 0x39, false}, {'-', 0x0C, false}, {'_', 0x0C, true},
        {'.', 0x34, false},  {'>', 0x34, true},  {'/', 0x35, false}, {'?', 0x35, true},
        {'\'', 0x28, false}, {'"', 0x28, true},  {'`', 0x29, false}, {'~', 0x29, true},
    };
    for (const Case& c : cases) {
        auto k = host::key_for_char(c.c);
        ASSERT_TRUE(k) << c.c;
        EXPECT_EQ(k->key.make, c.make) << c.c;
        EXPECT_FALSE(k->key.extended) << c.c;
        EXPECT_EQ(k->shift, c.shift) << c.c;
    }
    // Printed as numbers because these characters are not readable in a message; 0x7F lies just
    // past the last printable one.
    for (char c : {'\t', '\n', '\x7F', '\xA2'}) EXPECT_FALSE(host::key_for_char(c)) << int(c);
}

// Every printable ASCII character is typed by a key of the main block, and no two characters the
// same way (a key and whether shift is held).
TEST(TypedCharacters, EveryPrintableCharacterHasAKeyOfItsOwn) {
    std::set<std::pair<int, bool>> typed;
    for (char c = 0x20; c <= 0x7E; ++c) {
        auto k = host::key_for_char(c);
        ASSERT_TRUE(k) << c;
        EXPECT_FALSE(k->key.extended) << c;
        // The insert reports false when an earlier character already took this key and shift
        // state, so the message names the later of the two.
        EXPECT_TRUE(typed.insert({k->key.make, k->shift}).second) << c;
    }
    // From 0x20 to 0x7E inclusive is 126 - 32 + 1 = 95 characters.
    EXPECT_EQ(typed.size(), 95u);
}

// The window's SDL scancodes and the browser's KeyboardEvent.code name the same keys of the PC
// keyboard.
TEST(HostKeys, SdlScancodesAndBrowserCodesMapToThePcKeyboard) {
    struct Case {
        SDL_Scancode scancode;
        const char* code;
        Expected key;
    };
    // Right Ctrl and right Alt repeat the left key's make code with the extended flag, but right
    // Shift has a code of its own. F1 to F10 run from 0x3B to 0x44, then F11 jumps to 0x57, so
    // counting on from F1 would give a wrong 0x45.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, "Escape", {0x01, false}},
        {SDL_SCANCODE_RETURN, "Enter", {0x1C, false}},
        {SDL_SCANCODE_KP_ENTER, "NumpadEnter", {0x1C, true}},
        {SDL_SCANCODE_A, "KeyA", {0x1E, false}},
        {SDL_SCANCODE_Z, "KeyZ", {0x2C, false}},
        {SDL_SCANCODE_1, "Digit1", {0x02, false}},
        {SDL_SCANCODE_0, "Digit0", {0x0B, false}},
        {SDL_SCANCODE_UP, "ArrowUp", {0x48, true}},
        {SDL_SCANCODE_KP_8, "Numpad8", {0x48, false}},
        {SDL_SCANCODE_LEFT, "ArrowLeft", {0x4B, true}},
        {SDL_SCANCODE_RIGHT, "ArrowRight", {0x4D, true}},
        {SDL_SCANCODE_DOWN, "ArrowDown", {0x50, true}},
        {SDL_SCANCODE_KP_2, "Numpad2", {0x50, false}},
        {SDL_SCANCODE_KP_0, "Numpad0", {0x52, false}},
        {SDL_SCANCODE_LSHIFT, "ShiftLeft", {0x2A, false}},
        {SDL_SCANCODE_RSHIFT, "ShiftRight", {0x36, false}},
        {SDL_SCANCODE_LCTRL, "ControlLeft", {0x1D, false}},
        {SDL_SCANCODE_RCTRL, "ControlRight", {0x1D, true}},
        {SDL_SCANCODE_LALT, "AltLeft", {0x38, false}},
        {SDL_SCANCODE_RALT, "AltRight", {0x38, true}},
        {SDL_SCANCODE_F1, "F1", {0x3B, false}},
        {SDL_SCANCODE_F10, "F10", {0x44, false}},
        {SDL_SCANCODE_F11, "F11", {0x57, false}},
        {SDL_SCANCODE_F12, "F12", {0x58, false}},
        {SDL_SCANCODE_SEMICOLON, "Semicolon", {0x27, false}},
        {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide", {0x35, true}},
        {SDL_SCANCODE_DELETE, "Delete", {0x53, true}},
        {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal", {0x53, false}},
        {SDL_SCANCODE_APOSTROPHE, "Quote", {0x28, false}},
        {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash", {0x56, false}},
    };
    for (const Case& c : cases) {
        expect_key(host::pc_key(c.scancode), c.key, "scancode " + std::to_string(int(c.scancode)));
        expect_key(host::pc_key_for_code(c.code), c.key, c.code);
    }
    EXPECT_FALSE(host::pc_key(SDL_SCANCODE_UNKNOWN));
    // Near misses: matching by prefix alone would accept "KeyAA", and reading a number without
    // checking what follows would accept "F1x". F0 and F13 lie just outside the range.
    for (const char* unknown : {"", "Key", "KeyAA", "Keya", "F0", "F13", "F1x", "Numpad", "Lang1", "Unidentified"})
        EXPECT_FALSE(host::pc_key_for_code(unknown)) << unknown;
}

}  // namespace

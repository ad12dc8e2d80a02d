/*
 * Maps an SDL scancode, which names a physical key position, to the make code and extended flag
 * the machine takes. Scancodes that run in sequence are computed from their offset, the others go
 * through a switch, and no state is kept between calls.
 */
#include "host/sdl_keys.h"

#include "host/keys.h"

namespace host {

std::optional<machine::KeyCode> pc_key(SDL_Scancode s) {
    // The two helpers differ only in the extended flag, so the choice between them decides which
    // of two keys sharing a make code is meant.
    auto plain = [](uint8_t make) { return std::optional<machine::KeyCode>(machine::KeyCode{make, false}); };
    auto extended = [](uint8_t make) { return std::optional<machine::KeyCode>(machine::KeyCode{make, true}); };

    // SDL numbers the letters alphabetically but make codes follow the keyboard's rows, so the
    // offset becomes a letter first and letter_key looks it up: offset 2 is 'c', 2Eh.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return letter_key(char('a' + (s - SDL_SCANCODE_A)));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return digit_key(char('1' + (s - SDL_SCANCODE_1)));
    // SDL puts 0 after 9, so the sum above would give ':' for it.
    if (s == SDL_SCANCODE_0) return digit_key('0');
    // F1..F10 are 3Bh..44h, so F5 is 3Fh. The run stops there because 45h and 46h are Num Lock and
    // Scroll Lock; F11 and F12 have their own cases.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return plain(uint8_t(0x3B + (s - SDL_SCANCODE_F1)));

    switch (s) {
        case SDL_SCANCODE_ESCAPE: return plain(0x01);
        case SDL_SCANCODE_MINUS: return plain(0x0C);
        case SDL_SCANCODE_EQUALS: return plain(0x0D);
        case SDL_SCANCODE_BACKSPACE: return plain(0x0E);
        case SDL_SCANCODE_TAB: return plain(0x0F);
        case SDL_SCANCODE_LEFTBRACKET: return plain(0x1A);
        case SDL_SCANCODE_RIGHTBRACKET: return plain(0x1B);
        case SDL_SCANCODE_RETURN: return plain(0x1C);
        case SDL_SCANCODE_LCTRL: return plain(0x1D);
        case SDL_SCANCODE_SEMICOLON: return plain(0x27);
        case SDL_SCANCODE_APOSTROPHE: return plain(0x28);
        case SDL_SCANCODE_GRAVE: return plain(0x29);
        case SDL_SCANCODE_LSHIFT: return plain(0x2A);
        case SDL_SCANCODE_BACKSLASH: return plain(0x2B);
        case SDL_SCANCODE_COMMA: return plain(0x33);
        case SDL_SCANCODE_PERIOD: return plain(0x34);
        case SDL_SCANCODE_SLASH: return plain(0x35);
        // Right shift has a make code of its own, unlike right Ctrl and Alt, which reuse the left
        // key's code with the extended flag.
        case SDL_SCANCODE_RSHIFT: return plain(0x36);
        case SDL_SCANCODE_KP_MULTIPLY: return plain(0x37);
        case SDL_SCANCODE_LALT: return plain(0x38);
        case SDL_SCANCODE_SPACE: return plain(0x39);
        case SDL_SCANCODE_CAPSLOCK: return plain(0x3A);
        case SDL_SCANCODE_NUMLOCKCLEAR: return plain(0x45);
        case SDL_SCANCODE_SCROLLLOCK: return plain(0x46);
        // The keypad codes run row by row, 7 8 9 minus, 4 5 6 plus, 1 2 3, 0 and period. Home, the
        // arrows and the other editing keys below reuse them with the extended flag, so 47h plain
        // is keypad 7 and 47h extended is Home.
        case SDL_SCANCODE_KP_7: return plain(0x47);
        case SDL_SCANCODE_KP_8: return plain(0x48);
        case SDL_SCANCODE_KP_9: return plain(0x49);
        case SDL_SCANCODE_KP_MINUS: return plain(0x4A);
        case SDL_SCANCODE_KP_4: return plain(0x4B);
        case SDL_SCANCODE_KP_5: return plain(0x4C);
        case SDL_SCANCODE_KP_6: return plain(0x4D);
        case SDL_SCANCODE_KP_PLUS: return plain(0x4E);
        case SDL_SCANCODE_KP_1: return plain(0x4F);
        case SDL_SCANCODE_KP_2: return plain(0x50);
        case SDL_SCANCODE_KP_3: return plain(0x51);
        case SDL_SCANCODE_KP_0: return plain(0x52);
        case SDL_SCANCODE_KP_PERIOD: return plain(0x53);
        case SDL_SCANCODE_NONUSBACKSLASH: return plain(0x56);
        case SDL_SCANCODE_F11: return plain(0x57);
        case SDL_SCANCODE_F12: return plain(0x58);

        case SDL_SCANCODE_KP_ENTER: return extended(0x1C);
        case SDL_SCANCODE_RCTRL: return extended(0x1D);
        case SDL_SCANCODE_KP_DIVIDE: return extended(0x35);
        case SDL_SCANCODE_RALT: return extended(0x38);
        case SDL_SCANCODE_HOME: return extended(0x47);
        case SDL_SCANCODE_UP: return extended(0x48);
        case SDL_SCANCODE_PAGEUP: return extended(0x49);
        case SDL_SCANCODE_LEFT: return extended(0x4B);
        case SDL_SCANCODE_RIGHT: return extended(0x4D);
        case SDL_SCANCODE_END: return extended(0x4F);
        case SDL_SCANCODE_DOWN: return extended(0x50);
        case SDL_SCANCODE_PAGEDOWN: return extended(0x51);
        case SDL_SCANCODE_INSERT: return extended(0x52);
        case SDL_SCANCODE_DELETE: return extended(0x53);
        case SDL_SCANCODE_LGUI: return extended(0x5B);
        case SDL_SCANCODE_RGUI: return extended(0x5C);
        case SDL_SCANCODE_APPLICATION: return extended(0x5D);
        // Print Screen and Pause are among the keys that end here.
        default: return std::nullopt;
    }
}

}  // namespace host

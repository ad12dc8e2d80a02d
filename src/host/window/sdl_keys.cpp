/*
 * Turns an SDL scancode into the machine's key code by way of a key name. pc_key works out the
 * name for letters, digits and function keys from their place in SDL's numbering and looks the
 * others up in a table, then has pc_key_named turn the name into the code. Scancodes stand for
 * places on the keyboard, so the user's layout does not change the result.
 */
#include "host/window/sdl_keys.h"

#include <string>
#include <string_view>

#include "host/shared/pc_keys.h"

namespace host {

namespace {

// Pairs a scancode with a name handed to pc_key_named, so the spelling must be one that function
// knows.
struct SdlKey {
    SDL_Scancode scancode;
    std::string_view pc_name;
};

// The keys beside the letters, digits and function keys (which follow from SDL's order).
constexpr SdlKey sdl_keys[] = {
    {SDL_SCANCODE_ESCAPE, "esc"},
    {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equals"},
    {SDL_SCANCODE_BACKSPACE, "backspace"},
    {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_LEFTBRACKET, "lbracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "rbracket"},
    {SDL_SCANCODE_RETURN, "enter"},
    {SDL_SCANCODE_LCTRL, "lctrl"},
    {SDL_SCANCODE_SEMICOLON, "semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "apostrophe"},
    {SDL_SCANCODE_GRAVE, "grave"},
    {SDL_SCANCODE_LSHIFT, "lshift"},
    {SDL_SCANCODE_BACKSLASH, "backslash"},
    {SDL_SCANCODE_COMMA, "comma"},
    {SDL_SCANCODE_PERIOD, "period"},
    {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_RSHIFT, "rshift"},
    {SDL_SCANCODE_KP_MULTIPLY, "kp_multiply"},
    {SDL_SCANCODE_LALT, "lalt"},
    {SDL_SCANCODE_SPACE, "space"},
    {SDL_SCANCODE_CAPSLOCK, "capslock"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "numlock"},
    {SDL_SCANCODE_SCROLLLOCK, "scrolllock"},
    {SDL_SCANCODE_KP_7, "kp7"},
    {SDL_SCANCODE_KP_8, "kp8"},
    {SDL_SCANCODE_KP_9, "kp9"},
    {SDL_SCANCODE_KP_MINUS, "kp_minus"},
    {SDL_SCANCODE_KP_4, "kp4"},
    {SDL_SCANCODE_KP_5, "kp5"},
    {SDL_SCANCODE_KP_6, "kp6"},
    {SDL_SCANCODE_KP_PLUS, "kp_plus"},
    {SDL_SCANCODE_KP_1, "kp1"},
    {SDL_SCANCODE_KP_2, "kp2"},
    {SDL_SCANCODE_KP_3, "kp3"},
    {SDL_SCANCODE_KP_0, "kp0"},
    {SDL_SCANCODE_KP_PERIOD, "kp_period"},
    {SDL_SCANCODE_NONUSBACKSLASH, "nonus_backslash"},
    {SDL_SCANCODE_KP_ENTER, "kp_enter"},
    {SDL_SCANCODE_RCTRL, "rctrl"},
    {SDL_SCANCODE_KP_DIVIDE, "kp_divide"},
    {SDL_SCANCODE_RALT, "ralt"},
    {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_PAGEUP, "pageup"},
    {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_RIGHT, "right"},
    {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_DOWN, "down"},
    {SDL_SCANCODE_PAGEDOWN, "pagedown"},
    {SDL_SCANCODE_INSERT, "insert"},
    {SDL_SCANCODE_DELETE, "delete"},
    {SDL_SCANCODE_LGUI, "lgui"},
    {SDL_SCANCODE_RGUI, "rgui"},
    {SDL_SCANCODE_APPLICATION, "menu"},
};

}  // namespace

std::optional<machine::KeyCode> pc_key(SDL_Scancode s) {
    // The offset from A picks the letter: SDL_SCANCODE_C is 2 past A, giving "c".
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return pc_key_named(std::string(1, char('a' + (s - SDL_SCANCODE_A))));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return pc_key_named(std::string(1, char('1' + (s - SDL_SCANCODE_1))));
    // SDL numbers 0 after 9, not before 1, so the sum above would give ':' for it.
    if (s == SDL_SCANCODE_0) return pc_key_named("0");
    // F1 has offset 0, hence the added 1: F10 is 9 past F1 and gives "f10". Only F1 to F12 are
    // taken here, as SDL numbers F13 and up elsewhere.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return pc_key_named('f' + std::to_string(1 + (s - SDL_SCANCODE_F1)));
    for (const SdlKey& k : sdl_keys)
        if (k.scancode == s) return pc_key_named(k.pc_name);
    // A key with no name here has no code, and the caller passes nothing on to the machine.
    return std::nullopt;
}

}  // namespace host

/*
 * Turns a browser key code into the emulated keyboard's key by way of a name handed to
 * pc_key_named. Families of codes whose names follow a pattern are worked out from prefix and
 * suffix; what is left is looked up in a table. A code that fits neither gives nullopt.
 */
#include "host/web/web_keys.h"

#include <string>

#include "common/ascii_text.h"
#include "host/shared/pc_keys.h"

namespace host {

namespace {

struct WebKey {
    std::string_view code;
    std::string_view pc_name;
};

// The keys beside KeyA..KeyZ, Digit0..Digit9, F1..F12 and Numpad0..Numpad9 (which follow from
// their names).
constexpr WebKey web_keys[] = {
    {"Escape", "esc"},
    {"Minus", "minus"},
    {"Equal", "equals"},
    {"Backspace", "backspace"},
    {"Tab", "tab"},
    {"BracketLeft", "lbracket"},
    {"BracketRight", "rbracket"},
    {"Enter", "enter"},
    {"ControlLeft", "lctrl"},
    {"Semicolon", "semicolon"},
    {"Quote", "apostrophe"},
    {"Backquote", "grave"},
    {"ShiftLeft", "lshift"},
    {"Backslash", "backslash"},
    {"Comma", "comma"},
    {"Period", "period"},
    {"Slash", "slash"},
    {"ShiftRight", "rshift"},
    {"NumpadMultiply", "kp_multiply"},
    {"AltLeft", "lalt"},
    {"Space", "space"},
    {"CapsLock", "capslock"},
    {"NumLock", "numlock"},
    {"ScrollLock", "scrolllock"},
    {"NumpadSubtract", "kp_minus"},
    {"NumpadAdd", "kp_plus"},
    {"NumpadDecimal", "kp_period"},
    {"IntlBackslash", "nonus_backslash"},
    {"NumpadEnter", "kp_enter"},
    {"ControlRight", "rctrl"},
    {"NumpadDivide", "kp_divide"},
    {"AltRight", "ralt"},
    {"Home", "home"},
    {"ArrowUp", "up"},
    {"PageUp", "pageup"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"End", "end"},
    {"ArrowDown", "down"},
    {"PageDown", "pagedown"},
    {"Insert", "insert"},
    {"Delete", "delete"},
    {"MetaLeft", "lgui"},
    {"MetaRight", "rgui"},
    {"ContextMenu", "menu"},
};

// The rest of `code` after `prefix`, when it starts with it.
std::optional<std::string_view> after(std::string_view code, std::string_view prefix) {
    // substr clamps its length, so a code shorter than the prefix simply compares unequal.
    if (code.substr(0, prefix.size()) != prefix) return std::nullopt;
    return code.substr(prefix.size());
}

// The size test comes first, so s[0] is not read on an empty string.
bool one_of(std::string_view s, char first, char last) { return s.size() == 1 && s[0] >= first && s[0] <= last; }

}  // namespace

std::optional<machine::KeyCode> pc_key_for_code(std::string_view code) {
    // "KeyA" leaves "A", which is lowered to the name "a".
    if (auto letter = after(code, "Key"); letter && one_of(*letter, 'A', 'Z'))
        return pc_key_named(vorx::ascii_lower(*letter));
    if (auto digit = after(code, "Digit"); digit && one_of(*digit, '0', '9')) return pc_key_named(*digit);
    // "Numpad7" becomes "kp7"; "NumpadEnter" leaves more than one character, so it falls through
    // to the table.
    if (auto digit = after(code, "Numpad"); digit && one_of(*digit, '0', '9'))
        return pc_key_named("kp" + std::string(*digit));
    // Digits only, and two at most, so stoi below can neither throw nor overflow.
    if (auto number = after(code, "F"); number && !number->empty() && number->size() <= 2 &&
                                        number->find_first_not_of("0123456789") == std::string_view::npos) {
        int n = std::stoi(std::string(*number));
        if (n >= 1 && n <= 12) return pc_key_named('f' + std::to_string(n));
        // A number outside 1 to 12, such as "F13", ends here without a table search.
        return std::nullopt;
    }
    // A linear search; the order of the entries matters only if a code were listed twice, when the
    // first would win.
    for (const WebKey& k : web_keys)
        if (k.code == code) return pc_key_named(k.pc_name);
    return std::nullopt;
}

}  // namespace host

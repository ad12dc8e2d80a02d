/*
 * Turns a script's text into one flat list of steps, and a step back into a short description.
 * parse_script cuts the text into lines and gives each to parse_line, which drops the comment,
 * splits off the command and expands it into steps with the small helpers above it. Commands that
 * hold something down become a down step, a wait and an up step. Nothing is carried out here. The
 * first bad line ends the parsing and discards the steps gathered so far, so a script is taken
 * whole or not at all.
 */
#include "host/headless/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "common/ascii_text.h"
#include "common/shown_text.h"
#include "host/shared/keys.h"

namespace host {

namespace {

// What separates a line's words: a line feed never stands in a line.
constexpr std::string_view blanks = " \t\r";
bool is_blank(char c) { return blanks.find(c) != std::string_view::npos; }

// A # inside a word is kept, so "shot a#1.png" names the file a#1.png, while "type a #b" types
// only "a": parse_line trims the blank left before the comment.
std::string_view strip_comment(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    return line;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        s = vorx::trim_start(s, blanks);
        if (s.empty()) return out;
        size_t n = 0;
        while (n < s.size() && !is_blank(s[n])) ++n;
        out.push_back(s.substr(0, n));
        s.remove_prefix(n);
    }
}

// The whole word has to be decimal digits that fit 64 bits: "+5", "-1", "12x" and an overflowing
// number all give nothing.
std::optional<uint64_t> number(std::string_view s) {
    uint64_t v = 0;
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// One line's steps, or an error message.
struct LineResult {
    // Both members stay empty for a blank or comment line, which is no error.
    std::vector<Step> steps;
    std::string error;
};

Step make(Step::Kind kind) {
    Step s;
    s.kind = kind;
    return s;
}

Step key_step(Step::Kind kind, machine::KeyCode key) {
    Step s = make(kind);
    s.key = key;
    return s;
}

Step wait_step(uint64_t frames) {
    Step s = make(Step::Kind::wait);
    s.frames = frames;
    return s;
}

// The frames a press, a click or a typed capital holds its key or button down.
Step held_step(uint64_t frames) {
    Step s = wait_step(frames);
    s.held = true;
    return s;
}

Step button_step(int button, bool down) {
    Step s = make(Step::Kind::button);
    s.button = button;
    s.down = down;
    return s;
}

// The held frame keeps the down and the up from following each other directly.
void add_press(std::vector<Step>& steps, machine::KeyCode key) {
    steps.push_back(key_step(Step::Kind::key_down, key));
    steps.push_back(held_step(1));
    steps.push_back(key_step(Step::Kind::key_up, key));
}

std::optional<int> button_name(std::string_view s) {
    if (s == "left") return 0;
    if (s == "right") return 1;
    return std::nullopt;
}

LineResult parse_line(std::string_view line) {
    LineResult r;
    line = vorx::trim(strip_comment(line), blanks);
    if (line.empty()) return r;
    size_t n = 0;
    while (n < line.size() && !is_blank(line[n])) ++n;
    std::string_view command = line.substr(0, n);
    // The rest of the line after one separating blank: the text or file name of type/shot/record.
    std::string_view rest = n < line.size() ? line.substr(n + 1) : std::string_view{};
    // `args` serves the commands with a fixed count of words, `rest` those whose blanks matter:
    // "type", two blanks and "a" leaves " a" in `rest`, so a space is typed before the letter.
    std::vector<std::string_view> args = words(rest);

    // On a wrong count this sets the error itself, so callers only have to return r.
    auto need = [&](size_t count, const char* usage) {
        if (args.size() == count) return true;
        r.error = std::string("usage: ") + usage;
        return false;
    };
    // The name is lowered for the lookup, so KEY may be in any case, but the error quotes it as
    // written.
    auto key_arg = [&](std::string_view name) -> std::optional<machine::KeyCode> {
        auto key = key_by_name(vorx::ascii_lower(name));
        if (!key) r.error = "unknown key " + vorx::quoted_text(name);
        return key;
    };

    if (command == "press" || command == "down" || command == "up") {
        // The temporary usage string lives until the call is over, and `need` copies it into the
        // error before then.
        if (!need(1, (std::string(command) + " KEY").c_str())) return r;
        auto key = key_arg(args[0]);
        if (!key) return r;
        if (command == "press")
            add_press(r.steps, *key);
        else
            r.steps.push_back(key_step(command == "down" ? Step::Kind::key_down : Step::Kind::key_up, *key));
    } else if (command == "type") {
        if (rest.empty()) {
            r.error = "usage: type TEXT";
            return r;
        }
        for (char c : rest) {
            auto typed = key_for_char(c);
            if (!typed) {
                r.error = "cannot type " + vorx::quoted_text(std::string(1, c));
                // The characters before this one have already added steps; a line gives steps or
                // an error, not both.
                r.steps.clear();
                return r;
            }
            // Shift goes down a frame before the key and comes up a frame after it. A capital is
            // thus seven steps with three held frames, and "AB" presses shift anew for each
            // letter.
            if (typed->shift) {
                r.steps.push_back(key_step(Step::Kind::key_down, left_shift));
                r.steps.push_back(held_step(1));
            }
            add_press(r.steps, typed->key);
            if (typed->shift) {
                r.steps.push_back(held_step(1));
                r.steps.push_back(key_step(Step::Kind::key_up, left_shift));
            }
        }
    } else if (command == "mouse") {
        if (!need(2, "mouse X Y")) return r;
        auto x = number(args[0]);
        auto y = number(args[1]);
        // Compared as 64-bit values before the casts to int below, so a huge number cannot wrap
        // round into the range.
        if (!x || !y || *x > 639 || *y > 349) {
            r.error = "mouse X Y: X is 0-639, Y is 0-349";
            return r;
        }
        Step s = make(Step::Kind::mouse_move);
        s.x = int(*x);
        s.y = int(*y);
        r.steps.push_back(s);
    } else if (command == "button") {
        if (!need(2, "button left|right down|up")) return r;
        auto b = button_name(args[0]);
        if (!b || (args[1] != "down" && args[1] != "up")) {
            r.error = "usage: button left|right down|up";
            return r;
        }
        r.steps.push_back(button_step(*b, args[1] == "down"));
    } else if (command == "click") {
        if (!need(1, "click left|right")) return r;
        auto b = button_name(args[0]);
        if (!b) {
            r.error = "usage: click left|right";
            return r;
        }
        r.steps.push_back(button_step(*b, true));
        // A click is held for two frames, where a key press is held for one.
        r.steps.push_back(held_step(2));
        r.steps.push_back(button_step(*b, false));
    } else if (command == "wait") {
        if (!need(1, "wait FRAMES")) return r;
        // 0 is accepted and gives a wait step of no frames.
        auto frames = number(args[0]);
        if (!frames) {
            r.error = "wait FRAMES: not a number of frames: " + vorx::quoted_text(args[0]);
            return r;
        }
        r.steps.push_back(wait_step(*frames));
    } else if (command == "idle" || command == "quit") {
        if (!need(0, command == "idle" ? "idle" : "quit")) return r;
        r.steps.push_back(make(command == "idle" ? Step::Kind::idle : Step::Kind::quit));
    } else if (command == "shot" || command == "record" || command == "text" || command == "link") {
        // Only the blanks at the ends go, so a file name may hold blanks: "shot my file.png" is
        // one path.
        rest = vorx::trim_start(rest, blanks);
        if (rest.empty()) {
            r.error = command == "shot"     ? "usage: shot FILE.png"
                      : command == "record" ? "usage: record DIR | record off"
                                            : "usage: " + std::string(command) + " FILE";
            return r;
        }
        // A folder that is really called off can still be recorded into as "./off".
        if (command == "record" && rest == "off") {
            r.steps.push_back(make(Step::Kind::record_off));
        } else {
            const Step::Kind kind = command == "shot"     ? Step::Kind::shot
                                    : command == "record" ? Step::Kind::record
                                    : command == "text"   ? Step::Kind::text
                                                          : Step::Kind::link;
            Step s = make(kind);
            s.path = std::string(rest);
            r.steps.push_back(s);
        }
    } else {
        // Commands are matched in lower case only, so "Wait 5" ends up here, unlike key names.
        r.error = "unknown command " + vorx::quoted_text(command);
    }
    return r;
}

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

}  // namespace

ParsedScript parse_script(std::string_view text) {
    ParsedScript script;
    int line_number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // For a last line without a line feed, end + 1 would wrap to 0, nothing would be removed
        // and the loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank and comment lines are counted too, so the number in an error is the line's place
        // in the text.
        ++line_number;
        LineResult r = parse_line(line);
        if (!r.error.empty()) {
            script.steps.clear();
            script.error = ScriptError{line_number, r.error};
            return script;
        }
        for (Step& s : r.steps) {
            // All the steps one line expands to carry the same number, whatever their count.
            s.line = line_number;
            script.steps.push_back(std::move(s));
        }
    }
    return script;
}

// Keys are shown by code, not by the names parse_line looks up: an extended key whose make is 0x48
// gives "down E0 48". A held step reads like a plain wait, as `held` is not shown.
std::string describe(const Step& step) {
    auto key = [](machine::KeyCode k) { return (k.extended ? "E0 " : "") + hex(k.make); };
    switch (step.kind) {
    case Step::Kind::key_down:
        return "down " + key(step.key);
    case Step::Kind::key_up:
        return "up " + key(step.key);
    case Step::Kind::mouse_move:
        return "mouse " + std::to_string(step.x) + " " + std::to_string(step.y);
    case Step::Kind::button:
        return std::string("button ") + (step.button ? "right" : "left") + (step.down ? " down" : " up");
    case Step::Kind::wait:
        return "wait " + std::to_string(step.frames);
    case Step::Kind::idle:
        return "idle";
    case Step::Kind::shot:
        return "shot " + step.path;
    case Step::Kind::record:
        return "record " + step.path;
    case Step::Kind::record_off:
        return "record off";
    case Step::Kind::text:
        return "text " + step.path;
    case Step::Kind::link:
        return "link " + step.path;
    case Step::Kind::quit:
        return "quit";
    }
    // Reached only by a kind that has no case above; a new kind of step needs its own.
    return "?";
}

}  // namespace host

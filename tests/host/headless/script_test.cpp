/*
 * Feeds short scripts to the parser and compares the result with expected text. steps_of flattens
 * a parsed script into one string, its steps or its error, so good and bad scripts are checked
 * from plain tables in the same way. The other tests look at what that string leaves out: the
 * steps' line numbers, and whether steps remain beside an error.
 */
#include <gtest/gtest.h>

#include "host/headless/script.h"

namespace {

// A script's steps as one line of text, "|" between steps.
std::string steps_of(std::string_view text) {
    host::ParsedScript s = host::parse_script(text);
    // An error takes the place of the steps, so a script that should parse but does not shows its
    // message in the failed comparison.
    if (s.error) return "error " + std::to_string(s.error->line) + ": " + s.error->message;
    std::string out;
    for (const host::Step& step : s.steps) {
        if (!out.empty()) out += '|';
        out += host::describe(step);
    }
    return out;
}

TEST(Script, LinesBecomeSteps) {
    struct Case {
        const char* script;
        const char* steps;
    };
    // Key numbers are hexadecimal scan codes. Each shifted character gets a shift (2A) of its own:
    // in `C#` the shift goes up after the C and down again for the #. There the # is text to type;
    // after `idle` it starts a comment.
    const Case cases[] = {
        {"press esc", "down 01|wait 1|up 01"},
        {"press up", "down E0 48|wait 1|up E0 48"},
        {"press kp8", "down 48|wait 1|up 48"},
        {"press ENTER", "down 1C|wait 1|up 1C"},
        {"down right\nup right", "down E0 4D|up E0 4D"},
        {"down shift\nup left", "down 2A|up E0 4B"},
        {"press 0\npress 9\npress z", "down 0B|wait 1|up 0B|down 0A|wait 1|up 0A|down 2C|wait 1|up 2C"},
        {"type t1", "down 14|wait 1|up 14|down 02|wait 1|up 02"},
        {"type N", "down 2A|wait 1|down 31|wait 1|up 31|wait 1|up 2A"},
        {"type !", "down 2A|wait 1|down 02|wait 1|up 02|wait 1|up 2A"},
        {"type a b", "down 1E|wait 1|up 1E|down 39|wait 1|up 39|down 30|wait 1|up 30"},
        {"type C#",
         "down 2A|wait 1|down 2E|wait 1|up 2E|wait 1|up 2A|down 2A|wait 1|down 04|wait 1|up 04|wait 1|up 2A"},
        {"mouse 639 349", "mouse 639 349"},
        {"button right down\nbutton left up", "button right down|button left up"},
        {"click left", "button left down|wait 2|button left up"},
        {"wait 0\nwait 250", "wait 0|wait 250"},
        {"idle\nquit", "idle|quit"},
        {"shot out/first page.png", "shot out/first page.png"},
        {"record frames\nrecord off", "record frames|record off"},
        {"text out/contents page 1.txt\nlink  out/at.link  ", "text out/contents page 1.txt|link out/at.link"},
        {"# a comment\n\n   \nidle   # waits\r\n\twait 3\r", "idle|wait 3"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(steps_of(c.script), c.steps) << c.script;
}

TEST(Script, StepsKeepTheirLineNumbers) {
    host::ParsedScript s = host::parse_script("# start\n\npress a\nwait 2\n");
    ASSERT_FALSE(s.error);
    ASSERT_EQ(s.steps.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.steps[size_t(i)].line, 3);
    EXPECT_EQ(s.steps[3].line, 4);
}

TEST(Script, BadLinesAreErrorsWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    // 640 and 350 are one past the last column and row. Commands must be in lower case, though key
    // names need not be. The typed text fails at C5, the first byte of a two-byte UTF-8 character.
    const Case cases[] = {
        {"press f1", "error 1: unknown key 'f1'"},
        {"idle\npress", "error 2: usage: press KEY"},
        {"down a b", "error 1: usage: down KEY"},
        {"jump 3", "error 1: unknown command 'jump'"},
        {"Press a", "error 1: unknown command 'Press'"},
        {"wait", "error 1: usage: wait FRAMES"},
        {"wait -1", "error 1: wait FRAMES: not a number of frames: '-1'"},
        {"wait 2x", "error 1: wait FRAMES: not a number of frames: '2x'"},
        {"mouse 640 0", "error 1: mouse X Y: X is 0-639, Y is 0-349"},
        {"mouse 0 350", "error 1: mouse X Y: X is 0-639, Y is 0-349"},
        {"mouse 10", "error 1: usage: mouse X Y"},
        {"button middle down", "error 1: usage: button left|right down|up"},
        {"button left pressed", "error 1: usage: button left|right down|up"},
        {"click", "error 1: usage: click left|right"},
        {"type", "error 1: usage: type TEXT"},
        {"type za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "error 1: cannot type '\\xC5'"},
        {"shot", "error 1: usage: shot FILE.png"},
        {"record", "error 1: usage: record DIR | record off"},
        {"text", "error 1: usage: text FILE"},
        {"link  ", "error 1: usage: link FILE"},
        {"quit now", "error 1: usage: quit"},
    };
    for (const Case& c : cases) EXPECT_EQ(steps_of(c.script), c.error) << c.script;
}

TEST(Script, AnErrorLeavesNoSteps) {
    // The first line alone would give three steps; the error in the second discards them, so no
    // half script is left.
    host::ParsedScript s = host::parse_script("press a\npress nothing\n");
    ASSERT_TRUE(s.error);
    EXPECT_TRUE(s.steps.empty());
}

}  // namespace

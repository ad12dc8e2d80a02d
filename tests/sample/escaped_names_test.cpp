// What the user gives (an option, a script line, a path, a command) comes back in the messages of
// vorx and vorxkit escaped: a name holding control bytes, DEL, a C1 control or broken UTF-8 is
// named in the message, and not one raw control byte reaches the terminal.
#include <gtest/gtest.h>

#include <functional>

#include "common/shown_text.h"
#include "support/run_vorx.h"
#include "support/run_vorxkit.h"

namespace {

namespace fs = std::filesystem;

// A raw byte a terminal would obey, or one that is not part of well-formed UTF-8.
bool has_raw_control(const std::string& text) { return vorx::shown_lines(text) != text; }

struct Said {
    int exit_code = -1;
    std::string err;
};

// One way a name of the user's reaches a message; `name` is put where the user would put it.
struct Case {
    const char* what;
    std::function<Said(const std::string& name, const fs::path& scratch)> run;
};

Said vorx(const std::vector<std::string>& args, const std::string& script = "") {
    const test_support::VorxRun r = test_support::run_vorx(args, script);
    return {r.exit_code, r.err};
}

Said vorxkit(const std::vector<std::string>& args) {
    const test_support::KitRun r = test_support::vorxkit(args);
    return {r.exit_code, r.err};
}

// A magazine folder the reader starts in (its setup question), for scripts that run.
fs::path config_only(const fs::path& scratch) {
    const fs::path mag = scratch / "mag";
    fs::create_directories(mag);
    test_support::write_config(mag);
    test_support::write_bytes(mag / "vorx.AVD", {});
    return mag;
}

Said script(const fs::path& scratch, const std::string& text) {
    return vorx({"--headless", "--dir", config_only(scratch).string(), "--script", "-"}, text);
}

const Case cases[] = {
    {"an unknown option of vorx", [](const std::string& n, const fs::path&) { return vorx({"--" + n}); }},
    {"a bad --scale",
     [](const std::string& n, const fs::path&) {
         return vorx({"--scale", n});
     }},
    {"two magazines",
     [](const std::string& n, const fs::path&) {
         return vorx({"one", n});
     }},
    {"a missing magazine",
     [](const std::string& n, const fs::path& s) {
         return vorx({"--headless", "--script", "-", "--dir", (s / n).string()});
     }},
    {"a script that cannot be read",
     [](const std::string& n, const fs::path& s) {
         return vorx({"--headless", "--script", (s / n).string()});
     }},
    {"a --trace file",
     [](const std::string& n, const fs::path& s) {
         return vorx({"--headless", "--script", "-", "--trace", (s / n / "t").string()});
     }},
    {"an --audio-out file",
     [](const std::string& n, const fs::path& s) {
         return vorx({"--headless", "--script", "-", "--audio-out", (s / n / "a.wav").string()});
     }},
    {"an unknown script command", [](const std::string& n, const fs::path& s) { return script(s, n + " 1\n"); }},
    {"an unknown key", [](const std::string& n, const fs::path& s) { return script(s, "press " + n + "\n"); }},
    {"a wait that is no number", [](const std::string& n, const fs::path& s) { return script(s, "wait " + n + "\n"); }},
    {"a shot that cannot be written",
     [](const std::string& n, const fs::path& s) {
         return script(s, "idle\nshot " + (s / n / "a.png").string() + "\n");
     }},
    {"a text that cannot be written",
     [](const std::string& n, const fs::path& s) {
         return script(s, "idle\ntext " + (s / n / "a.txt").string() + "\n");
     }},
    {"a link that cannot be written",
     [](const std::string& n, const fs::path& s) {
         return script(s, "idle\nlink " + (s / n / "a.link").string() + "\n");
     }},
    {"a record folder that cannot be made",
     [](const std::string& n, const fs::path& s) {
         test_support::write_bytes(s / n, {});  // a file where the folder would be
         return script(s, "record " + (s / n).string() + "\n");
     }},
    {"an unknown command of vorxkit", [](const std::string& n, const fs::path&) { return vorxkit({n}); }},
    {"an unknown option of a vorxkit command",
     [](const std::string& n, const fs::path&) {
         return vorxkit({"pack", "--" + n});
     }},
    {"an archive that is not there",
     [](const std::string& n, const fs::path& s) {
         return vorxkit({"list", (s / n).string()});
     }},
    {"a text source that is not there",
     [](const std::string& n, const fs::path& s) {
         return vorxkit({"text", (s / n).string(), (s / "out").string()});
     }},
    {"a build source that is not there",
     [](const std::string& n, const fs::path& s) {
         return vorxkit({"build", (s / n).string(), "-o", (s / "out").string()});
     }},
};

TEST(EscapedNames, NoRawControlByteReachesTheTerminal) {
    const char* const names[] = {
        "x\x1b[2J",       // ESC: clears the screen
        "t\x01\x08\x1f",  // C0 controls (a tab or CR would split a script line into words)
        "del\x7f",        // DEL
        "csi\xc2\x9b"
        "2J",          // a C1 control in UTF-8
        "cp\xa2\xff",  // not UTF-8
    };
    for (const Case& c : cases)
        for (const char* name : names) {
            SCOPED_TRACE(std::string(c.what) + ", " + vorx::shown_text(name));
            test_support::TempDir scratch("vorx-names");
            const Said r = c.run(name, scratch.path());
            EXPECT_NE(r.exit_code, 0);
            EXPECT_FALSE(has_raw_control(r.err)) << vorx::shown_lines(r.err);
            // The message names what the user gave, as shown_text writes it.
            EXPECT_NE(r.err.find(vorx::shown_text(name)), std::string::npos) << vorx::shown_lines(r.err);
        }
}

}  // namespace

// The reader's own lines about a magazine that a hostile folder holds: something that is no
// file under a magazine's name is said to be so, and a name's control characters never reach
// the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/magazine.h"
#include "support/run_vorx.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(ReaderNames, SomethingElseUnderAMagazinesNameIsNamed) {
    struct Case {
        const char* what;
        const char* name;
        void (*make)(const fs::path& p);
        const char* hint;
    };
    const Case cases[] = {
        {"a named pipe as vorx.cfg", "vorx.cfg", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "vorx: DIR: vorx.cfg is a named pipe, not a regular file\n"},
        {"a folder as VORX.CFG", "VORX.CFG", [](const fs::path& p) { fs::create_directory(p); },
         "vorx: DIR: vorx.cfg is a folder, not a regular file\n"},
        {"a link to nothing as vorx.AVD", "vorx.AVD", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
         "vorx: DIR: vorx.AVD is a link to nothing, not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir mag;
        test_support::write_config(mag.path());
        test_support::write_bytes(mag / "vorx.AVD", {});
        fs::remove(mag / (c.name[5] == 'A' ? "vorx.AVD" : "vorx.cfg"));  // the file it stands in for
        c.make(mag / c.name);
        const test_support::VorxRun r =
            test_support::run_headless(mag.path(), "idle\npress n\nidle\npress esc\nidle\n");
        EXPECT_EQ(r.err, std::regex_replace(c.hint, std::regex("DIR"), mag.path().string()));
    }
}

TEST(ReaderNames, AMagazinesNameIsShownEscaped) {
    TempDir parent;
    const fs::path mag = parent / "issue\x1b]0;owned\x07";
    fs::create_directory(mag);
    const test_support::VorxRun r = test_support::run_headless(mag, "idle\n");
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("issue\\x1B]0;owned\\x07 holds no magazine"), std::string::npos) << r.err;
}

}  // namespace

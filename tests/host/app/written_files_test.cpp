// What the reader says of the files a script and --audio-out write, written as the run goes on
// (on worker threads): a file that cannot be made fails at its step, one that cannot be written
// where the script next waits; one line on standard error and exit code 125 either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/magazine.h"
#include "support/run_vorx.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

const std::string question = "Chcesz namieszac w setupie czy nie (t/n)?\r\n";

struct ConfigOnly : TempDir {
    ConfigOnly() {
        test_support::write_config(path());
        test_support::write_bytes(path() / "vorx.AVD", {});
    }
};

TEST(WrittenFiles, AFullDiskOrAMissingFolderFailsTheScriptInOneLine) {
    ConfigOnly mag;
    const std::string missing = (mag / "no" / "a.png").string();
    struct Case {
        std::string script;
        std::vector<std::string> options;
        std::string said;
    };
    const Case cases[] = {
        {"idle\nshot /dev/full\nidle\n", {}, "vorx: script line 2: shot: /dev/full: No space left on device\n"},
        {"idle\nshot " + missing + "\n", {}, "vorx: script line 2: shot: " + missing + ": No such file or directory\n"},
        {"wait 300\n", {"--audio-out", "/dev/full"}, "vorx: --audio-out: /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = test_support::run_headless(mag.path(), c.script, c.options);
        EXPECT_EQ(r.exit_code, 125);
        EXPECT_EQ(r.err, c.said);
        EXPECT_EQ(r.out, question);
    }
}

// A folder the user cannot write to (root writes everywhere: there is nothing to see then).
TEST(WrittenFiles, AShotIntoAReadOnlyFolderFailsAtItsStep) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ConfigOnly mag;
    TempDir out;
    fs::permissions(out.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string shot = (out / "a.png").string();
    auto r = test_support::run_headless(mag.path(), "idle\nshot " + shot + "\npress n\n");
    EXPECT_EQ(r.exit_code, 125);
    EXPECT_EQ(r.err, "vorx: script line 2: shot: " + shot + ": Permission denied\n");
    EXPECT_EQ(r.out, question);
}

}  // namespace

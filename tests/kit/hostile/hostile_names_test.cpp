// The kit's messages and listings with names it did not make: control characters in an entry's
// or a file's name are shown as \xNN, never sent to the terminal; a folder named with a
// trailing slash is the folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/formats/archive_writer.h"
#include "support/run_vorxkit.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;
using kit::Bytes;

TEST(HostileNames, ListAndErrorsShowControlCharactersEscaped) {
    test_support::TempDir dir("vorx-names");
    // The kit writes no such name: "EEEE" is made one after.
    Bytes archive = kit::build_archive({{"EEEE", Bytes(3)}, {"ok.txt", Bytes(1)}});
    const auto at = std::search(archive.begin(), archive.end(), std::begin("EEEE"), std::end("EEEE") - 1);
    ASSERT_NE(at, archive.end());
    std::copy_n("\x1b[2J", 4, at);
    kit::write_file_atomic(dir / "vorx.AVD", archive);
    const KitRun list = vorxkit({"list", (dir / "vorx.AVD").string()});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    EXPECT_NE(list.out.find("\\x1B[2J"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    const KitRun missing = vorxkit({"list", (dir / "title\x1b]0;owned\x07").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("title\\x1B]0;owned\\x07"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << "a control character reached the terminal";
}

TEST(HostileNames, NewWithATrailingSlashMakesTheFolder) {
    test_support::TempDir dir("vorx-names");
    const KitRun slash = vorxkit({"new", (dir / "issue").string() + "/"});
    ASSERT_EQ(slash.exit_code, 0) << slash.err;
    const KitRun plain = vorxkit({"new", (dir / "plain").string()});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    std::vector<std::string> a, b;
    for (const auto& e : fs::recursive_directory_iterator(dir / "issue"))
        a.push_back(fs::relative(e.path(), dir / "issue"));
    for (const auto& e : fs::recursive_directory_iterator(dir / "plain"))
        b.push_back(fs::relative(e.path(), dir / "plain"));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    EXPECT_EQ(vorxkit({"build", (dir / "issue").string() + "/", "-o", (dir / "out").string()}).exit_code, 0);
}

}  // namespace

// A magazine folder read in place (host/folder_files.h) with the setup kept in the user's state
// folder (host/state_folder.h): which folder that is, and what the folder's files give the
// machine's DOS.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <regex>

#include "host/files/folder_files.h"
#include "host/files/state_folder.h"
#include "support/magazine.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

using test_support::ScopedEnv;

TEST(StateFolder, OneAMagazineUnderTheUsersStateHome) {
    TempDir root;
    fs::create_directories(root / "a" / "sample");
    fs::create_directories(root / "b" / "sample");
    ScopedEnv state("XDG_STATE_HOME", "/var/state");
    const std::string a = host::state_folder((root / "a" / "sample").string());
    EXPECT_TRUE(std::regex_match(a, std::regex("/var/state/vorx/sample-[0-9a-f]{16}"))) << a;
    // The same magazine however it is named; another of the same name elsewhere apart.
    EXPECT_EQ(host::state_folder((root / "a" / "sample" / "").string()), a);
    EXPECT_EQ(host::state_folder((root / "b" / ".." / "a" / "sample").string()), a);
    EXPECT_NE(host::state_folder((root / "b" / "sample").string()), a);
}

TEST(StateFolder, FromHomeWithoutXdgStateHomeAndNoneWithoutEither) {
    ScopedEnv home("HOME", "/home/reader");
    {
        ScopedEnv state("XDG_STATE_HOME", std::nullopt);
        EXPECT_EQ(host::state_folder("/usr/share/vorx/sample").rfind("/home/reader/.local/state/vorx/sample-", 0), 0u);
    }
    {
        ScopedEnv state("XDG_STATE_HOME", "relative/state");  // not absolute: ignored, as the XDG rules say
        EXPECT_EQ(host::state_folder("/usr/share/vorx/sample").rfind("/home/reader/.local/state/vorx/", 0), 0u);
    }
    ScopedEnv state("XDG_STATE_HOME", std::nullopt);
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(host::state_folder("/usr/share/vorx/sample"), "");
}

TEST(FolderFiles, TheFoldersRegularFilesAsTheyAreWhenRead) {
    TempDir mag;
    test_support::write_bytes(mag / "vorx.cfg", kit::Bytes(12, 7));
    test_support::write_bytes(mag / "VORX.AVD", kit::Bytes{1, 2, 3});
    fs::create_directories(mag / "folder");
    ASSERT_EQ(::mkfifo((mag / "pipe").c_str(), 0644), 0);
    fs::create_symlink(mag / "vorx.cfg", mag / "link.cfg");

    host::FolderFiles files(mag.path().string());
    std::vector<std::string> names = files.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VORX.AVD", "link.cfg", "vorx.cfg"}));

    ASSERT_TRUE(files.read("VORX.AVD", 100));
    EXPECT_EQ(*files.read("VORX.AVD", 100), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(files.read("VORX.AVD", 2), nullptr);  // more than the limit
    test_support::write_bytes(mag / "VORX.AVD", kit::Bytes{9});
    EXPECT_EQ(*files.read("VORX.AVD", 100), (std::vector<uint8_t>{9}));
    EXPECT_EQ(files.read("pipe", 100), nullptr);  // refused, not waited on
    EXPECT_EQ(files.read("folder", 100), nullptr);
    EXPECT_EQ(files.read("folder/../vorx.cfg", 100), nullptr);
    EXPECT_EQ(files.read("gone", 100), nullptr);
}

TEST(FolderFiles, AnUnchangedFileIsReadOnceAndAReplacedOneAnew) {
    TempDir mag;
    test_support::write_bytes(mag / "VORX.AVD", kit::Bytes{1, 2, 3});
    host::FolderFiles files(mag.path().string());
    machine::FileBytes first = files.read("VORX.AVD", 100);
    ASSERT_TRUE(first);
    EXPECT_EQ(files.read("VORX.AVD", 100), first) << "the bytes read before, not a new read";

    // Another file of the same size put in its place: read anew.
    test_support::write_bytes(mag / "new", kit::Bytes{4, 5, 6});
    fs::rename(mag / "new", mag / "VORX.AVD");
    machine::FileBytes second = files.read("VORX.AVD", 100);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(*second, (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(*first, (std::vector<uint8_t>{1, 2, 3})) << "bytes handed out stay as they were";
}

}  // namespace

// The state folder a magazine's setup is kept in (host/files/state_folder.h): made 0700, used
// only while it is a folder of the user's own, never written through; where the reader keeps
// the setup of a zip, of a folder it cannot write and of its installation's own sample, and
// what it says about it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "host/files/installation.h"
#include "host/files/state_folder.h"
#include "kit/formats/kit_files.h"
#include "support/build_folder.h"
#include "support/magazine.h"
#include "support/run_vorx.h"
#include "support/sample_copy.h"
#include "support/scoped_env.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using kit::Bytes;
using test_support::TempDir;

constexpr uid_t nobody = 65534;

using test_support::sample_dir;

using test_support::ScopedEnv;

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;  // the type and the permissions
}

// Every file under `folder` with its bytes, to see that nothing was written there.
std::map<std::string, Bytes> contents(const fs::path& folder) {
    std::map<std::string, Bytes> all;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        all[e.path().lexically_relative(folder).string()] = e.is_regular_file() ? kit::read_file(e.path()) : Bytes{};
    return all;
}

// The setup answered: music off, colour scheme 3.
const char* const setup_script = "idle\ntype t\nidle\ntype 0\nidle\ntype 3\nidle\n";
const Bytes setup_answer = {0, 0, 0x2A, 1, 1, 0, 7, 0, 0x20, 2, 3, 0};

TEST(StateFolder, AMissingOneIsMadeForTheUserAloneWhateverTheUmask) {
    TempDir root;
    fs::permissions(root.path(), fs::perms(0755));
    const mode_t old_umask = ::umask(0);
    const std::string path = (root / "state" / "vorx" / "issue.zip-0123").string();
    host::StateFolder folder;
    const std::string refused = host::open_state_folder(path, folder);
    ::umask(old_umask);
    EXPECT_EQ(refused, "");
    EXPECT_TRUE(folder.made);
    EXPECT_FALSE(folder.held_files);
    for (const fs::path& p : {root / "state", root / "state" / "vorx", fs::path(path)})
        EXPECT_EQ(mode_of(p), S_IFDIR | 0700) << p;
    EXPECT_EQ(mode_of(root.path()), S_IFDIR | 0755) << "a folder that was there is left as it was";

    // Made once: the next run finds it, and leaves its mode alone.
    fs::permissions(path, fs::perms(0750));
    test_support::write_bytes(fs::path(path) / "vorx.cfg", setup_answer);
    EXPECT_EQ(host::open_state_folder(path, folder), "");
    EXPECT_FALSE(folder.made);
    EXPECT_TRUE(folder.held_files);
    EXPECT_EQ(mode_of(path), S_IFDIR | 0750);

    // One that cannot be made is no refusal: the run goes on, saying why it has no state folder.
    test_support::write_bytes(root / "file", {1});
    const std::string under_file = (root / "file" / "vorx" / "issue.zip-0123").string();
    EXPECT_EQ(host::open_state_folder(under_file, folder), "");
    EXPECT_FALSE(folder.made);
    EXPECT_EQ(folder.not_made, under_file + ": the state folder for the setup cannot be made (" +
                                   (root / "file" / "vorx").string() + ": Not a directory)");
}

// Whatever stands under the state folder's name that is not a folder of the user's own is
// refused, named, and left as it was; nothing is made through it.
TEST(StateFolder, ALinkAFileOrSomeoneElsesFolderIsRefused) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& state, const fs::path& elsewhere);
        const char* message;
        bool needs_root;
    };
    const Case cases[] = {
        {"a link to a folder elsewhere",
         [](const fs::path& s, const fs::path& e) { fs::create_directory_symlink(e, s); }, "it is a link", false},
        {"a link to nothing", [](const fs::path& s, const fs::path& e) { fs::create_symlink(e / "gone", s); },
         "it is a link", false},
        {"a file", [](const fs::path& s, const fs::path&) { test_support::write_bytes(s, {1}); }, "it is not a folder",
         false},
        {"another user's folder",
         [](const fs::path& s, const fs::path&) {
             fs::create_directory(s);
             ASSERT_EQ(::chown(s.c_str(), nobody, nobody), 0);
         },
         "it belongs to another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0) continue;  // only root gives a folder away
        TempDir root;
        fs::create_directories(root / "vorx");
        fs::create_directories(root / "elsewhere");
        const fs::path state = root / "vorx" / "issue.zip-0123";
        c.make(state, root / "elsewhere");
        const auto before = contents(root.path());
        host::StateFolder folder;
        const std::string refused = host::open_state_folder(state.string(), folder);
        EXPECT_EQ(refused.rfind(state.string() + ": refused as the state folder for the setup: ", 0), 0u) << refused;
        EXPECT_NE(refused.find(c.message), std::string::npos) << refused;
        EXPECT_EQ(refused.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(contents(root.path()), before);
    }
}

TEST(StateFolder, AfterTheRunTheFirstFileWrittenIsToldAndAnEmptyNewFolderGoes) {
    TempDir root;
    const fs::path path = root / "vorx" / "issue.zip-0123";
    host::StateFolder folder;
    ASSERT_EQ(host::open_state_folder(path.string(), folder), "");
    EXPECT_EQ(host::close_state_folder(folder, "issue.zip", false), "");
    EXPECT_FALSE(fs::exists(path)) << "nothing was written: no folder left behind";
    EXPECT_TRUE(fs::is_directory(root / "vorx"));

    ASSERT_EQ(host::open_state_folder(path.string(), folder), "");
    EXPECT_EQ(host::close_state_folder(folder, "issue.zip", true), "");
    EXPECT_TRUE(fs::is_directory(path)) << "kept: a hint names it";

    ASSERT_EQ(host::open_state_folder(path.string(), folder), "");
    test_support::write_bytes(path / "vorx.cfg", setup_answer);
    EXPECT_EQ(host::close_state_folder(folder, "issue.zip", false),
              "vorx: the setup of issue.zip is kept in " + path.string() + "\n");
    ASSERT_EQ(host::open_state_folder(path.string(), folder), "");
    EXPECT_EQ(host::close_state_folder(folder, "issue.zip", false), "") << "told once, the first time";
}

TEST(Installation, TheDataFolderStandsBesideTheProgramsFolder) {
    TempDir root;
    const fs::path program = root / "prefix" / "bin" / "vorx";
    const fs::path data = host::data_folder_beside(program.string());
    EXPECT_EQ(data.parent_path().filename(), "share");
    EXPECT_EQ(data.filename(), "vorx");
    EXPECT_EQ(host::installation_data_folder(program.string()), "") << "not installed";
    fs::create_directories(data / "sample");
    EXPECT_EQ(host::installation_data_folder(program.string()), fs::canonical(data).string());

    EXPECT_TRUE(host::lies_in((data / "sample").string(), data.string()));
    EXPECT_TRUE(host::lies_in(data.string(), data.string()));
    fs::create_directories(data.string() + "-other" + "/sample");
    EXPECT_FALSE(host::lies_in(data.string() + "-other/sample", data.string())) << "a name that only starts alike";
    fs::create_directory_symlink(data / "sample", root / "link");
    EXPECT_TRUE(host::lies_in((root / "link").string(), data.string())) << "a link into it leads into it";
    EXPECT_FALSE(host::lies_in((root / "prefix").string(), data.string()));
}

// A zip's state folder that is a link, or someone else's, stops the reader before the program
// runs, with the one line naming it; the link's target is not written.
TEST(StateFolder, TheReaderRefusesABadOneBeforeAnythingRuns) {
    TempDir work("vorx-state");
    const ScopedEnv state("XDG_STATE_HOME", (work / "state").string());
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const char* name : {"vorx.AVD", "vorx.cfg"}) entries.push_back({name, kit::read_file(sample_dir() / name)});
    kit::write_file_atomic(work / "issue.zip", test_support::stored_zip(entries));
    const std::string folder = host::state_folder((work / "issue.zip").string());
    fs::create_directories(fs::path(folder).parent_path());
    fs::create_directories(work / "elsewhere");
    fs::create_directory_symlink(work / "elsewhere", folder);

    test_support::VorxRun r = test_support::run_headless(work / "issue.zip", setup_script);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "") << "the program ran";
    EXPECT_EQ(r.err, "vorx: " + folder +
                         ": refused as the state folder for the setup: it is a link, and the setup is kept only in "
                         "a folder of its own\n");
    EXPECT_TRUE(fs::is_empty(work / "elsewhere"));

    if (::geteuid() != 0) return;
    fs::remove(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    r = test_support::run_headless(work / "issue.zip", setup_script);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_NE(r.err.find(folder + ": refused as the state folder for the setup: it belongs to another user"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(folder));
}

// The installed sample (a magazine in the data folder beside the running program) is read in
// place and never written, also by root; its setup goes to the state folder, said once.
TEST(StateFolder, TheInstalledSampleIsNeverWritten) {
    TempDir work("vorx-installed");
    const ScopedEnv state("XDG_STATE_HOME", (work / "state").string());
    const fs::path bin = work / "prefix" / "bin";
    fs::create_directories(bin);
    fs::copy_file(test_support::vorx_path(), bin / "vorx");
    const fs::path sample = fs::path(host::data_folder_beside((bin / "vorx").string())) / "sample";
    fs::create_directories(sample);
    test_support::copy_sample(sample);
    const fs::path beside = work / "prefix" / "magazine";  // a magazine of the user's, not installed
    fs::copy(sample, beside);
    const auto installed = contents(work / "prefix" / "share");

    const ScopedEnv program("VORX_BUILD_DIR", bin.string());
    test_support::VorxRun r = test_support::run_headless(sample, setup_script);
    EXPECT_EQ(r.exit_code, 130) << r.err;
    EXPECT_EQ(contents(work / "prefix" / "share"), installed) << "the installed files changed";
    const std::string folder = host::state_folder(sample.string());
    EXPECT_EQ(r.err, "vorx: the setup of " + sample.string() + " is kept in " + folder + "\n");
    EXPECT_EQ(kit::read_file(fs::path(folder) / "vorx.cfg"), setup_answer);
    EXPECT_EQ(mode_of(folder), S_IFDIR | 0700);

    // Named through a link, and from inside it as the desktop entry starts it.
    fs::create_directory_symlink(sample, work / "link");
    for (const fs::path& named : {work / "link", fs::path(".")}) {
        r = test_support::run_vorx({"--headless", "--script", "-", named.string()}, setup_script,
                                   named == "." ? sample : work.path());
        EXPECT_EQ(r.exit_code, 130) << r.err;
        EXPECT_EQ(contents(work / "prefix" / "share"), installed) << named;
    }
    // The setup said again once it is written anew (the place the runs kept there is no setup,
    // and goes too, so that nothing but the setup's line is said).
    fs::remove(fs::path(folder) / "vorx.cfg");
    fs::remove(fs::path(folder) / "place.link");
    r = test_support::run_vorx({"--headless", "--script", "-"}, setup_script, sample);
    EXPECT_EQ(r.err, "vorx: the setup of " + sample.string() + " is kept in " + folder + "\n")
        << "the current directory named by its path";

    // A magazine outside the data folder is written in place, as ever.
    r = test_support::run_headless(beside, setup_script);
    EXPECT_EQ(r.exit_code, 130) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit::read_file(beside / "vorx.cfg"), setup_answer);
}

// A zip without vorx.cfg gets the folder's hint, naming the state folder; the command it names
// makes the setup the reader then starts from.
TEST(StateFolder, AZipWithoutVorxCfgIsToldWhereToMakeIt) {
    TempDir work("vorx-state");
    const ScopedEnv state("XDG_STATE_HOME", (work / "state").string());
    kit::write_file_atomic(work / "issue.zip",
                           test_support::stored_zip({{"ISSUE/vorx.AVD", kit::read_file(sample_dir() / "vorx.AVD")}}));
    const std::string folder = host::state_folder((work / "issue.zip").string());
    test_support::VorxRun r = test_support::run_headless(work / "issue.zip", "press n\n");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out.rfind("Runtime error 002 at ", 0), 0u) << r.out;
    const std::string command = "vorxkit config -o " + folder + "/vorx.cfg";
    EXPECT_EQ(r.err, "vorx: " + (work / "issue.zip").string() +
                         " has no vorx.cfg, the setup the reader starts from: '" + command +
                         "' makes one (no music, the standard colours)\n");

    const fs::path kit = fs::path(test_support::vorx_path()).parent_path() / "vorxkit";
    ASSERT_EQ(std::system((kit.string() + command.substr(7) + " >/dev/null").c_str()), 0);
    r = test_support::run_headless(work / "issue.zip", "press n\nidle\npress esc\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace

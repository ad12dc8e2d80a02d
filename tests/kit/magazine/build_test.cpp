// vorxkit build into a folder: all or nothing, one build at a time, nothing left by a kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include "support/run_vorxkit.h"

extern char** environ;

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// A file's bytes in short: their count and FNV-1a hash.
std::string digest(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3u;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(h);
}

// What a folder holds, each entry by name: "file" and its digest, "folder", "link to ...", or
// "other", after the mode bits.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& dir) {
    Snapshot s;
    for (const auto& e : fs::directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " ";
        if (S_ISREG(st.st_mode))
            what += "file " + digest(read_text(e.path()));
        else if (S_ISDIR(st.st_mode))
            what += "folder";
        else if (S_ISLNK(st.st_mode))
            what += "link to " + fs::read_symlink(e.path()).string();
        else
            what += "other";
        s[e.path().filename().string()] = what;
    }
    return s;
}

// A copy of the sample's source with its manifest's lines replaced (key -> line, "" to drop it).
struct Source : test_support::TempDir {
    explicit Source(const std::map<std::string, std::string>& changes = {}) : TempDir("vorx-build-src") {
        fs::copy(build_dir() / "sample-src", path(), fs::copy_options::recursive);
        std::ifstream in(*this / "magazine.txt");
        std::string text, line;
        while (std::getline(in, line)) {
            bool replaced = false;
            for (const auto& [key, with] : changes) {
                if (line.compare(0, key.size(), key) != 0 || line.find('=') == std::string::npos) continue;
                if (!with.empty()) text += with + "\n";
                replaced = true;
            }
            if (!replaced) text += line + "\n";
        }
        write_text(*this / "magazine.txt", text);
    }
};

// The sample without music (no module, no sound device), in colour scheme `scheme`.
std::map<std::string, std::string> without_music(int scheme) {
    return {{"music", ""},
            {"sound_device", "sound_device = 0"},
            {"colour_scheme", "colour_scheme = " + std::to_string(scheme)}};
}
std::map<std::string, std::string> with_music(int scheme) {
    return {{"colour_scheme", "colour_scheme = " + std::to_string(scheme)}};
}

KitRun build(const fs::path& source, const fs::path& out) {
    return vorxkit({"build", source.string(), "-o", out.string()});
}

// vorxkit with arguments started, not waited for; its output thrown away.
pid_t start_kit(std::vector<std::string> args) {
    const std::string kit = (build_dir() / "vorxkit").string();
    args.insert(args.begin(), kit);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, kit.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

pid_t start_build(const fs::path& source, const fs::path& out) {
    return start_kit({"build", source.string(), "-o", out.string()});
}

int wait_for(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names in a folder that are the build's leftovers (its record of what it wrote aside).
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n[0] == '.' && n != ".vorxkit-built") out.push_back(n);
    }
    return out;
}

// A build that fails once the magazine is made (a target that no file may replace) leaves the
// output folder exactly as it was: the earlier build's files, and the thing in the way.
TEST(KitBuild, ABuildThatFailsLateLeavesTheFolderAsItWas) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> manifest;
        void (*block)(const fs::path& dir);
    };
    const Case cases[] = {
        {"vorx.cfg a folder", with_music(1),
         [](const fs::path& d) {
             fs::remove(d / "vorx.cfg");
             fs::create_directory(d / "vorx.cfg");
         }},
        {"vorx.cfg a named pipe", with_music(1),
         [](const fs::path& d) {
             fs::remove(d / "vorx.cfg");
             ASSERT_EQ(::mkfifo((d / "vorx.cfg").c_str(), 0644), 0);
         }},
        {"simply.mod a folder", with_music(1),
         [](const fs::path& d) {
             fs::remove(d / "simply.mod");
             fs::create_directory(d / "simply.mod");
         }},
        {"simply.mod a folder, the build without music", without_music(1),
         [](const fs::path& d) {
             fs::remove(d / "simply.mod");
             fs::create_directory(d / "simply.mod");
         }},
        {"vorx.AVD a link", with_music(1),
         [](const fs::path& d) {
             fs::rename(d / "vorx.AVD", d / "elsewhere.AVD");
             fs::create_symlink("elsewhere.AVD", d / "vorx.AVD");
         }},
    };
    Source earlier;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir out("vorx-build-out");
        ASSERT_EQ(build(earlier.path(), out.path()).exit_code, 0);
        c.block(out.path());
        const Snapshot before = snapshot(out.path());
        Source source(c.manifest);
        const KitRun r = build(source.path(), out.path());
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("not a plain file; refusing to replace it"), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(out.path()), before);
    }
}

// A magazine that would not read well is refused before the output folder is made.
TEST(KitBuild, AMagazineThatWouldNotReadWellMakesNoFolder) {
    Source source;
    std::ofstream(source / "contents.txt", std::ios::app) << "\nNOWHERE.TXT  A title\n";
    test_support::TempDir parent("vorx-build-out");
    const KitRun r = build(source.path(), parent / "new");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(parent / "new")) << r.err;
}

// A build without music removes the module an earlier build left; files that are no output of
// a build are left alone.
TEST(KitBuild, TheFolderHoldsOneBuildAndWhatElseWasThere) {
    Source with(with_music(0)), without(without_music(2));
    test_support::TempDir only_without("vorx-build-ref"), out("vorx-build-out");
    ASSERT_EQ(build(without.path(), only_without.path()).exit_code, 0);
    ASSERT_EQ(build(with.path(), out.path()).exit_code, 0);
    ASSERT_TRUE(fs::exists(out / "simply.mod"));
    out.write("notes.txt", "the editor's notes");
    const KitRun r = build(without.path(), out.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Snapshot expected = snapshot(only_without.path());
    expected["notes.txt"] = snapshot(out.path())["notes.txt"];
    EXPECT_EQ(snapshot(out.path()), expected);
    EXPECT_EQ(out.read("notes.txt"), "the editor's notes");
}

// A build never writes into its source folder, nor inside it, nor into a folder holding it, and
// removes only what an earlier build wrote: a simply.mod it did not write stays, with a warning.
TEST(KitBuild, NothingOfTheSourceIsLost) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& source)> output;
        const char* said;   // the refusal, or the warning of a build that succeeds ("" for none)
        bool module_stays;  // the output's simply.mod, where the build is not refused
        std::function<void(const fs::path& out, const fs::path& with_music)> before = {};
    };
    const Case cases[] = {
        {"the source itself", [](const fs::path& s) { return s; }, "the source folder itself", true},
        {"the source, named with a dot", [](const fs::path& s) { return s / "."; }, "the source folder itself", true},
        {"its articles", [](const fs::path& s) { return s / "articles"; }, "inside the source folder", true},
        {"a new folder inside it", [](const fs::path& s) { return s / "issue"; }, "inside the source folder", true},
        {"the folder holding it", [](const fs::path& s) { return s.parent_path(); }, "holds the source folder", true},
        {"a simply.mod of the editor's", [](const fs::path& s) { return s.parent_path() / "out"; },
         "simply.mod: kept: this build has no music, and no build wrote this file here", true,
         [](const fs::path& out, const fs::path&) { write_text(out / "simply.mod", "the editor's music"); }},
        {"a simply.mod a build wrote, changed since", [](const fs::path& s) { return s.parent_path() / "out"; },
         "simply.mod: kept", true,
         [](const fs::path& out, const fs::path& with_music) {
             ASSERT_EQ(build(with_music, out).exit_code, 0);
             write_text(out / "simply.mod", "the editor's music");
         }},
        {"a simply.mod a build wrote", [](const fs::path& s) { return s.parent_path() / "out"; }, "", false,
         [](const fs::path& out, const fs::path& with_music) { ASSERT_EQ(build(with_music, out).exit_code, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("vorx-build-source");
        const fs::path source = dir / "src", music = dir / "music";
        fs::copy(build_dir() / "sample-src", source, fs::copy_options::recursive);
        fs::copy(build_dir() / "sample-src", music, fs::copy_options::recursive);
        // The source without music, its simply.mod kept in the folder (the editor's).
        std::ifstream in(source / "magazine.txt");
        std::string manifest;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("music", 0) != 0 && line.rfind("sound_device", 0) != 0) manifest += line + "\n";
        write_text(source / "magazine.txt", manifest);
        const std::string module = read_text(source / "simply.mod");
        const fs::path out = c.output(source);
        if (c.before) c.before(out, music);
        const std::string module_before = fs::exists(out / "simply.mod") ? read_text(out / "simply.mod") : "";
        const bool refused = std::string(c.said).find("source") != std::string::npos;
        const Snapshot source_before = snapshot(source);
        const KitRun r = build(source, out);
        EXPECT_EQ(r.exit_code, refused ? 1 : 0) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        if (refused) {
            EXPECT_EQ(snapshot(source), source_before);
            EXPECT_FALSE(fs::exists(source / "issue"));
        }
        EXPECT_EQ(read_text(source / "simply.mod"), module);
        if (refused) continue;
        EXPECT_EQ(fs::exists(out / "simply.mod"), c.module_stays);
        if (c.module_stays) {
            EXPECT_EQ(read_text(out / "simply.mod"), module_before);
        }
    }
}

// Whether a process waits (blocked) for an flock on the file with this inode: /proc/locks shows
// each waiter as "->".
bool someone_waits_for(ino_t inode) {
    std::ifstream in("/proc/locks");
    const std::regex waiter("->\\s+FLOCK\\s+\\S+\\s+\\S+\\s+\\d+\\s+[0-9a-f]+:[0-9a-f]+:(\\d+)\\s");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, waiter) && std::stoull(m[1]) == inode) return true;
    return false;
}

// While another holds the output folder's lock, a build waits and touches nothing; it builds
// once the lock is let go.
TEST(KitBuild, ABuildWaitsForTheFolderLock) {
    Source earlier(with_music(0)), later(without_music(3));
    test_support::TempDir out("vorx-build-out"), expected("vorx-build-ref");
    ASSERT_EQ(build(earlier.path(), out.path()).exit_code, 0);
    ASSERT_EQ(build(later.path(), expected.path()).exit_code, 0);
    const Snapshot before = snapshot(out.path());
    const int fd = ::open(out.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    const pid_t pid = start_build(later.path(), out.path());
    ASSERT_GT(pid, 0);
    // Until it waits on the lock, or ends without waiting.
    bool waiting = false;
    int status = 0;
    pid_t ended = 0;
    while (!(waiting = someone_waits_for(st.st_ino)) && (ended = ::waitpid(pid, &status, WNOHANG)) == 0) ::usleep(1000);
    EXPECT_TRUE(waiting) << "the build did not wait for the lock";
    EXPECT_EQ(snapshot(out.path()), before);
    ::close(fd);
    if (!ended) ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(snapshot(out.path()), snapshot(expected.path()));
}

// Eight builds of different magazines into one folder at once, a few rounds: after each round
// the folder is one of them, whole.
TEST(KitBuild, EightBuildsAtOnceLeaveOneOfThem) {
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<Snapshot> singles;
    for (int i = 0; i < 8; ++i) {
        sources.push_back(std::make_unique<Source>(i % 2 ? without_music(i) : with_music(i)));
        test_support::TempDir alone("vorx-build-ref");
        ASSERT_EQ(build(sources.back()->path(), alone.path()).exit_code, 0);
        singles.push_back(snapshot(alone.path()));
    }
    test_support::TempDir out("vorx-build-out");
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> pids;
        for (int i = 0; i < 8; ++i) pids.push_back(start_build(sources[size_t((i + round) % 8)]->path(), out.path()));
        for (pid_t p : pids) EXPECT_EQ(wait_for(p), 0);
        const Snapshot now = snapshot(out.path());
        EXPECT_NE(std::find(singles.begin(), singles.end(), now), singles.end()) << "a mix of builds";
    }
}

// Builds killed at random moments: the folder keeps the last whole build or a part of a new
// one; check names every staging folder left; the next build removes them and leaves its
// magazine alone in the folder.
TEST(KitBuild, KilledBuildsLeaveNothingTheNextBuildKeeps) {
    Source a(with_music(0)), b(without_music(5));
    test_support::TempDir out("vorx-build-out"), expected("vorx-build-ref");
    ASSERT_EQ(build(b.path(), expected.path()).exit_code, 0);
    std::mt19937 random(28);
    int left = 0;
    for (int round = 0; round < 30; ++round) {
        const pid_t pid = start_build(round % 2 ? b.path() : a.path(), out.path());
        ASSERT_GT(pid, 0);
        ::usleep(useconds_t(random() % 15000));
        ::kill(pid, SIGKILL);
        wait_for(pid);
        if (!fs::exists(out.path())) continue;
        const std::vector<std::string> names = leftovers(out.path());
        left += int(names.size());
        if (names.empty()) continue;
        const std::string said = vorxkit({"check", out.path().string()}).out;
        for (const std::string& n : names)
            EXPECT_NE(said.find(n + ": warning: a staging folder a build left when it was stopped"), std::string::npos)
                << said;
    }
    const KitRun r = build(b.path(), out.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(snapshot(out.path()), snapshot(expected.path()));
    RecordProperty("staging folders left by kills", left);
}

}  // namespace

namespace {

// check names what stands beside the magazine's files, each as what it is, as a warning.
TEST(KitCheck, NamesWhatStandsBesideTheMagazine) {
    struct Case {
        const char* name;
        bool folder;
        bool locked;  // a running process holds it
        const char* said;
    };
    const Case cases[] = {
        {".vorxkit-build-Ab12Cd", true, false,
         "a staging folder a build left when it was stopped; the next build into this folder removes it"},
        {".vorxkit-build-Ef34Gh", true, true, "the staging folder of a build running now"},
        {".vorx-Xy12Zw", false, false,
         "a temporary file of the setup's save that a stopped reader left; the reader removes it when it next "
         "starts here"},
        {".vorx-Qr56St", false, true, "a temporary file of a reader saving its setup now"},
        {".vorx.cfg.tmp-a1b2c3", false, false,
         "a temporary file the kit left when it was stopped; the next build into this folder removes it"},
        {"README.txt", false, false,
         "not one of the magazine's files (vorx.AVD, vorx.cfg, simply.mod); the reader never reads it"},
        {"old-issue", true, false,
         "not one of the magazine's files (vorx.AVD, vorx.cfg, simply.mod); the reader never reads it"},
        {"title\x1b]0;owned\x07", false, false,
         "not one of the magazine's files (vorx.AVD, vorx.cfg, simply.mod); the reader never reads it"},
    };
    Source source;
    test_support::TempDir out("vorx-check");
    ASSERT_EQ(build(source.path(), out.path()).exit_code, 0);
    std::vector<int> held;
    for (const Case& c : cases) {
        if (c.folder)
            fs::create_directory(out / c.name);
        else
            out.write(c.name, "x");
        if (!c.locked) continue;
        const int fd = ::open((out / c.name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        held.push_back(fd);
    }
    const KitRun r = vorxkit({"check", out.path().string()});
    for (int fd : held) ::close(fd);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = c.name;
        if (shown.rfind("title", 0) == 0) shown = "title\\x1B]0;owned\\x07";
        EXPECT_NE(r.out.find(shown + ": warning: " + c.said + "\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "a control character reached the terminal";
}

// check waits while a build holds the folder, so that it reads one build, not a part of one.
TEST(KitCheck, WaitsForABuildInTheFolder) {
    Source source;
    test_support::TempDir out("vorx-check");
    ASSERT_EQ(build(source.path(), out.path()).exit_code, 0);
    const int fd = ::open(out.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    const pid_t pid = start_kit({"check", out.path().string()});
    ASSERT_GT(pid, 0);
    bool waiting = false;
    int status = 0;
    pid_t ended = 0;
    while (!(waiting = someone_waits_for(st.st_ino)) && (ended = ::waitpid(pid, &status, WNOHANG)) == 0) ::usleep(1000);
    EXPECT_TRUE(waiting) << "check did not wait for the build";
    ::close(fd);
    if (!ended) ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

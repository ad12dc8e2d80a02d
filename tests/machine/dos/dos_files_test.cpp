// DOS's files kept safe from the host's: a created file replaces its name only at its close,
// nothing is written through a link, only regular files are opened (never waited on), and the
// bytes of a file read again and again are read from the host once while it is unchanged.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/folder_syncs.h"
#include "support/machine_test.h"

using namespace machine_test;
namespace fs = std::filesystem;

namespace {

harness::TempDir* g_dir;
std::vector<machine::Registers> g_results;
std::vector<std::string> g_seen;  // what a test's program saw of the host folder while it ran

struct DosFiles : ::testing::Test {
    void SetUp() override {
        g_dir = &dir;
        g_results.clear();
        g_seen.clear();
    }
    int run(void (*program)()) {
        harness::Run rig(options_in(dir.path().string()));
        return rig.start(program);
    }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path().string())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    harness::TempDir dir;
};

machine::FarPtr buffer_at(uint16_t offset) { return machine::FarPtr{offset, machine::data_segment_selector()}; }

machine::Registers create(const std::string& name) { return dos(0x3C00, put_string(0x100, name)); }
machine::Registers open_file(const std::string& name, uint8_t access) {
    return dos(uint16_t(0x3D00 | access), put_string(0x100, name));
}
machine::Registers write_text(uint16_t handle, const std::string& text) {
    put_string(0x200, text, false);
    return dos(0x4000, buffer_at(0x200), handle, uint16_t(text.size()));
}
machine::Registers close_file(uint16_t handle) { return dos(0x3E00, {}, handle); }
std::string read_text(uint16_t handle, uint16_t count) {
    const machine::Registers r = dos(0x3F00, buffer_at(0x400), handle, count);
    if (r.carry) return "error " + std::to_string(r.ax);
    return std::string(reinterpret_cast<const char*>(machine::data_segment() + 0x400), r.ax);
}

std::vector<std::string> folder_names() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(g_dir->path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The created file stands under its name only from its close on: before, the old file is
// there whole, next to a temporary file no DOS name reaches.
TEST_F(DosFiles, ACreatedFileReplacesItsNameAtItsClose) {
    dir.write("vorx.cfg", "the old record");
    run([] {
        const machine::Registers h = create("VORX.CFG");
        g_results.push_back(h);
        g_results.push_back(write_text(h.ax, "0123456789AB"));
        g_seen.push_back(g_dir->read("vorx.cfg"));
        g_seen.push_back(std::to_string(folder_names().size()));
        g_results.push_back(close_file(h.ax));
    });
    ASSERT_EQ(g_results.size(), 3u);
    for (const auto& r : g_results) EXPECT_FALSE(r.carry);
    EXPECT_EQ(g_results[0].ax, 5);
    EXPECT_EQ(g_results[1].ax, 12);
    EXPECT_EQ(g_seen[0], "the old record") << "the old file was cut before the close";
    // The new bytes are in a file of their own: unnamed where the file system has such files.
    const int unnamed = ::open(dir.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    EXPECT_EQ(g_seen[1], unnamed >= 0 ? "1" : "2") << "the new bytes are in a file of their own";
    if (unnamed >= 0) ::close(unnamed);
    EXPECT_EQ(dir.read("vorx.cfg"), "0123456789AB");
    EXPECT_EQ(names(), std::vector<std::string>{"vorx.cfg"});
}

// A link under the name created is replaced itself; the file it led to is untouched, wherever
// it is. Read through, the link shows its target.
TEST_F(DosFiles, NothingIsWrittenThroughALink) {
    harness::TempDir outside;
    outside.write("precious", "outside the magazine");
    fs::create_symlink((outside / "precious"), (dir / "VORX.$$$"));
    fs::create_symlink((outside / "precious"), (dir / "vorx.cfg"));
    run([] {
        const machine::Registers h = create("VORX.$$$");
        g_results.push_back(write_text(h.ax, "mine"));
        g_results.push_back(close_file(h.ax));
        // Opened for reading and writing through the link: read, but never written.
        const machine::Registers cfg = open_file("vorx.cfg", 2);
        g_results.push_back(cfg);
        g_seen.push_back(read_text(cfg.ax, 40));
        g_results.push_back(write_text(cfg.ax, "over"));
        close_file(cfg.ax);
    });
    ASSERT_EQ(g_results.size(), 4u);
    EXPECT_FALSE(g_results[0].carry);
    EXPECT_FALSE(g_results[1].carry);
    EXPECT_FALSE(g_results[2].carry) << "a link to a file opens";
    EXPECT_EQ(g_seen[0], "outside the magazine");
    EXPECT_TRUE(g_results[3].carry);
    EXPECT_EQ(g_results[3].ax, 5);
    EXPECT_EQ(outside.read("precious"), "outside the magazine");
    EXPECT_FALSE(fs::is_symlink((dir / "VORX.$$$")));
    EXPECT_EQ(dir.read("VORX.$$$"), "mine");
    EXPECT_TRUE(fs::is_symlink((dir / "vorx.cfg")));
}

// A write that fails (the disk full after 6 bytes) or a program that stops with the file open
// (a run-time error, the machine closed) leaves the old file as it was and no new one.
TEST_F(DosFiles, ANewFileThatFailsLeavesTheOldOneWhole) {
    struct Case {
        const char* what;
        void (*program)();
        bool size_limit;
        int exit_code;
    };
    const Case cases[] = {
        {"a write that falls short, then the close",
         [] {
             const machine::Registers h = create("vorx.cfg");
             g_results.push_back(write_text(h.ax, "0123456789AB"));
             g_results.push_back(close_file(h.ax));
         },
         true, 0},
        {"a run-time error with the file open",
         [] {
             const machine::Registers h = create("vorx.cfg");
             g_results.push_back(write_text(h.ax, "0123456789AB"));
             machine::runtime_error(101, machine::FarPtr{0x0005, 0x1001});
         },
         false, 101},
        {"the machine closed with the file open",
         [] {
             const machine::Registers h = create("vorx.cfg");
             g_results.push_back(write_text(h.ax, "0123456789AB"));
             machine::request_close(machine::current_machine(), 130);
             for (;;) machine::in8(0x80);
         },
         false, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDir d;
        d.write("vorx.cfg", "the old record");
        g_dir = &d;
        g_results.clear();
        int code = -1;
        {
            std::optional<test_support::FileSizeLimit> full;
            if (c.size_limit) full.emplace(6);
            harness::Run rig(options_in(d.path().string()));
            code = rig.start(c.program);
        }
        EXPECT_EQ(code, c.exit_code);
        ASSERT_FALSE(g_results.empty());
        EXPECT_FALSE(g_results[0].carry);
        EXPECT_EQ(g_results[0].ax, c.size_limit ? 6 : 12);
        if (c.size_limit) {
            EXPECT_FALSE(g_results[1].carry) << "the close answers as on DOS";
        }
        EXPECT_EQ(d.read("vorx.cfg"), "the old record");
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path().string()), fs::directory_iterator()), 1);
    }
}

// Under a magazine file's name only a regular file (or a link to one) is DOS's file: a folder,
// a named pipe, a socket or a device is "access denied" to every call, and nothing waits on it
// (a pipe with no writer would block an open or a read for ever).
TEST_F(DosFiles, OnlyRegularFilesAreOpened) {
    struct Thing {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Thing things[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a link to a named pipe",
         [](const std::string& p) {
             ASSERT_EQ(::mkfifo((p + ".fifo").c_str(), 0644), 0);
             fs::create_symlink(p + ".fifo", p);
         }},
        {"a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a socket",
         [](const std::string& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(s);
         }},
    };
    for (const Thing& t : things) {
        SCOPED_TRACE(t.what);
        harness::TempDir d;
        g_dir = &d;
        t.make((d / "vorx.avd"));
        g_results.clear();
        harness::Run rig(options_in(d.path().string()));
        rig.start([] {
            g_results.push_back(open_file("VORX.AVD", 0));
            g_results.push_back(open_file("VORX.AVD", 2));
            g_results.push_back(create("VORX.AVD"));
            g_results.push_back(dos(0x4100, put_string(0x100, "VORX.AVD")));  // delete
        });
        ASSERT_EQ(g_results.size(), 4u);
        for (size_t i = 0; i < g_results.size(); ++i) {
            EXPECT_TRUE(g_results[i].carry) << i;
            EXPECT_EQ(g_results[i].ax, 5) << i;
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status((d / "vorx.avd"))));
    }
}

// The bytes of a file opened again and again are read from the host once while the file keeps
// its identity; a file changed in place or replaced is read anew.
TEST_F(DosFiles, AFileReadAgainIsTakenFromMemoryUntilItChanges) {
    dir.write("vorx.AVD", "first state");
    static auto read_calls = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        long value = 0;
        while (io >> key >> value)
            if (key == "syscr:") return value;
        return -1L;
    };
    static long calls = 0;
    run([] {
        auto read_whole = [] {
            const machine::Registers h = open_file("vorx.AVD", 2);
            dos(0x4200, {}, h.ax, 0);
            std::string text = read_text(h.ax, 100);
            close_file(h.ax);
            return text;
        };
        g_seen.push_back(read_whole());
        const long before = read_calls();
        for (int i = 0; i < 50; ++i) read_whole();
        calls = read_calls() - before;
        // Changed in place (same size, same second), then replaced by another file: by the
        // host, between frames.
        to_next_frame();
        {
            std::fstream f((*g_dir / "vorx.AVD"), std::ios::in | std::ios::out | std::ios::binary);
            f << "FIRST";
        }
        g_seen.push_back(read_whole());
        to_next_frame();
        g_dir->write("other", "second state");
        fs::rename((*g_dir / "other"), (*g_dir / "vorx.AVD"));
        g_seen.push_back(read_whole());
    });
    EXPECT_EQ(g_seen, (std::vector<std::string>{"first state", "FIRST state", "second state"}));
    EXPECT_LT(calls, 5) << "50 opens of an unchanged file read it from the host again";
}

// A file opened for writing is written in place at its position (and read anew after); a file
// larger than the machine keeps in memory is read from the host at each read.
TEST_F(DosFiles, WritesInPlaceAndFilesOverTheBoundAreReadFromTheHost) {
    dir.write("data.bin", "0123456789");
    const off_t large = off_t(machine::memory_file_limit) + 4096;
    {
        std::ofstream((dir / "large.bin"), std::ios::binary);
        ASSERT_EQ(::truncate((dir / "large.bin").c_str(), large), 0);  // sparse: no disk used
        std::fstream f((dir / "large.bin"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(large - 6);
        f << "at end";
    }
    run([] {
        machine::Registers h = open_file("data.bin", 2);
        g_seen.push_back(read_text(h.ax, 2));  // the position moves to 2
        g_results.push_back(write_text(h.ax, "ab"));
        g_seen.push_back(read_text(h.ax, 3));
        close_file(h.ax);
        h = open_file("data.bin", 0);
        g_seen.push_back(read_text(h.ax, 20));
        close_file(h.ax);

        h = open_file("large.bin", 0);
        machine::Registers seek;
        seek.ax = 0x4202;  // 6 before the end
        seek.bx = h.ax;
        seek.cx = 0xFFFF;
        seek.dx = uint16_t(-6);
        machine::interrupt(0x21, seek);
        g_results.push_back(seek);
        g_seen.push_back(read_text(h.ax, 100));
        close_file(h.ax);
    });
    ASSERT_EQ(g_results.size(), 2u);
    EXPECT_FALSE(g_results[0].carry);
    EXPECT_EQ(g_results[0].ax, 2);
    EXPECT_FALSE(g_results[1].carry);
    EXPECT_EQ(uint32_t(g_results[1].dx) << 16 | g_results[1].ax, uint32_t(large - 6));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"01", "456", "01ab456789", "at end"}));
    EXPECT_EQ(dir.read("data.bin"), "01ab456789");
}

// A start removes the machine's temporary files that a stopped process left (no running
// process locks them), and only those: one in use, names of another pattern, a link and a
// folder of the pattern stay.
TEST_F(DosFiles, TemporaryFilesLeftByAStoppedProcessGoAtTheStart) {
    harness::TempDir outside;
    outside.write("precious", "outside the magazine");
    dir.write(".vorx-Left01", "a save a kill stopped");
    dir.write(".vorx-InUse1", "a save running now");
    dir.write(".vorx-Longer1", "not of the pattern");
    dir.write("vorx-Left02", "not of the pattern");
    fs::create_symlink(outside / "precious", dir / ".vorx-Link01");
    fs::create_directory(dir / ".vorx-Fold01");
    const int held = ::open((dir / ".vorx-InUse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    run([] {});
    ::close(held);
    EXPECT_EQ(names(), (std::vector<std::string>{".vorx-Fold01", ".vorx-InUse1", ".vorx-Link01", ".vorx-Longer1",
                                                 "vorx-Left02"}));
    EXPECT_EQ(outside.read("precious"), "outside the magazine");
}

// A directory with no room for another file (no inode left) answers a create with "access
// denied" (5), as DOS answers a create in a full directory. Run in a child with a private mount
// of a file system of eight inodes; skipped where no such mount can be made.
TEST_F(DosFiles, ACreateInAFullDirectoryIsAccessDenied) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(250);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(250);
        if (::mount("vorx-test", g_dir->path().c_str(), "tmpfs", 0, "nr_inodes=8,size=256k") != 0) ::_exit(250);
        g_dir->write("vorx.cfg", "the old record");
        for (int i = 0; i < 16; ++i) {
            const int fd = ::open((g_dir->path() / ("filler" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
        harness::Run rig(options_in(g_dir->path().string()));
        rig.start([] { g_results.push_back(create("vorx.cfg")); });
        const int code = g_results.size() == 1 && g_results[0].carry ? g_results[0].ax : 251;
        ::_exit(g_dir->read("vorx.cfg") == "the old record" ? code : 252);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 250) GTEST_SKIP() << "no private mount of a small file system here";
    EXPECT_EQ(WEXITSTATUS(status), 5) << "251: the create succeeded; 252: the old file changed";
}

// A created file's close makes its rename durable: the folder is synced after it.
TEST_F(DosFiles, TheCloseSyncsTheFolder) {
    test_support::forget_folder_syncs();
    run([] {
        const machine::Registers h = create("VORX.CFG");
        write_text(h.ax, "0123456789AB");
        close_file(h.ax);
    });
    EXPECT_TRUE(test_support::folder_synced(dir.path()));
    EXPECT_EQ(dir.read("VORX.CFG"), "0123456789AB");
}

}  // namespace

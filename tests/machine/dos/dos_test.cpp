// DOS file services on the magazine's directory, standard output and capitalisation.
#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/machine_test.h"

using namespace machine_test;

namespace {

// The directory and the results the program saw, shared with the programs below.
harness::TempDir* g_dir;
std::vector<machine::Registers> g_results;

struct DosTest : ::testing::Test {
    void SetUp() override {
        g_dir = &dir;
        g_results.clear();
    }
    int run(void (*program)()) {
        harness::Run rig(options_in(dir.path().string()));
        const int code = rig.start(program);
        output = rig.output;
        return code;
    }
    harness::TempDir dir;
    std::string output;
};

machine::Registers open_file(const std::string& name, uint8_t access) {
    return dos(uint16_t(0x3D00 | access), put_string(0x100, name));
}

machine::Registers read_file(uint16_t handle, uint16_t count, uint16_t at = 0x400) {
    return dos(0x3F00, machine::FarPtr{at, machine::data_segment_selector()}, handle, count);
}

struct NameCase {
    const char* name;
    uint16_t error;  // 0: opens
};

// Names: found without regard to case; anything that is not a plain 8.3 name inside the
// directory is "path not found"; a name that is plain but absent is "file not found".
const NameCase name_cases[] = {
    {"data.bin", 0},    {"DATA.BIN", 0},   {"Data.Bin", 0},      {"missing.bin", 2}, {"..\\data.bin", 3},
    {"../data.bin", 3}, {"c:data.bin", 3}, {"sub\\data.bin", 3}, {"..", 3},          {"", 3},
    {"a.b.c", 3},       {"da*a.bin", 3},   {"dataxxxxx.bin", 2}, {"data.binx", 0},  // cut to 8.3 as DOS does: DATAXXXX.BIN, DATA.BIN
};

class DosNames : public DosTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DosNames, OpenResolvesOnlyPlainNamesInTheDirectory) {
    dir.write("data.bin", "xyz");
    std::filesystem::create_directory((dir / "sub"));
    dir.write("sub/data.bin", "deeper");
    static std::string name;
    name = GetParam().name;
    run([] { g_results.push_back(open_file(name, 0)); });
    ASSERT_EQ(g_results.size(), 1u);
    const machine::Registers& r = g_results[0];
    if (GetParam().error == 0) {
        EXPECT_FALSE(r.carry) << name << " error " << r.ax;
        EXPECT_GE(r.ax, 5);
    } else {
        EXPECT_TRUE(r.carry) << name;
        EXPECT_EQ(r.ax, GetParam().error) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DosNames, ::testing::ValuesIn(name_cases));

// A file without write permission cannot be opened for writing, whoever runs the host (CI runs
// as root, for whom the host would allow it).
TEST_F(DosTest, ReadOnlyFileRefusesWriteAccessButReads) {
    dir.write("vorx.cfg", "twelve bytes");
    ::chmod((dir / "vorx.cfg").c_str(), 0444);
    run([] {
        g_results.push_back(open_file("vorx.cfg", 2));
        g_results.push_back(open_file("vorx.cfg", 1));
        g_results.push_back(open_file("vorx.cfg", 0));
        g_results.push_back(dos(0x3C00, put_string(0x100, "vorx.cfg")));  // create: also refused
    });
    ASSERT_EQ(g_results.size(), 4u);
    for (int i : {0, 1, 3}) {
        EXPECT_TRUE(g_results[size_t(i)].carry) << i;
        EXPECT_EQ(g_results[size_t(i)].ax, 5) << i;
    }
    EXPECT_FALSE(g_results[2].carry);
    EXPECT_EQ(dir.read("vorx.cfg"), "twelve bytes");
}

// A read that falls short returns the count; the caller tells; the bytes beyond are untouched.
TEST_F(DosTest, ShortReadReturnsTheCount) {
    dir.write("short.cfg", "12345");
    run([] {
        std::fill_n(machine::data_segment() + 0x400, 12, uint8_t(0xEE));
        machine::Registers h = open_file("short.cfg", 2);
        g_results.push_back(h);
        g_results.push_back(read_file(h.ax, 12));
        g_results.push_back(read_file(h.ax, 12));  // at the end: 0 bytes
        EXPECT_EQ(std::string(reinterpret_cast<char*>(machine::data_segment() + 0x400), 5), "12345");
        EXPECT_EQ(machine::data_segment()[0x405], 0xEE);
    });
    ASSERT_EQ(g_results.size(), 3u);
    EXPECT_FALSE(g_results[1].carry);
    EXPECT_EQ(g_results[1].ax, 5);
    EXPECT_FALSE(g_results[2].carry);
    EXPECT_EQ(g_results[2].ax, 0);
}

TEST_F(DosTest, CreateTruncatesAnExistingFileAndWrites) {
    dir.write("VORX.CFG", "a much longer old content");
    run([] {
        machine::Registers h = dos(0x3C00, put_string(0x100, "vorx.cfg"));
        g_results.push_back(h);
        put_string(0x200, "0123456789AB", false);
        g_results.push_back(dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, h.ax, 12));
        g_results.push_back(dos(0x3E00, {}, h.ax));
        g_results.push_back(dos(0x3E00, {}, h.ax));  // closed already: invalid handle
    });
    ASSERT_EQ(g_results.size(), 4u);
    EXPECT_FALSE(g_results[0].carry);
    EXPECT_EQ(g_results[1].ax, 12);
    EXPECT_FALSE(g_results[2].carry);
    EXPECT_TRUE(g_results[3].carry);
    EXPECT_EQ(g_results[3].ax, 6);
    // The existing file (found without regard to case) was truncated, no second one made.
    EXPECT_EQ(dir.read("VORX.CFG"), "0123456789AB");
    EXPECT_FALSE(std::filesystem::exists((dir / "vorx.cfg")));
}

// A name spelt in another case than its file is found again after the directory changes (as
// the host changes it, between frames): the file renamed to another spelling, then gone.
TEST_F(DosTest, NamesInAnotherCaseFollowTheDirectory) {
    dir.write("vorx.AVD", "first");
    run([] {
        machine::Registers h = open_file("VORX.AVD", 0);
        g_results.push_back(read_file(h.ax, 5));
        dos(0x3E00, {}, h.ax);
        to_next_frame();
        std::filesystem::rename((*g_dir / "vorx.AVD"), (*g_dir / "Vorx.avd"));
        h = open_file("VORX.AVD", 0);
        g_results.push_back(h);
        dos(0x3E00, {}, h.ax);
        to_next_frame();
        std::filesystem::remove((*g_dir / "Vorx.avd"));
        g_results.push_back(open_file("VORX.AVD", 0));
    });
    ASSERT_EQ(g_results.size(), 3u);
    EXPECT_EQ(g_results[0].ax, 5);
    EXPECT_FALSE(g_results[1].carry);
    EXPECT_TRUE(g_results[2].carry);
    EXPECT_EQ(g_results[2].ax, 2);
}

// The host changes the magazine's files between frames, and the first open of a frame sees what
// it did: the file replaced by another, renamed to another spelling, removed, and a file of the
// exact spelling put beside it (found before the one in another case). Opens of the same name
// within a frame before the change see the file as it was.
TEST_F(DosTest, AFileChangedByTheHostBetweenFramesIsSeenInTheNextFrame) {
    dir.write("vorx.AVD", "first");
    static std::vector<std::pair<uint64_t, std::string>> seen;  // frame, what an open read
    seen.clear();
    harness::Run rig(options_in(dir.path().string()));
    rig.on_frame = [this](machine::Machine&, uint64_t frame) {
        namespace fs = std::filesystem;
        if (frame == 1) {
            dir.write("new", "other");
            fs::rename(dir / "new", dir / "vorx.AVD");
        }
        if (frame == 2) fs::rename(dir / "vorx.AVD", dir / "Vorx.avd");
        if (frame == 3) fs::remove(dir / "Vorx.avd");
        if (frame == 4) {
            dir.write("Vorx.avd", "spelt");
            dir.write("VORX.AVD", "exact");
        }
    };
    rig.start([] {
        machine::Machine& m = machine::current_machine();
        while (m.clock.frame < 5) {
            const machine::Registers h = open_file("VORX.AVD", 0);
            const uint64_t frame = m.clock.frame;  // the open's time passes before it looks
            if (h.carry) {
                seen.emplace_back(frame, "error " + std::to_string(h.ax));
            } else {
                const machine::Registers r = read_file(h.ax, 5);
                seen.emplace_back(frame,
                                  std::string(reinterpret_cast<const char*>(machine::data_segment() + 0x400), r.ax));
                dos(0x3E00, {}, h.ax);
            }
        }
    });
    const char* expected[] = {"first", "other", "other", "error 2", "exact"};
    std::set<uint64_t> frames;
    for (const auto& [frame, text] : seen) {
        if (frame >= 5) continue;
        EXPECT_EQ(text, expected[frame]) << "frame " << frame;
        frames.insert(frame);
    }
    EXPECT_EQ(frames.size(), 5u);
    EXPECT_GT(seen.size(), 20u) << "several opens a frame";
}

// What DOS itself does to the folder is seen by the very next call of the same frame: a file
// looked for in vain, then created, is found; deleted, it is gone; renamed, it stands under its
// new name only; written, it is read at its new length.
TEST_F(DosTest, WhatDosDoesToTheFolderIsSeenAtOnce) {
    static uint64_t first_frame = 0, last_frame = 0;
    static auto rename = [](const char* from, const char* to) {
        machine::Registers r;
        r.ax = 0x5600;
        const machine::FarPtr f = put_string(0x100, from);
        const machine::FarPtr t = put_string(0x180, to);
        r.ds = f.segment;
        r.dx = f.offset;
        r.es = t.segment;
        r.di = t.offset;
        machine::interrupt(0x21, r);
        return r;
    };
    run([] {
        to_next_frame();
        machine::Machine& m = machine::current_machine();
        first_frame = m.clock.frame;
        g_results.push_back(open_file("made.txt", 0));  // 0: not there yet
        uint16_t h = dos(0x3C00, put_string(0x100, "made.txt")).ax;
        put_string(0x200, "abc", false);
        dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, h, 3);
        dos(0x3E00, {}, h);
        h = open_file("made.txt", 2).ax;
        g_results.push_back(read_file(h, 10));  // 1: abc
        put_string(0x200, "defg", false);
        dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, h, 4);
        dos(0x3E00, {}, h);
        h = open_file("made.txt", 0).ax;
        g_results.push_back(read_file(h, 10));  // 2: abcdefg
        dos(0x3E00, {}, h);
        g_results.push_back(rename("made.txt", "moved.txt"));  // 3
        g_results.push_back(open_file("made.txt", 0));         // 4: gone
        h = open_file("moved.txt", 0).ax;
        g_results.push_back(read_file(h, 10));  // 5: abcdefg
        dos(0x3E00, {}, h);
        g_results.push_back(dos(0x4100, put_string(0x100, "moved.txt")));  // 6
        g_results.push_back(open_file("moved.txt", 0));                    // 7: gone
        last_frame = m.clock.frame;
    });
    ASSERT_EQ(first_frame, last_frame) << "the calls ran in one frame";
    ASSERT_EQ(g_results.size(), 8u);
    EXPECT_TRUE(g_results[0].carry);
    EXPECT_EQ(g_results[0].ax, 2);
    EXPECT_EQ(g_results[1].ax, 3);
    EXPECT_EQ(g_results[2].ax, 7);
    EXPECT_FALSE(g_results[3].carry);
    EXPECT_TRUE(g_results[4].carry);
    EXPECT_EQ(g_results[4].ax, 2);
    EXPECT_EQ(g_results[5].ax, 7);
    EXPECT_FALSE(g_results[6].carry);
    EXPECT_TRUE(g_results[7].carry);
    EXPECT_EQ(g_results[7].ax, 2);
}

TEST_F(DosTest, SeekFromStartCurrentAndEnd) {
    dir.write("f.bin", "0123456789");
    static std::string got;
    got.clear();
    run([] {
        const uint16_t h = open_file("f.bin", 2).ax;
        auto seek = [&](uint8_t how, int32_t offset) {
            machine::Registers r;
            r.ax = uint16_t(0x4200 | how);
            r.bx = h;
            r.cx = uint16_t(uint32_t(offset) >> 16);
            r.dx = uint16_t(uint32_t(offset));
            machine::interrupt(0x21, r);
            return r;
        };
        auto read1 = [&] {
            read_file(h, 1, 0x400);
            got.push_back(char(machine::data_segment()[0x400]));
        };
        g_results.push_back(seek(0, 7));
        read1();  // 7
        g_results.push_back(seek(1, -3));
        read1();  // 5
        g_results.push_back(seek(2, -1));
        read1();                            // 9
        g_results.push_back(seek(1, -20));  // before the start
    });
    EXPECT_EQ(got, "759");
    ASSERT_EQ(g_results.size(), 4u);
    EXPECT_EQ(g_results[0].ax, 7);
    EXPECT_EQ(g_results[1].ax, 5);
    EXPECT_EQ(g_results[2].ax, 9);
    EXPECT_EQ(g_results[2].dx, 0);
    EXPECT_TRUE(g_results[3].carry);
}

// A full disk is no error on DOS: the write falls short and the caller sees the count (the
// disk filled up after 6 bytes: a file-size limit of the host).
TEST_F(DosTest, WriteToAFullDiskFallsShort) {
    test_support::FileSizeLimit full(6);
    run([] {
        const uint16_t h = dos(0x3C00, put_string(0x100, "full.bin")).ax;
        put_string(0x200, "0123456789AB", false);
        g_results.push_back(dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, h, 12));
        g_results.push_back(dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, h, 12));
    });
    ASSERT_EQ(g_results.size(), 2u);
    EXPECT_FALSE(g_results[0].carry);
    EXPECT_EQ(g_results[0].ax, 6);
    EXPECT_FALSE(g_results[1].carry);
    EXPECT_EQ(g_results[1].ax, 0);
}

TEST_F(DosTest, TooManyOpenFiles) {
    dir.write("f.bin", "x");
    run([] {
        for (int i = 0; i < 16; ++i) g_results.push_back(open_file("f.bin", 0));
    });
    ASSERT_EQ(g_results.size(), 16u);
    for (int i = 0; i < 15; ++i) EXPECT_FALSE(g_results[size_t(i)].carry) << i;
    EXPECT_TRUE(g_results[15].carry);
    EXPECT_EQ(g_results[15].ax, 4);
}

// As on DOS, rename never replaces: a new name that is taken, in any spelling, is "access
// denied" and both files stay; a free name is taken.
TEST_F(DosTest, RenameRefusesATakenNameAndTakesAFreeOne) {
    dir.write("vorx.cfg", "old");
    dir.write("VORX.$$$", "new");
    static auto rename = [](const char* from, const char* to) {
        machine::Registers r;
        r.ax = 0x5600;
        const machine::FarPtr f = put_string(0x100, from);
        const machine::FarPtr t = put_string(0x180, to);
        r.ds = f.segment;
        r.dx = f.offset;
        r.es = t.segment;
        r.di = t.offset;
        machine::interrupt(0x21, r);
        return r;
    };
    run([] {
        g_results.push_back(rename("vorx.$$$", "VORX.CFG"));
        g_results.push_back(rename("vorx.$$$", "vorx.$$$"));
        g_results.push_back(rename("vorx.$$$", "old.cfg"));
        g_results.push_back(rename("none.cfg", "other.cfg"));
    });
    ASSERT_EQ(g_results.size(), 4u);
    EXPECT_TRUE(g_results[0].carry);
    EXPECT_EQ(g_results[0].ax, 5);
    EXPECT_TRUE(g_results[1].carry);
    EXPECT_EQ(g_results[1].ax, 5);
    EXPECT_FALSE(g_results[2].carry);
    EXPECT_TRUE(g_results[3].carry);
    EXPECT_EQ(g_results[3].ax, 2);
    EXPECT_EQ(dir.read("vorx.cfg"), "old");
    EXPECT_EQ(dir.read("old.cfg"), "new");
    EXPECT_FALSE(std::filesystem::exists((dir / "VORX.$$$")));
}

// Standard output reaches the host's console byte for byte and the text screen.
TEST_F(DosTest, StandardOutputGoesToConsoleAndScreen) {
    run([] {
        put_string(0x200, "Ab\xA2\r\n", false);
        g_results.push_back(dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, 1, 5));
        put_string(0x300, "x$", false);
        dos(0x0900, machine::FarPtr{0x300, machine::data_segment_selector()});
        machine::Registers r;
        r.ax = 0x0200;
        r.dx = 'z';
        machine::interrupt(0x21, r);
        machine::Machine& m = machine::current_machine();
        EXPECT_EQ(machine::vga_text_read(m.vga, 0), 'A');
        EXPECT_EQ(machine::vga_text_read(m.vga, 4), 0xA2);
        EXPECT_EQ(machine::vga_text_read(m.vga, 160), 'x');
        EXPECT_EQ(machine::vga_text_read(m.vga, 162), 'z');
    });
    EXPECT_EQ(output, "Ab\xA2\r\nxz");
    EXPECT_EQ(g_results[0].ax, 5);
}

// Tabs reach the next multiple of 8 columns on the text screen and in a graphics mode; the
// console gets them as they are.
TEST_F(DosTest, TabsOnTheTextScreenAndInGraphics) {
    run([] {
        put_string(0x200, "a\tb\r\n\tc", false);
        dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, 1, 7);
        machine::Machine& m = machine::current_machine();
        EXPECT_EQ(machine::vga_text_read(m.vga, 16), 'b');
        EXPECT_EQ(machine::vga_text_read(m.vga, 160 + 16), 'c');
        machine::Registers r;
        r.ax = 0x0010;
        machine::interrupt(0x10, r);
        dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, 1, 7);
        EXPECT_EQ(m.vga.cursor_row, 1);
        EXPECT_EQ(m.vga.cursor_column, 9);
    });
    EXPECT_EQ(output, "a\tb\r\n\tca\tb\r\n\tc");
}

// A bell on standard output is a beep: time passes and the speaker sounds.
TEST_F(DosTest, BellBeeps) {
    static uint64_t spent;
    machine::MachineOptions o = options_in(dir.path().string());
    harness::Run rig(o);
    rig.start([] {
        machine::Machine& m = machine::current_machine();
        const uint64_t before = m.clock.now;
        put_string(0x200, "\x07", false);
        dos(0x4000, machine::FarPtr{0x200, machine::data_segment_selector()}, 1, 1);
        spent = m.clock.now - before;
    });
    EXPECT_GE(spent, machine::beep_dots);
    EXPECT_LT(spent, machine::beep_dots + machine::dot_clock_hz / 1000);
    EXPECT_EQ(rig.output, "\x07");
    EXPECT_EQ(machine::vga_text_read(rig.machine().vga, 0), ' ');  // not drawn
}

// 6521h capitalises in place by the code page 852 table.
TEST_F(DosTest, CapitaliseByCodePage852) {
    static std::string result;
    run([] {
        // fnt.fnt, then Polish letters ą ć ę ł ń ó ś ź ż, then bytes that stay as they are.
        const std::string text = "fnt.fnt \xA5\x86\xA9\x88\xE4\xA2\x98\xAB\xBE \xA4\x20\xB0\x7A";
        const machine::FarPtr p = put_string(0x100, text, false);
        machine::Registers r;
        r.ax = 0x6521;
        r.ds = p.segment;
        r.dx = p.offset;
        r.cx = uint16_t(text.size() - 1);  // the last character is outside the count
        machine::interrupt(0x21, r);
        g_results.push_back(r);
        result.assign(reinterpret_cast<char*>(machine::data_segment() + 0x100), text.size());
    });
    EXPECT_FALSE(g_results[0].carry);
    EXPECT_EQ(result, "FNT.FNT \xA4\x8F\xA8\x9D\xE3\xE0\x97\x8D\xBD \xA4\x20\xB0\x7A");
}

}  // namespace

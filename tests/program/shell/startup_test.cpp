// The whole program from start to end: the order of start-up and shutdown as the trace shows it,
// and the fatal stops of the configuration file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <utility>

#include "kit/formats/config_writer.h"
#include "program/display/display.h"
#include "program/input/input.h"
#include "program/music/music.h"
#include "program/shell/shell.h"
#include "program/state.h"
#include "support/file_size_limit.h"
#include "support/magazine.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using kit::Bytes;
using test_support::keys;
using test_support::press;
using test_support::TempDir;

struct FullRun {
    int exit_code;
    std::string console;
    std::vector<std::string> trace;
};

FullRun run_reader(const fs::path& dir, const std::string& actions, bool player = true) {
    std::FILE* trace = std::tmpfile();
    machine::MachineOptions options;
    options.directory = dir.string();
    options.mouse = false;
    options.player = player;
    options.sound = false;
    options.trace = trace;
    auto r = test_support::run_program(&vorx::program_main, options, actions);
    FullRun out{r.exit_code, r.console, {}};
    std::rewind(trace);
    std::string line;
    for (int c; (c = std::fgetc(trace)) != EOF;) {
        if (c == '\n') {
            out.trace.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    std::fclose(trace);
    return out;
}

// Index of the first trace line at or after from that begins with prefix; npos when none.
size_t find_line(const std::vector<std::string>& trace, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < trace.size(); ++i)
        if (trace[i].rfind(prefix, 0) == 0) return i;
    return std::string::npos;
}
size_t find_last(const std::vector<std::string>& trace, const std::string& prefix) {
    for (size_t i = trace.size(); i-- > 0;)
        if (trace[i].rfind(prefix, 0) == 0) return i;
    return std::string::npos;
}
size_t count_lines(const std::vector<std::string>& trace, const std::string& prefix) {
    size_t n = 0;
    for (const auto& l : trace) n += l.rfind(prefix, 0) == 0;
    return n;
}

// A magazine with no entries the program asks for: every load reports a missing entry and the
// program carries on, as it would with a damaged archive.
const std::vector<kit::Entry> bare = {{"readme.txt", test_support::bytes_of("nothing to see")}};

std::string decline_then_esc() { return keys("n") + press("esc"); }

TEST(Startup, NoSoundDeviceMeansNoPlayerCallAtAll) {
    test_support::Magazine mag({.sound_device = 0}, bare);
    FullRun r = run_reader(mag.path(), decline_then_esc());
    EXPECT_EQ(r.exit_code, 0) << r.console;
    EXPECT_EQ(count_lines(r.trace, "int 66"), 0u);
    ASSERT_NE(find_line(r.trace, "int 33 AX=0000"), std::string::npos);
}

TEST(Startup, AnySoundDeviceMakesTheThreePlayerCallsInTheirPlaces) {
    for (uint16_t device : {3, 5, 7}) {
        SCOPED_TRACE(device);
        test_support::Magazine mag({.sound_device = device}, bare);
        FullRun r = run_reader(mag.path(), decline_then_esc());
        EXPECT_EQ(r.exit_code, 0) << r.console;
        const auto& t = r.trace;
        ASSERT_EQ(count_lines(t, "int 66"), 3u);
        size_t init = find_line(t, "int 66 AX=00");
        size_t start = find_line(t, "int 66 AX=01");
        size_t stop = find_line(t, "int 66 AX=02");
        ASSERT_NE(init, std::string::npos);
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(stop, std::string::npos);
        // Init while the second title is lit: after mode 13h, before the mouse reset.
        EXPECT_LT(find_line(t, "int 10 AX=0013"), init);
        EXPECT_LT(init, find_line(t, "int 33 AX=0000"));
        // Start after the magazine's screen is set up (the mouse limits of step 15 and mode 10h),
        // before the first key is waited for.
        EXPECT_LT(find_line(t, "int 10 AX=0010"), start);
        EXPECT_LT(find_line(t, "int 33 AX=0008"), start);
        // Stop after Esc reached the program, before text mode comes back.
        size_t esc = find_line(t, "irq 1", start);  // Esc: the first key after the dialog's
        EXPECT_LT(start, esc);
        EXPECT_LT(esc, stop);
        EXPECT_LT(stop, find_last(t, "int 10 AX=0003"));
    }
}

TEST(Startup, TakesTheKeyboardForTheMagazineAndGivesItBackBeforeTextMode) {
    test_support::Magazine mag({}, bare);
    FullRun r = run_reader(mag.path(), decline_then_esc());
    ASSERT_EQ(r.exit_code, 0);
    const auto& t = r.trace;
    // The setup answer is read through the BIOS (int 16h), before the handler is installed:
    // its key's interrupts go to the BIOS's handler, which the trace does not show reading port
    // 60h. Installation and removal mask IRQ1 at the interrupt controller (port 21h).
    size_t bios_key = find_line(t, "int 16");
    size_t mouse = find_line(t, "int 33 AX=0000");
    size_t installed = find_line(t, "out 21", mouse);
    ASSERT_NE(bios_key, std::string::npos);
    ASSERT_NE(installed, std::string::npos);
    EXPECT_LT(bios_key, mouse);
    EXPECT_EQ(count_lines(t, "int 16"), 1u) << "no BIOS key read after the dialog";
    size_t first_irq = find_line(t, "irq 1");
    ASSERT_LT(first_irq, mouse);
    EXPECT_EQ(find_line(t, "in 60"), find_line(t, "in 60", installed)) << "port 60h read before the handler";
    // Esc reaches the program's own handler, which reads it from port 60h at once.
    size_t esc = find_line(t, "irq 1", installed);
    ASSERT_NE(esc, std::string::npos);
    EXPECT_EQ(t.at(esc + 1), "in 60 01");
    // The handler is removed after Esc and before text mode; text mode is the last mode set.
    size_t text_mode = find_last(t, "int 10 AX=0003");
    size_t removed = find_last(t, "out 21");
    EXPECT_LT(esc, removed);
    EXPECT_LT(removed, text_mode);
    EXPECT_EQ(text_mode, find_last(t, "int 10")) << "text mode is the last mode set";
    // A key interrupt after the removal (Esc let go) goes to the BIOS's handler again.
    size_t late = find_line(t, "irq 1", removed);
    if (late != std::string::npos) {
        EXPECT_EQ(find_line(t, "in 60", late), std::string::npos);
    }
}

TEST(Startup, FatalStopsOfTheConfigurationFile) {
    {
        TempDir dir;
        test_support::write_archive(dir.path(), bare);
        FullRun r = run_reader(dir.path(), keys("t"));
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.console, "Runtime error 002 at 1001:0001.\r\n");
        EXPECT_EQ(count_lines(r.trace, "int 10"), 0u) << "the screen mode is never changed";
        EXPECT_EQ(count_lines(r.trace, "int 16"), 0u);
    }
    {
        TempDir dir;
        test_support::write_bytes(dir / "vorx.cfg", Bytes(11, 0));
        FullRun r = run_reader(dir.path(), keys("t"));
        EXPECT_EQ(r.exit_code, 100);
        EXPECT_EQ(r.console, "Runtime error 100 at 1001:0002.\r\n");
    }
    {
        TempDir dir;
        test_support::write_config(dir.path());
        fs::permissions(dir / "vorx.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        FullRun r = run_reader(dir.path(), keys("t"));
        EXPECT_EQ(r.exit_code, 5);
        EXPECT_EQ(r.console, "Runtime error 005 at 1001:0001.\r\n");
    }
}

// The setup dialog completed, and its record cannot be stored: the old vorx.cfg survives whole.
TEST(Startup, AFailedRewriteKeepsTheOldFile) {
    const kit::Config old = {5, 1, 2, 3, 4, 6};
    auto check_survives = [&](const TempDir& dir, const FullRun& r) {
        auto b = kit::config_bytes(old);
        EXPECT_EQ(test_support::read_bytes(dir / "vorx.cfg"), Bytes(b.begin(), b.end()));
        size_t at = r.console.rfind("Runtime error ");
        ASSERT_NE(at, std::string::npos) << r.console;
        EXPECT_EQ(std::stoi(r.console.substr(at + 14, 3)), r.exit_code);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(count_lines(r.trace, "int 10"), 0u);
    };
    {
        // The disk fills after 6 bytes: the write falls short.
        TempDir dir;
        test_support::write_config(dir.path(), old);
        std::optional<test_support::FileSizeLimit> full(6);
        FullRun r = run_reader(dir.path(), keys("t00"));
        full.reset();
        check_survives(dir, r);
        EXPECT_EQ(r.exit_code, 101) << r.console;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "the half-written file is left behind";
    }
    {
        // The reader closes the machine in the middle of the dialog.
        TempDir dir;
        test_support::write_config(dir.path(), old);
        FullRun r = run_reader(dir.path(), keys("t3"));
        EXPECT_EQ(r.exit_code, 130);
        auto b = kit::config_bytes(old);
        EXPECT_EQ(test_support::read_bytes(dir / "vorx.cfg"), Bytes(b.begin(), b.end()));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

// A completed setup makes three DOS calls on vorx.cfg after the dialog's last key: create,
// write of the 12 bytes, close; nothing else (no other name, no rename).
TEST(Startup, ACompletedSetupCreatesWritesAndClosesTheFile) {
    test_support::Magazine mag({}, bare);
    FullRun r = run_reader(mag.path(), keys("t04") + press("esc"));
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const size_t last_key = find_last(r.trace, "int 16");
    const size_t next_mode = find_line(r.trace, "int 10", last_key);
    ASSERT_NE(next_mode, std::string::npos);
    std::vector<std::string> calls;
    for (size_t i = last_key + 1; i < next_mode; ++i)
        if (r.trace[i].rfind("int 21", 0) == 0 && r.trace[i].find("BX=0001") == std::string::npos)
            calls.push_back(r.trace[i].substr(0, 29));  // function and handle; not the buffer
    const std::vector<std::string> expected = {
        "int 21 AX=3C00 BX=0000 CX=000",  // create, normal attributes
        "int 21 AX=4000 BX=0005 CX=000",  // 12 bytes to handle 5
        "int 21 AX=3E00 BX=0005 CX=000",  // close
    };
    ASSERT_EQ(calls, expected);
    EXPECT_NE(find_line(r.trace, "int 21 AX=4000 BX=0005 CX=000C", last_key), std::string::npos);
    EXPECT_EQ(test_support::read_bytes(mag.config_file()), (Bytes{0, 0, 0x2A, 1, 1, 0, 7, 0, 0x20, 2, 4, 0}));
    EXPECT_EQ(std::distance(fs::directory_iterator(mag.path()), fs::directory_iterator()), 2);
}

// Links in the magazine folder: a link named VORX.$$$ is never touched, and vorx.cfg as a link
// is read through but replaced itself by the save; the files they lead to stay as they were.
TEST(Startup, TheSaveNeverWritesThroughALink) {
    const kit::Config old = {5, 1, 2, 3, 4, 6};
    auto b = kit::config_bytes(old);
    const Bytes old_bytes(b.begin(), b.end());
    const Bytes precious = test_support::bytes_of("a file outside the magazine");
    for (const char* link_name : {"VORX.$$$", "vorx.cfg"}) {
        SCOPED_TRACE(link_name);
        TempDir outside;
        test_support::write_bytes(outside / "precious", std::string(link_name) == "vorx.cfg" ? old_bytes : precious);
        const Bytes before = test_support::read_bytes(outside / "precious");
        test_support::Magazine mag(old, bare);
        fs::remove(mag.config_file());
        if (std::string(link_name) == "vorx.cfg")
            fs::create_symlink(outside / "precious", mag.config_file());
        else {
            test_support::write_config(mag.path(), old);
            fs::create_symlink(outside / "precious", mag.path() / link_name);
        }
        FullRun r = run_reader(mag.path(), keys("t06") + press("esc"));
        ASSERT_EQ(r.exit_code, 0) << r.console;
        EXPECT_EQ(test_support::read_bytes(outside / "precious"), before);
        EXPECT_FALSE(fs::is_symlink(mag.config_file()));
        EXPECT_EQ(test_support::read_bytes(mag.config_file()), (Bytes{0, 0, 0x2A, 1, 1, 0, 7, 0, 0x20, 2, 6, 0}));
    }
}

}  // namespace

namespace {

// A fatal stop at a given point of start-up, with what start-up would have taken by then.
struct FatalPoint {
    uint8_t step;
    bool keyboard, player;
};
FatalPoint fatal_point;

void stop_at_fatal_point() {
    vorx::reset_state();
    vorx::ProgramState& s = vorx::state();
    s.config.sound_device = 3;
    machine::set_exit_procedure(&vorx::give_back_on_exit);
    if (fatal_point.step >= 4 && fatal_point.step <= 29) vorx::set_graphics_mode();
    if (fatal_point.keyboard) vorx::install_keyboard_handler();
    if (fatal_point.player) {
        vorx::player_init();
        vorx::player_start();
    }
    s.startup_step = fatal_point.step;
    machine::out8(0x80, 0x55);  // a mark in the trace: what follows is the exit procedure's
    machine::runtime_error(203, machine::call_site(4, 0x12));
}

TEST(Startup, TheExitProcedureGivesBackWhatStartUpHadTaken) {
    const FatalPoint points[] = {
        {2, false, false}, {3, false, false}, {5, false, false}, {8, true, false},
        {12, true, false}, {27, true, true},  {28, true, false}, {30, false, false},
    };
    TempDir dir;
    for (const FatalPoint& p : points) {
        SCOPED_TRACE(int(p.step));
        fatal_point = p;
        std::FILE* trace = std::tmpfile();
        machine::MachineOptions options;
        options.directory = dir.path().string();
        options.mouse = false;
        options.sound = false;
        options.trace = trace;
        auto r = test_support::run_program(&stop_at_fatal_point, options);
        std::vector<std::string> t;
        std::rewind(trace);
        std::string line;
        for (int c; (c = std::fgetc(trace)) != EOF;) {
            if (c != '\n')
                line += char(c);
            else
                t.push_back(std::exchange(line, {}));
        }
        std::fclose(trace);
        EXPECT_EQ(r.exit_code, 203);
        EXPECT_EQ(r.console, "Runtime error 203 at 1004:0012.\r\n");
        size_t mark = find_line(t, "out 80 55");
        ASSERT_NE(mark, std::string::npos);
        std::vector<std::string> after(t.begin() + long(mark) + 1, t.end());
        size_t stop = find_line(after, "int 66 AX=02");
        size_t unmask = find_line(after, "out 21");
        size_t text = find_line(after, "int 10 AX=0003");
        EXPECT_EQ(stop != std::string::npos, p.player);
        EXPECT_EQ(unmask != std::string::npos, p.keyboard);
        EXPECT_EQ(text != std::string::npos, p.step >= 4 && p.step <= 29);
        // In the order of shutdown: music, keyboard, screen.
        if (p.player) {
            EXPECT_LT(stop, unmask);
        }
        if (p.keyboard && text != std::string::npos) {
            EXPECT_LT(unmask, text);
        }
    }
}

}  // namespace

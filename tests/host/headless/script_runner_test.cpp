// The script runner on a real machine, with small programs of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/reader_exit_codes.h"
#include "host/headless/script_runner.h"
#include "kit/formats/png_image.h"
#include "machine/machine.h"
#include "support/harness.h"
#include "support/magazine.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exit_code;
    uint64_t frames;
    std::string out;
    std::string trace;
};

constexpr uint64_t idle_limit = 300;  // the reader's own is 100,000 frames

// As the headless host runs scripts: pictures asked for only when recorded or shot, and scan
// lines made only for the frames that may be, unless every_picture.
Outcome run(const std::string& script, void (*program)(), bool trace = false, bool every_picture = false) {
    test_support::TempDir dir;
    harness::Run host;
    host.steps = harness::steps(script);
    host.idle_limit = idle_limit;
    host.write_pictures = true;
    host.every_picture = every_picture;
    host.only_pictured_frames = !every_picture;
    host.options.directory = dir.path().string();
    host.options.sound = false;
    host.keep_trace = trace;
    Outcome r;
    r.exit_code = host.start(program);
    r.frames = machine::frame_number(host.machine());
    r.out = host.output;
    r.trace = host.trace;
    return r;
}

// Echoes every key's character from the BIOS to the console, for ever.
void echo_keys() {
    for (;;) {
        machine::Registers key;
        machine::interrupt(0x16, key);  // AH = 0: wait for a key
        machine::Registers out;
        out.ax = 0x0200;
        out.dx = key.al();
        machine::interrupt(0x21, out);
    }
}

// Echoes keys as echo_keys does, and ends after a `q`.
void echo_until_q() {
    for (;;) {
        machine::Registers key;
        machine::interrupt(0x16, key);
        machine::Registers out;
        out.ax = 0x0200;
        out.dx = key.al();
        machine::interrupt(0x21, out);
        if (key.al() == 'q') return;
    }
}

// Takes the keyboard's bytes with a handler of its own, and polls the mouse (waiting for input).
std::vector<uint8_t> scan_codes;
void take_scan_code() {
    scan_codes.push_back(machine::in8(0x60));
    machine::out8(0x20, 0x20);
}
void collect_scan_codes() {
    scan_codes.clear();
    machine::FarPtr handler = machine::far_procedure(&take_scan_code);
    machine::disable_interrupts();
    machine::poke16(0, 0x24, handler.offset);
    machine::poke16(0, 0x26, handler.segment);
    machine::enable_interrupts();
    for (;;) {
        machine::Registers mouse;
        mouse.ax = 0x0003;
        machine::interrupt(0x33, mouse);
    }
}

// Waits for vertical retraces for ever: busy, never waiting for input.
void spin() {
    for (;;) {
        while (!(machine::in8(0x3DA) & 0x08)) {}
        while (machine::in8(0x3DA) & 0x08) {}
    }
}

TEST(ScriptRunner, TypeReachesTheBiosWithShift) {
    Outcome r = run("type Hi, World! 0)\n", &echo_keys);
    EXPECT_EQ(r.exit_code, vorx::reader_exit::host_closed);
    EXPECT_EQ(r.out, "Hi, World! 0)");
}

TEST(ScriptRunner, ArrowsComeWithTheirPrefixAndKeypadArrowsWithout) {
    Outcome r = run("press up\npress kp8\n", &collect_scan_codes);
    EXPECT_EQ(r.exit_code, vorx::reader_exit::host_closed);
    EXPECT_EQ(scan_codes, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x48, 0xC8}));
}

TEST(ScriptRunner, PressReleasesOneFrameLater) {
    Outcome r = run("wait 5\npress a\nwait 3\n", &echo_keys, true);
    // The make code's interrupt follows one frame boundary, the break code's the next one.
    std::vector<std::string> lines;
    std::istringstream in(r.trace);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame ", 0) == 0 || line == "irq 1") lines.push_back(line);
    std::vector<std::string> irq_after;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i] == "irq 1" && lines[i - 1] != "irq 1") irq_after.push_back(lines[i - 1]);
    ASSERT_EQ(irq_after.size(), 2u) << r.trace;
    uint64_t down = std::stoull(irq_after[0].substr(6)), up = std::stoull(irq_after[1].substr(6));
    EXPECT_EQ(up, down + 1);
    EXPECT_EQ(r.out, "a");
}

TEST(ScriptRunner, WaitRunsItsFramesAndTheEndClosesTheMachine) {
    Outcome a = run("wait 100\n", &echo_keys);
    Outcome b = run("wait 400\n", &echo_keys);
    EXPECT_EQ(a.exit_code, vorx::reader_exit::host_closed);
    EXPECT_EQ(b.exit_code, vorx::reader_exit::host_closed);
    EXPECT_EQ(b.frames - a.frames, 300u);
}

TEST(ScriptRunner, QuitSkipsTheRest) {
    Outcome r = run("type a\nquit\ntype b\n", &echo_keys);
    EXPECT_EQ(r.exit_code, vorx::reader_exit::host_closed);
    EXPECT_EQ(r.out, "a");
}

TEST(ScriptRunner, IdleThatNeverComesFailsWith125) {
    Outcome r = run("wait 1\nidle\nshot never.png\n", &spin);
    EXPECT_EQ(r.exit_code, vorx::reader_exit::script_failed);
    EXPECT_GE(r.frames, idle_limit);
    EXPECT_LT(r.frames, idle_limit + 10);
    EXPECT_FALSE(fs::exists("never.png"));
}

TEST(ScriptRunner, RecordWritesEveryFrameUntilOff) {
    test_support::TempDir out;
    auto frames = out / "frames";
    Outcome r = run("wait 2\nrecord " + frames.string() + "\nwait 3\nrecord off\nwait 5\n", &echo_keys);
    EXPECT_EQ(r.exit_code, vorx::reader_exit::host_closed);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(frames)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000000.png", "000001.png", "000002.png"}));
    kit::Image first = kit::read_png(frames / "000000.png");
    EXPECT_EQ(first.width, 720);
    EXPECT_EQ(first.height, 400);
}

TEST(ScriptRunner, RecordedAndShotPicturesAreThoseOfEveryFrame) {
    // The text screen's cursor blinks every 8 frames: 20 frames hold changes of the picture.
    test_support::TempDir lazy, every;
    const std::string script = "type a\nrecord frames\nwait 20\nrecord off\nwait 5\nshot last.png\n";
    auto in = [](const test_support::TempDir& d, const std::string& s) {
        std::string out = s;
        for (const char* name : {"frames", "last.png"})
            out.replace(out.find(name), std::string(name).size(), (d / name).string());
        return out;
    };
    ASSERT_EQ(run(in(lazy, script), &echo_keys).exit_code, vorx::reader_exit::host_closed);
    ASSERT_EQ(run(in(every, script), &echo_keys, false, true).exit_code, vorx::reader_exit::host_closed);
    std::set<std::string> distinct;  // bytes as strings: GCC 12 -O3 misreads a set of vectors
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", i);
        kit::Bytes a = test_support::read_bytes(lazy / "frames" / name);
        EXPECT_EQ(a, test_support::read_bytes(every / "frames" / name)) << name;
        distinct.insert(std::string(a.begin(), a.end()));
    }
    EXPECT_GE(distinct.size(), 2u);
    EXPECT_EQ(test_support::read_bytes(lazy / "last.png"), test_support::read_bytes(every / "last.png"));
}

// Changes the background's colour (DAC entry 0) once a frame, in the vertical blank after the
// retrace: each frame shows the colour written in the blank before it.
void pulse_background() {
    for (uint8_t v = 0;; v = uint8_t((v + 1) & 63)) {
        while (!(machine::in8(0x3DA) & 0x08)) {}
        while (machine::in8(0x3DA) & 0x08) {}
        machine::out8(0x3C8, 0);
        machine::out8(0x3C9, v);
        machine::out8(0x3C9, 0);
        machine::out8(0x3C9, 0);
    }
}

TEST(ScriptRunner, ShotsAfterWaitsDuringAnimationAreThoseOfEveryFrame) {
    // Every frame differs from the one before, and the last change before a shot falls after the
    // shown frame's last line: a shot must show that frame, not the state after it.
    test_support::TempDir lazy, every;
    const std::string script = "wait 5\nshot a.png\nwait 1\nshot b.png\npress a\nshot c.png\nquit\n";
    auto in = [](const test_support::TempDir& d, const std::string& s) {
        std::string out = s;
        for (const char* name : {"a.png", "b.png", "c.png"})
            out.replace(out.find(name), std::string(name).size(), (d / name).string());
        return out;
    };
    ASSERT_EQ(run(in(lazy, script), &pulse_background).exit_code, vorx::reader_exit::host_closed);
    ASSERT_EQ(run(in(every, script), &pulse_background, false, true).exit_code, vorx::reader_exit::host_closed);
    std::set<std::string> distinct;  // bytes as strings: GCC 12 -O3 misreads a set of vectors
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        kit::Bytes a = test_support::read_bytes(lazy / name);
        EXPECT_TRUE(a == test_support::read_bytes(every / name)) << name;
        distinct.insert(std::string(a.begin(), a.end()));
    }
    EXPECT_EQ(distinct.size(), 3u);
}

// In mode 10h, writes the top row of the screen anew in every frame once the beam has passed it
// (in the frame's second half): each frame shows the row written in the frame before, while
// video memory at the frame's end already holds the next.
void rewrite_the_top_row_behind_the_beam() {
    machine::Registers mode;
    mode.ax = 0x0010;
    machine::interrupt(0x10, mode);
    for (uint8_t v = 1;; ++v) {
        while (!(machine::in8(0x3DA) & 0x08)) {}
        while (machine::in8(0x3DA) & 0x08) {}
        for (int i = 0; i < 6000; ++i) machine::in8(0x80);  // 6,000 ISA cycles: past line 150
        for (uint16_t o = 0; o < 80; ++o) machine::video_write(o, v);
    }
}

TEST(ScriptRunner, PicturesOfFramesWrittenBehindTheBeamAreThoseOfEveryFrame) {
    // The headless host has lines made only for the frames the script pictures: those after a
    // wait, after a press, and recorded ones.
    test_support::TempDir lazy, every;
    const std::string script =
        "wait 5\nshot a.png\nwait 1\nshot b.png\npress a\nshot c.png\nwait 3\nrecord frames\nwait 2\n"
        "record off\nwait 4\nshot d.png\nquit\n";
    auto in = [](const test_support::TempDir& d, const std::string& s) {
        std::string out = s;
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "frames"})
            out.replace(out.find(name), std::string(name).size(), (d / name).string());
        return out;
    };
    ASSERT_EQ(run(in(lazy, script), &rewrite_the_top_row_behind_the_beam).exit_code, vorx::reader_exit::host_closed);
    ASSERT_EQ(run(in(every, script), &rewrite_the_top_row_behind_the_beam, false, true).exit_code,
              vorx::reader_exit::host_closed);
    std::set<std::string> distinct;  // bytes as strings: GCC 12 -O3 misreads a set of vectors
    for (const std::string name : {"a.png", "b.png", "c.png", "d.png", "frames/000000.png", "frames/000001.png"}) {
        kit::Bytes a = test_support::read_bytes(lazy / name);
        EXPECT_TRUE(a == test_support::read_bytes(every / name)) << name;
        distinct.insert(std::string(a.begin(), a.end()));
    }
    EXPECT_EQ(distinct.size(), 6u);
}

// Polls the mouse as the reader does, one driver call for each reading (horizontal, vertical,
// left, right), after spending a start offset of port reads (one ISA cycle each): the offsets
// put the script's frame boundaries at every place of the poll. The horizontal position read in
// the poll that first finds the left button down is kept.
int poll_offset = 0;
int clicked_at = -1;
void poll_like_the_reader() {
    machine::Registers reset;
    machine::interrupt(0x33, reset);
    for (int i = 0; i < poll_offset; ++i) machine::in8(0x80);
    for (;;) {
        auto reading = [] {
            machine::Registers r;
            r.ax = 0x0003;
            machine::interrupt(0x33, r);
            return r;
        };
        const int x = reading().cx;
        reading();
        const bool left = reading().bx & 1;
        reading();
        if (left) {
            clicked_at = x;
            machine::exit_program(0);
        }
    }
}

TEST(ScriptRunner, AClickAfterAMoveLandsAtTheNewPlaceAtEveryTimingWithinAFrame) {
    // One poll is four driver calls (252 dots and an interrupt's 50 each); offsets of 0 to 60
    // port cycles (25 dots) move the boundary through more than a whole poll, beyond the moment
    // between the reading of the position and that of the button.
    const std::vector<std::string> scripts = {"wait 3\nmouse 600 100\nclick left\nwait 5\n",
                                              "wait 3\nmouse 600 100\nbutton left down\nwait 5\n"};
    for (const std::string& script : scripts) {
        for (poll_offset = 0; poll_offset <= 60; ++poll_offset) {
            SCOPED_TRACE(script + " offset " + std::to_string(poll_offset));
            clicked_at = -1;
            Outcome r = run(script, &poll_like_the_reader);
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(clicked_at, 600);
        }
    }
}

TEST(ScriptRunner, AButtonWithoutAMoveInItsFrameIsNotDelayed) {
    // The press lands at the boundary of its step: the poll sees it within the frame after it.
    poll_offset = 0;
    clicked_at = -1;
    Outcome moved = run("wait 3\nmouse 600 100\nwait 1\nclick left\nwait 5\n", &poll_like_the_reader);
    Outcome still = run("wait 4\nclick left\nwait 5\n", &poll_like_the_reader);
    EXPECT_EQ(moved.exit_code, 0);
    EXPECT_EQ(still.exit_code, 0);
    EXPECT_EQ(moved.frames, still.frames);
    EXPECT_EQ(clicked_at, 320);  // the driver's centre: the host's pointer has not moved
}

struct Refused {
    int exit_code;
    uint64_t frames;
    std::string message;
};

Refused run_refused(const std::string& script) {
    testing::internal::CaptureStderr();
    Outcome r = run(script, &collect_scan_codes);
    return {r.exit_code, r.frames, testing::internal::GetCapturedStderr()};
}

TEST(ScriptRunner, IdleWhileAKeyOrAButtonIsHeldIsRefusedAtOnceSayingWhy) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"wait 2\ndown right\nidle\n",
         "vorx: script line 3: idle: the key E0 4D is held down (line 2): a held key repeats, so the program never "
         "waits for input; put it up first\n"},
        {"wait 2\nbutton left down\nwait 3\nidle\n",
         "vorx: script line 4: idle: the left button is held down (line 2): the program takes a held button at every "
         "poll, so it never waits for input; put it up first\n"},
        {"down a\nbutton right down\nup a\n",
         "vorx: after the script: idle: the right button is held down (line 2): the program takes a held button at "
         "every poll, so it never waits for input; put it up first\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Refused r = run_refused(c.script);
        EXPECT_EQ(r.exit_code, vorx::reader_exit::script_failed);
        EXPECT_LT(r.frames, 10u);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(ScriptRunner, IdleAfterEverythingIsUpAgainIsReached) {
    Refused r = run_refused("down right\nbutton left down\nwait 3\nup right\nbutton left up\nidle\nwait 7\n");
    EXPECT_EQ(r.exit_code, vorx::reader_exit::host_closed);
    EXPECT_EQ(r.message, "");
}

// A picture whose file is made but cannot be written (a full disk: /dev/full) fails the script
// where it next waits for the program: when the next `idle` or `wait` ends (a press's, a click's
// or a capital's own frames do not count), at `quit`, or after the run when the program ends
// first; the same in every run. One whose file cannot be made fails at its step.
TEST(ScriptRunner, APictureWhoseWritingFailsFailsWhereTheScriptNextWaits) {
    test_support::TempDir out;
    const std::string missing = (out / "missing" / "a.png").string();
    const std::string fine = (out / "fine.png").string();
    struct Case {
        std::string script;
        void (*program)();
        const char* out;
        int exit_code;
    };
    const Case cases[] = {
        {"type a\nshot /dev/full\ntype Bc\nidle\ntype d\n", &echo_keys, "aBc", vorx::reader_exit::script_failed},
        {"type a\nshot /dev/full\nclick left\ntype b\nwait 3\ntype c\n", &echo_keys, "ab",
         vorx::reader_exit::script_failed},
        {"type a\nshot /dev/full\ntype b\nquit\n", &echo_keys, "ab", vorx::reader_exit::script_failed},
        {"type a\nshot /dev/full\ntype bq\nwait 5\ntype c\n", &echo_until_q, "abq", vorx::reader_exit::script_failed},
        {"type a\nshot " + missing + "\ntype b\n", &echo_keys, "a", vorx::reader_exit::script_failed},
        {"type a\nshot " + fine + "\ntype b\nquit\n", &echo_keys, "ab", vorx::reader_exit::host_closed},
        {"type a\nshot " + fine + "\ntype q\n", &echo_until_q, "aq", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        for (int run_again = 0; run_again < 3; ++run_again) {
            Outcome r = run(c.script, c.program);
            EXPECT_EQ(r.exit_code, c.exit_code);
            EXPECT_EQ(r.out, c.out);
        }
    }
    EXPECT_EQ(kit::read_png(fine).width, 720);
}

TEST(ScriptRunner, AShotThatCannotBeWrittenFailsWith125) {
    test_support::TempDir out;
    Outcome r = run("type a\nshot " + (out / "missing" / "a.png").string() + "\ntype b\n", &echo_keys);
    EXPECT_EQ(r.exit_code, vorx::reader_exit::script_failed);
    EXPECT_EQ(r.out, "a");
}

}  // namespace

// build/vorx end to end: the command line, exit codes, console bytes, pictures, sound, statistics.
#include <gtest/gtest.h>
#include <pty.h>

#include <cmath>
#include <regex>

#include "kit/formats/png_image.h"
#include "support/magazine.h"
#include "support/run_vorx.h"

namespace {

using test_support::run_headless;
using test_support::run_vorx;
using test_support::TempDir;

// Kept with the CR LF the program itself writes, because the tests compare captured output byte
// for byte.
const std::string question = "Chcesz namieszac w setupie czy nie (t/n)?\r\n";

// A magazine directory holding its 12-byte vorx.cfg and an empty vorx.AVD: enough for
// the setup question, and the host has nothing missing to point out.
struct ConfigOnly : TempDir {
    // The archive is empty but present, since its absence alone would add a hint to standard error
    // and break the tests that expect none.
    ConfigOnly() {
        test_support::write_config(path());
        test_support::write_bytes(path() / "vorx.AVD", {});
    }
};

// Reads a little-endian number: the bytes 24 08 00 00 (hex) give 0x824, or 2084. Each byte is
// widened to unsigned before its shift, so a high top byte cannot run into a sign bit. The caller
// must make sure that at + 3 lies inside the buffer.
uint32_t u32(const kit::Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(Reader, BadCommandLinesExitWith64) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is only the start of what is expected, so the longer explanations can change
    // without touching this table.
    const Case cases[] = {
        {{"--headless"}, "vorx: --headless needs --script"},
        {{"--frobnicate"}, "vorx: unknown option '--frobnicate'"},
        {{"--scale", "big"}, "vorx: --scale needs a whole number"},
        {{"--headless", "--script", "/no/such/script"}, "vorx: --script /no/such/script: cannot be read"},
        {{"--headless", "--script", "-", "--dir", "/no/such/dir"}, "vorx: /no/such/dir: not a directory"},
        {{"--headless", "--script", "-", "/no/such/dir"}, "vorx: /no/such/dir: not a directory"},
        {{"one", "two"}, "vorx: one magazine at a time"},
        {{"--headless", "--script", "-", "--audio-out", "/no/such/dir/a.wav"}, "vorx: --audio-out /no/such/dir/a.wav"},
        {{"--headless", "--script", "-", "--trace", "/no/such/dir/t"}, "vorx: --trace /no/such/dir/t"},
    };
    for (const Case& c : cases) {
        auto r = run_vorx(c.args);
        EXPECT_EQ(r.exit_code, 64) << c.message;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // starts-with test; 0u is the match and npos a miss.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The program's own report stays as it is; one line of the host's follows it on standard error.
TEST(Reader, AFolderWithoutItsFilesGetsOneLineSayingWhatIsMissing) {
    struct Case {
        bool config, archive;
        int exit_code;
        const char* report;  // the start of the program's console output
        const char* hint;    // the host's line, DIR for the folder
    };
    // Without the setup the program ends with run-time error 2 whether or not the archive is
    // there, so only the hint tells those two rows apart. With the setup but no archive it gets
    // past the question and ends with 0. The last row is the control: nothing is missing, so no
    // hint may appear.
    const Case cases[] = {
        {false, true, 2, "Runtime error 002 at ",
         "vorx: DIR has no vorx.cfg, the setup the reader starts from: 'vorxkit config -o DIR/vorx.cfg' makes one "
         "(no music, the standard colours)\n"},
        {true, false, 0, "Chcesz namieszac w setupie czy nie (t/n)?\r\nDysk wirtualny nie istnieje\r\n\a",
         "vorx: DIR has no vorx.AVD, the magazine's archive: 'vorxkit build SOURCE -o DIR' makes it from the "
         "magazine's sources\n"},
        {false, false, 2, "Runtime error 002 at ",
         "vorx: DIR holds no magazine (no vorx.cfg, no vorx.AVD): 'vorxkit build SOURCE -o DIR' makes one from its "
         "sources\n"},
        {true, true, 0, "Chcesz namieszac w setupie czy nie (t/n)?\r\n", ""},
    };
    for (const Case& c : cases) {
        TempDir mag;
        // Named as DOS finds them, in any case.
        if (c.config) test_support::write_config(mag.path());
        if (c.archive) test_support::write_bytes(mag / "vorx.AVD", {});
        if (c.config) std::filesystem::rename(mag / "vorx.cfg", mag / "VORX.CFG");
        // One script serves all four rows: where the program has already stopped with its run-time
        // error, the remaining steps are skipped.
        auto r = run_headless(mag.path(), "idle\npress n\nidle\npress esc\nidle\n");
        // Replaces every DIR, as some hints name the folder twice.
        std::string hint = std::regex_replace(c.hint, std::regex("DIR"), mag.path().string());
        EXPECT_EQ(r.exit_code, c.exit_code) << c.hint;
        EXPECT_EQ(r.out.rfind(c.report, 0), 0u) << r.out;
        EXPECT_EQ(r.err, hint);
    }
}

TEST(Reader, TheCurrentDirectoryIsNamedSo) {
    TempDir empty;
    // No folder is given, so the working folder is the magazine; the hint must then say "the
    // current directory" and "-o ." instead of a path. The script read from standard input is
    // empty.
    auto r = run_vorx({"--headless", "--script", "-"}, "", empty.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err,
              "vorx: the current directory holds no magazine (no vorx.cfg, no vorx.AVD): "
              "'vorxkit build SOURCE -o .' makes one from its sources\n");
}

TEST(Reader, HelpListsTheOptions) {
    auto r = run_vorx({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* option : {"--dir", "--headless", "--script", "--no-mouse", "--no-player", "--audio-out", "--trace",
                               "--stats", "--scale", "--fullscreen"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(Reader, AScriptErrorStopsBeforeTheProgramStarts) {
    ConfigOnly mag;
    // The first line is valid and the mistake is on the second. Empty output shows that the script
    // is checked whole before any of it runs, as the setup question would otherwise have been
    // printed.
    auto r = run_headless(mag.path(), "idle\npress f13\n");
    EXPECT_EQ(r.exit_code, 125);
    EXPECT_EQ(r.err, "vorx: script line 2: unknown key 'f13'\n");
    EXPECT_EQ(r.out, "");
}

TEST(Reader, QuitClosesWith130AndTheConsoleGoesToStandardOutput) {
    ConfigOnly mag;
    // The key after quit must have no effect: an answer to the question would add more text, and
    // the output is compared whole.
    auto r = run_headless(mag.path(), "idle\nquit\npress t\n");
    EXPECT_EQ(r.exit_code, 130);
    EXPECT_EQ(r.out, question);
    EXPECT_EQ(r.err, "");
}

TEST(Reader, AtTheScriptsEndTheHostClosesOnceTheProgramWaits) {
    ConfigOnly mag;
    // The complete question in the output shows that an empty script does not close the host at
    // once; the program first runs until it waits for input.
    auto r = run_headless(mag.path(), "");
    EXPECT_EQ(r.exit_code, 130);
    EXPECT_EQ(r.out, question);
}

TEST(Reader, TypedShiftedLettersReachTheSetupDialog) {
    ConfigOnly mag;
    // A capital letter needs Shift held around its key. The output has to go on past the question,
    // which proves that the answer arrived.
    auto r = run_headless(mag.path(), "idle\ntype T\nidle\n");
    EXPECT_EQ(r.exit_code, 130);
    EXPECT_EQ(r.out.rfind(question + "Machnij no setup jaki masz.\r\n", 0), 0u) << r.out;
}

TEST(Reader, TheProgramsOwnEndSkipsTheRestOfTheScript) {
    TempDir empty;  // no vorx.cfg: the program stops with run-time error 2
    TempDir work;
    // The shot has a relative name and would land in the run's working folder, so the file's
    // absence there shows that the step was not carried out.
    auto r = run_headless(empty.path(), "idle\nshot after.png\n", {}, work.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out.rfind("Runtime error 002 at ", 0), 0u) << r.out;
    EXPECT_FALSE(std::filesystem::exists(work / "after.png"));
}

TEST(Reader, ShotWritesThePictureShownAtItsNativeSize) {
    ConfigOnly mag;
    TempDir work;
    auto r = run_headless(mag.path(), "idle\nshot question.png\n", {}, work.path());
    ASSERT_EQ(r.exit_code, 130) << r.err;
    kit::Image shot = kit::read_png(work / "question.png");
    EXPECT_EQ(shot.width, 720);
    EXPECT_EQ(shot.height, 400);
    // The question stands in the first text row: lit pixels there, none at the bottom.
    int lit_top = 0, lit_bottom = 0;
    // Text rows are 16 pixels high, so the 400 lines hold 25 of them: the first covers y 0 to 15,
    // the last y 384 to 399. A pixel counts as lit when its first channel is above zero.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 720; ++x) lit_top += shot.at(x, y)[0] > 0;
    for (int y = 384; y < 400; ++y)
        for (int x = 0; x < 720; ++x) lit_bottom += shot.at(x, y)[0] > 0;
    EXPECT_GT(lit_top, 100);
    EXPECT_EQ(lit_bottom, 0);
}

TEST(Reader, StatsLineAgreesWithTheFrames) {
    ConfigOnly mag;
    auto r = run_headless(mag.path(), "wait 140\n", {"--stats"});
    ASSERT_EQ(r.exit_code, 130);
    std::smatch m;
    // The whole of standard error must match, so any additional line from the host fails the test
    // too.
    ASSERT_TRUE(std::regex_match(
        r.err, m, std::regex(R"(frames (\d+) virtual (\d+\.\d{3}) wall (\d+\.\d{3}) process (\d+\.\d{3})\n)")))
        << r.err;
    double frames = std::stod(m[1]), virtual_seconds = std::stod(m[2]);
    // A lower bound only, because frames may also pass outside the scripted wait.
    EXPECT_GE(frames, 140);
    // Virtual time follows from the frame count at 70.086 frames a second: 140 frames are about
    // 1.998 seconds. The tolerance of one and a half frames, about 0.021 seconds, leaves room for
    // a frame in progress and for rounding to three decimals.
    EXPECT_NEAR(virtual_seconds, frames / 70.086, 1.5 / 70.086);
    // The process's time holds the machine's run and more (its start, the magazine's loading).
    EXPECT_GT(std::stod(m[4]), std::stod(m[3]));
}

TEST(Reader, AudioOutIsACompleteWavAlsoWhenTheHostCloses) {
    ConfigOnly mag;
    TempDir work;
    auto r = run_headless(mag.path(), "wait 70\nquit\n", {"--audio-out", (work / "s.wav").string(), "--stats"});
    ASSERT_EQ(r.exit_code, 130);
    kit::Bytes wav = test_support::read_bytes(work / "s.wav");
    // Has to come before the header is read, since the second size field occupies bytes 40 to 43.
    ASSERT_GE(wav.size(), 44u);
    // The size at offset 4 counts everything after the first 8 bytes, and the one at offset 40
    // counts the sound data after the 44-byte header. Both agree with the real length only if the
    // header matches what was finally written.
    EXPECT_EQ(u32(wav, 4), wav.size() - 8);
    EXPECT_EQ(u32(wav, 40), wav.size() - 44);
    // As long as the run's virtual time, to a frame.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(virtual (\d+\.\d{3}))")));
    // The sound has 44100 samples a second at 4 bytes each, two channels of 16 bits. The length is
    // compared with the reported virtual time and not with the scripted 70 frames, which the run
    // may exceed.
    double seconds = double(wav.size() - 44) / (44100.0 * 4);
    EXPECT_NEAR(seconds, std::stod(m[1]), 1.0 / 70.086);
}

TEST(Reader, TraceFileReceivesTheMachinesLines) {
    ConfigOnly mag;
    TempDir work;
    auto r = run_headless(mag.path(), "idle\n", {"--trace", (work / "t.txt").string()});
    ASSERT_EQ(r.exit_code, 130);
    kit::Bytes t = test_support::read_bytes(work / "t.txt");
    std::string trace(t.begin(), t.end());
    // The line breaks on both sides make this the whole line, so "frame 10" cannot pass for it.
    EXPECT_NE(trace.find("\nframe 1\n"), std::string::npos);
    EXPECT_NE(trace.find("int 21"), std::string::npos);
}

}  // namespace

namespace {

// Runs vorx with its standard output on a terminal (a pseudo-terminal), returns what it showed.
std::string run_on_terminal(const std::vector<std::string>& args, int& exit_code) {
    // Throws on failure instead of using ASSERT, which cannot be used in a function that returns a
    // value.
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    std::vector<std::string> argv = {test_support::vorx_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    int null = open("/dev/null", O_RDWR);
    pid_t pid = test_support::start_process(argv, {null, slave, null});
    close(null);
    // The parent's own copy must be closed before the reading starts; while it is open the
    // terminal never counts as closed, and the loop below would wait forever.
    close(slave);
    std::string shown;
    char buffer[4096];
    // Reads until the end before waiting for the process. In the other order, a child that filled
    // the terminal's buffer would block on its output while the parent blocked on the child.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, size_t(n));
    close(master);  // read fails with EIO once the child has closed the terminal
    exit_code = test_support::wait_process(pid);
    return shown;
}

TEST(Reader, ATerminalGetsTheConsoleInUtf8) {
    ConfigOnly mag;
    TempDir work;
    std::string script = (work / "setup.script").string();
    // The script goes into a file because the child's standard input is /dev/null.
    test_support::write_bytes(script, test_support::bytes_of("idle\ntype t\nidle\ntype 0\nidle\n"));
    int exit_code = -1;
    std::string shown = run_on_terminal({"--headless", "--dir", mag.path().string(), "--script", script}, exit_code);
    EXPECT_EQ(exit_code, 130);
    // C3 B3 is the letter ó in UTF-8; finding the two bytes shows that the text was converted for
    // the terminal.
    EXPECT_NE(shown.find("1 - g\xC3\xB3wienkowy ( brazowy dla debili )"), std::string::npos) << shown;
}

}  // namespace

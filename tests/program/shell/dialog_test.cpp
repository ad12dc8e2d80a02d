// The configuration file and the setup dialog: the lines the reader sees, the keys each question
// takes, the record written to vorx.cfg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit/formats/config_writer.h"
#include "program/shell/shell.h"
#include "program/state.h"
#include "support/magazine.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using kit::Bytes;
using test_support::keys;
using test_support::press;
using test_support::TempDir;

// The program cut down to the shell's first steps: read the file, run the dialog, keep the
// record the dialog left for the test.
vorx::ConfigRecord config_after;
// Runs inside the machine that run_program starts, so its result leaves through the global
// config_after. The copy is taken before exit_program; a run that stops sooner, on a failed read
// for instance, leaves the blank record run_dialog put there.
void dialog_program() {
    // Several runs can follow one another in this process and share the program's state, so what
    // the last one left is cleared first.
    vorx::reset_state();
    vorx::read_config();
    vorx::setup_dialog();
    config_after = vorx::state().config;
    machine::exit_program(0);
}

struct DialogRun {
    int exit_code;
    std::string console;
    size_t keys_left;
};

// Plays the keys in actions to dialog_program. The caller must have put a vorx.cfg in the folder
// if the dialog is to open, because the file is read first. keys_left tells keys that were read
// from keys nobody asked for.
DialogRun run_dialog(const TempDir& dir, const std::string& actions) {
    config_after = {};
    machine::MachineOptions options;
    options.directory = dir.path().string();
    options.mouse = false;
    options.player = false;
    options.sound = false;
    auto r = test_support::run_program(&dialog_program, options, actions);
    return {r.exit_code, r.console, r.keys_left};
}

// Joins the groups in the order given and ends each line with CR LF, so an empty string becomes a
// blank line on the console.
std::string lines(std::initializer_list<std::vector<std::string>> groups) {
    std::string out;
    for (const auto& g : groups)
        for (const auto& l : g) out += l + "\r\n";
    return out;
}

const std::vector<std::string> question = {"Chcesz namieszac w setupie czy nie (t/n)?"};
const std::vector<std::string> devices = {
    "Machnij no setup jaki masz.",
    "",
    "",
    "Muzyka:",
    "0 - Cisza stereo",
    "1 - KurVax w rapecie 1",
    "2 - KurVax w rapecie 2",
    "3 - Sound Blaster bardzo kichowaty",
    "4 - PC Sriker",
    "5 - Sound Blaster kichowaty ( stereo )",
    "6 - GUwnuS",
};
const std::vector<std::string> card = {
    "Wybierz numer portu ( 0=$200, 1=$210, 2=$220, ..., b=$2b0 )",
    "Wybierz numer przerwania ( 1=irq1, 2=irq2, ..., b=irq11, ..., f=irq15 )",
    "Wybierz numer DMA ( 0,1,3,5,6,7 )",
};
const std::vector<std::string> rates = {
    "Wybierz czestotliwosc:", "0 -  4000 Hz ( dla b. powolnych zlomow )",
    "1 -  8000 Hz",           "2 - 12000 Hz",
    "3 - 16000 Hz",           "4 - 22000 Hz",
};
// The escape \xA2 is one raw byte of console output; it ends there because w is not a hex digit.
const std::vector<std::string> colours = {
    "Wybierz kolor ekranu:",
    "0 - czerwony ( standardowy )",
    "1 - g\xA2wienkowy ( brazowy dla debili )",
    "2 - zielony",
    "3 - granatowy",
    "4 - jasny zielony",
    "5 - fioletowoniebieski",
    "6 - siary ( dla monitorow mono )",
    "7 - zielonozolty",
    "8 - filietowy",
    "9 - seledynowy",
};

// Counts CR LF pairs: blank lines count, an unfinished last line does not. The search resumes two
// bytes on, past the pair just found.
size_t line_count(const std::string& console) {
    size_t n = 0;
    for (size_t at = console.find("\r\n"); at != std::string::npos; at = console.find("\r\n", at + 2)) ++n;
    return n;
}

Bytes record_bytes(const kit::Config& c) {
    auto b = kit::config_bytes(c);
    return Bytes(b.begin(), b.end());
}

// A file the dialog would never write, so that what the program used can be told apart.
const kit::Config odd_file = {5, 1234, 9, 0, 0x1234, 12};

struct DeviceCase {
    const char* keys;
    // card stands for the port, IRQ and DMA questions together. rate is separate, since device key
    // 4 asks only for the rate and key 6 only for the card's settings.
    bool card, rate;
    kit::Config stored;
};

class DialogDevice : public testing::TestWithParam<DeviceCase> {};

// Starting from odd_file makes a field the dialog failed to set show up, as 1234 or 0x1234 for
// example. The console is compared whole, so a needless question fails as surely as a lost one.
TEST_P(DialogDevice, ShowsItsLinesAndWritesItsRecord) {
    const DeviceCase& c = GetParam();
    TempDir dir;
    test_support::write_config(dir.path(), odd_file);
    DialogRun r = run_dialog(dir, keys(c.keys));
    ASSERT_EQ(r.exit_code, 0) << r.console;
    EXPECT_EQ(r.keys_left, 0u);
    std::string expected = lines({question, devices});
    if (c.card) expected += lines({card});
    if (c.rate) expected += lines({rates});
    expected += lines({colours});
    EXPECT_EQ(r.console, expected);
    EXPECT_EQ(test_support::read_bytes(dir / "vorx.cfg"), record_bytes(c.stored));
    // The record kept in memory is checked apart from the file, as one could be right and the
    // other wrong.
    EXPECT_EQ(config_after.sound_device, c.stored.sound_device);
    EXPECT_EQ(config_after.colour_scheme, c.stored.colour_scheme);
    EXPECT_FALSE(fs::exists(dir / "VORX.$$$"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "the dialog leaves nothing but vorx.cfg";
}

// The stored record runs device, rate, DMA, IRQ, port, colour, which is not the order of the keys.
// So t3bf001 is yes, device 3, port b for 0x2B0, IRQ f for 15, DMA 0, rate 0 for 298, colour 1.
// Device keys 5 and 6 are stored as 6 and 7. Rate keys 0 to 4 store 298, 149, 99, 74 and 54;
// device key 6 asks for no rate and stores 44000. Without the card questions, DMA 1, IRQ 7 and
// port 0x220 replace what the file held.
INSTANTIATE_TEST_SUITE_P(Keys, DialogDevice,
                         testing::Values(
                             // keys: the answer, the device, then port, IRQ and DMA, rate, colour as asked.
                             DeviceCase{"t04", false, false, {0, 298, 1, 7, 0x220, 4}},
                             DeviceCase{"T120", false, true, {1, 99, 1, 7, 0x220, 0}},
                             DeviceCase{"t249", false, true, {2, 54, 1, 7, 0x220, 9}},
                             DeviceCase{"t3bf001", true, true, {3, 298, 0, 15, 0x2B0, 1}},
                             DeviceCase{"t415", false, true, {4, 149, 1, 7, 0x220, 5}},
                             DeviceCase{"t50a738", true, true, {6, 74, 7, 10, 0x200, 8}},
                             DeviceCase{"t69132", true, false, {7, 44000, 3, 1, 0x290, 2}}));

// The question's 1 line, the devices' 11 and the colours' 11 make 23; the card's 3 and the rates'
// 6 bring that to 32.
TEST(Dialog, LineCountsForNoMusicAndTheSoundBlaster) {
    TempDir dir;
    test_support::write_config(dir.path());
    EXPECT_EQ(line_count(run_dialog(dir, keys("t00")).console), 23u);
    EXPECT_EQ(line_count(run_dialog(dir, keys("t311110")).console), 32u);
}

TEST(Dialog, IgnoresKeysEachQuestionDoesNotTake) {
    TempDir dir;
    test_support::write_config(dir.path(), odd_file);
    // In each row the refused keys come first and the accepted one last. Capital B and A are
    // refused for port and IRQ, though the first question takes T and N in either case.
    std::string a = keys("y1") + press("esc") + press("up") + keys("t") +  // setup?
                    keys("79a") + press("enter") + keys("3") +             // device
                    keys("BcF") + keys("a") +                              // port
                    keys("0Ag") + keys("f") +                              // IRQ
                    keys("2489") + keys("6") +                             // DMA
                    keys("59a") + keys("2") +                              // rate
                    keys("aZ") + keys("7");                                // colour
    DialogRun r = run_dialog(dir, a);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.keys_left, 0u);
    EXPECT_EQ(r.console, lines({question, devices, card, rates, colours})) << "ignored keys print nothing";
    EXPECT_EQ(test_support::read_bytes(dir / "vorx.cfg"), record_bytes({3, 99, 6, 15, 0x2A0, 7}));
}

// Equal bytes alone would not reveal a rewrite with the same contents, so the modification time
// and the inode number are compared as well.
TEST(Dialog, DeclinedLeavesTheFileAsItWas) {
    for (const char* answer : {"n", "N"}) {
        TempDir dir;
        // Longer than 12 bytes, with values the dialog never writes: read as they stand.
        Bytes file = record_bytes(odd_file);
        for (uint8_t extra : {0xAA, 0xBB, 0xCC}) file.push_back(extra);
        test_support::write_bytes(dir / "vorx.cfg", file);
        const auto old_time = fs::last_write_time(dir / "vorx.cfg");
        struct stat before {};
        ASSERT_EQ(::stat((dir / "vorx.cfg").c_str(), &before), 0);

        // The spare 3 would choose a device if the dialog went on after the refusal.
        DialogRun r = run_dialog(dir, keys(answer) + keys("3"));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.console, lines({question})) << answer;
        EXPECT_GE(r.keys_left, 1u) << "a key was read after the answer";
        EXPECT_EQ(test_support::read_bytes(dir / "vorx.cfg"), file);
        EXPECT_EQ(fs::last_write_time(dir / "vorx.cfg"), old_time);
        struct stat after {};
        ASSERT_EQ(::stat((dir / "vorx.cfg").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(config_after.sound_device, 5);
        EXPECT_EQ(config_after.rate_value, 1234);
        EXPECT_EQ(config_after.io_port, 0x1234);
        EXPECT_EQ(config_after.colour_scheme, 12);
    }
}

// Every old byte is 0x77, so a leftover would show as extra length or as a wrong field.
TEST(Dialog, ACompletedDialogCutsALongerFileToTwelveBytes) {
    TempDir dir;
    Bytes file(40, 0x77);
    test_support::write_bytes(dir / "vorx.cfg", file);
    DialogRun r = run_dialog(dir, keys("t03"));
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(test_support::read_bytes(dir / "vorx.cfg"), record_bytes({0, 298, 1, 7, 0x220, 3}));
}

}  // namespace

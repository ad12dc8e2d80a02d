// The reader as a user starts it: build/vorx, headless, on magazines written by the kit.
#include <gtest/gtest.h>

#include "kit/formats/config_writer.h"
#include "support/magazine.h"
#include "support/run_vorx.h"

namespace {

using kit::Bytes;

// A readable archive without the entries the program loads, so that each of those loads prints its
// message.
const std::vector<kit::Entry> bare = {{"readme.txt", test_support::bytes_of("nothing to see")}};

TEST(Headless, TheWholeDialogThenEscEndsWithZero) {
    test_support::Magazine mag({.colour_scheme = 4}, bare);
    // The typed keys answer setup, device 3, port b, IRQ f, DMA 0, rate 0 and colour 1, in that
    // order; Esc then ends the reading.
    test_support::VorxRun r =
        test_support::run_headless(mag.path(), "idle\ntype t3bf001\nidle\npress esc\n", {"--no-mouse"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string dialog =
        "Chcesz namieszac w setupie czy nie (t/n)?\r\n"
        "Machnij no setup jaki masz.\r\n\r\n\r\n"
        "Muzyka:\r\n"
        "0 - Cisza stereo\r\n"
        "1 - KurVax w rapecie 1\r\n"
        "2 - KurVax w rapecie 2\r\n"
        "3 - Sound Blaster bardzo kichowaty\r\n"
        "4 - PC Sriker\r\n"
        "5 - Sound Blaster kichowaty ( stereo )\r\n"
        "6 - GUwnuS\r\n"
        "Wybierz numer portu ( 0=$200, 1=$210, 2=$220, ..., b=$2b0 )\r\n"
        "Wybierz numer przerwania ( 1=irq1, 2=irq2, ..., b=irq11, ..., f=irq15 )\r\n"
        "Wybierz numer DMA ( 0,1,3,5,6,7 )\r\n"
        "Wybierz czestotliwosc:\r\n"
        "0 -  4000 Hz ( dla b. powolnych zlomow )\r\n"
        "1 -  8000 Hz\r\n"
        "2 - 12000 Hz\r\n"
        "3 - 16000 Hz\r\n"
        "4 - 22000 Hz\r\n"
        "Wybierz kolor ekranu:\r\n"
        "0 - czerwony ( standardowy )\r\n"
        "1 - g\xA2wienkowy ( brazowy dla debili )\r\n"
        "2 - zielony\r\n"
        "3 - granatowy\r\n"
        "4 - jasny zielony\r\n"
        "5 - fioletowoniebieski\r\n"
        "6 - siary ( dla monitorow mono )\r\n"
        "7 - zielonozolty\r\n"
        "8 - filietowy\r\n"
        "9 - seledynowy\r\n";
    // Stops the test on short output, because the substr that takes the rest would throw if it
    // began past the end.
    ASSERT_GE(r.out.size(), dialog.size());
    EXPECT_EQ(r.out.substr(0, dialog.size()), dialog);
    // Then the loads of the bare magazine report their missing entries, and nothing else.
    const std::string missing = "Plik nie istnieje na dysku\r\n\a\r\n\a\r\n\a\r\n\a\r\n";
    std::string rest = r.out.substr(dialog.size());
    // How many loads fail is left open, but the rest must be whole repeats of the message for the
    // slices below to line up.
    ASSERT_EQ(rest.size() % missing.size(), 0u) << rest;
    for (size_t at = 0; at < rest.size(); at += missing.size()) EXPECT_EQ(rest.substr(at, missing.size()), missing);
    // Six 16-bit words, low byte first: 2A 01 is 0x012A, the 298 of rate key 0, and B0 02 is port
    // 0x2B0. The last word, colour 1, replaces the 4 the magazine began with.
    EXPECT_EQ(test_support::read_bytes(mag.config_file()), (Bytes{3, 0, 0x2A, 0x01, 0, 0, 15, 0, 0xB0, 0x02, 1, 0}));
}

// The configuration is read before the setup question is printed, so the typed t has nothing to
// answer. Comparing the whole output proves that no question appeared. The exit code repeats the
// number in the report, 2, which is DOS's code for a file not found.
TEST(Headless, WithoutAConfigurationFileOnlyTheReport) {
    test_support::TempDir dir;
    test_support::write_archive(dir.path(), bare);
    test_support::VorxRun r = test_support::run_headless(dir.path(), "type t\n", {"--no-mouse"});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.out, "Runtime error 002 at 1001:0001.\r\n");
}

}  // namespace

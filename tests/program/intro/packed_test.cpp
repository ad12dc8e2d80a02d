// Packed pictures: the decoder's codes, written into picture memory of mode 13h, and the loader
// that finds the entry, sizes its buffer on the heap and gives it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "machine/bios/bios_fonts.h"
#include "machine/machine.h"
#include "program/intro/intro.h"
#include "program/intro/packed.h"
#include "program/state.h"
#include "support/harness.h"
#include "support/magazine.h"

namespace {

using intro_test::Bytes;

// Inputs and outputs of the programs below.
Bytes g_packed;
uint16_t g_destination;
const char* g_name;
int g_loads;
Bytes g_memory;  // all of picture memory after the program

constexpr uint8_t marker = 0x5A;

void set_mode_13h_and_mark() {
    vorx::reset_state();
    machine::Registers regs;
    regs.ax = 0x0013;
    machine::interrupt(0x10, regs);
    for (uint32_t a = 0; a < 65536; ++a) machine::video_write(uint16_t(a), marker);
}

void read_picture_memory() {
    g_memory.resize(65536);
    for (uint32_t a = 0; a < 65536; ++a) g_memory[a] = machine::video_read(uint16_t(a));
}

void decode_program() {
    set_mode_13h_and_mark();
    // The packed bytes lie in conventional memory as they would in the program's buffer.
    machine::FarPtr buffer =
        machine::heap_allocate(uint32_t(std::max<size_t>(g_packed.size(), 1)), machine::call_site(99, 1));
    std::copy(g_packed.begin(), g_packed.end(), machine::memory(buffer));
    vorx::decode_packed(machine::memory(buffer), uint16_t(g_packed.size()), g_destination);
    read_picture_memory();
    machine::exit_program(0);
}

uint32_t g_heap_taken;  // held on the heap by the program before the loads

void load_program() {
    set_mode_13h_and_mark();
    if (g_heap_taken) machine::heap_allocate(g_heap_taken, machine::call_site(99, 2));
    for (int i = 0; i < g_loads; ++i) vorx::load_packed_picture(g_name, 0);
    read_picture_memory();
    machine::exit_program(0);
}

// Picture memory as expected: the marker everywhere except `bytes` written from `at`.
Bytes expected_memory(uint32_t at, const Bytes& bytes) {
    Bytes m(65536, marker);
    for (size_t i = 0; i < bytes.size() && at + i < 65536; ++i) m[at + i] = bytes[i];
    return m;
}

// The first difference, for a readable failure.
std::string first_difference(const Bytes& got, const Bytes& want) {
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i])
            return "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " +
                   std::to_string(want[i]);
    return "none";
}

TEST(DecodePacked, Codes) {
    struct Case {
        const char* what;
        Bytes packed;
        uint16_t destination;
        Bytes written;  // from destination on
    };
    const Case cases[] = {
        {"0xFA with count 0 writes nothing", {0xFA, 0x00, 0x11}, 0, {}},
        {"0xF9 with count 0 writes nothing", {0xF9, 0x00, 0x00, 0x11}, 0, {}},
        {"0xF9 count low byte first", {0xF9, 0x2C, 0x01, 0x07}, 0, Bytes(300, 0x07)},
        {"0xFA run", {0xFA, 0xFF, 0x03}, 0, Bytes(255, 0x03)},
        {"literals and runs of the two code values",
         {0x00, 0xFA, 0x01, 0xF9, 0xFA, 0x02, 0xFA, 0xFF},
         0,
         {0x00, 0xF9, 0xFA, 0xFA, 0xFF}},
        {"a count of 0 between literals", {0x01, 0xFA, 0x00, 0x09, 0x02}, 0, {0x01, 0x02}},
        {"from a destination other than 0", {0x21, 0xFA, 0x03, 0x22}, 1000, {0x21, 0x22, 0x22, 0x22}},
        // Cut short by the end of the input: every whole code is written, the cut one is not.
        {"nothing at all", {}, 0, {}},
        {"0xFA without its value", {0x01, 0xFA, 0x05}, 0, {0x01}},
        {"0xFA alone", {0x01, 0x02, 0xFA}, 0, {0x01, 0x02}},
        {"0xF9 without its value", {0x01, 0xF9, 0x05, 0x00}, 0, {0x01}},
        {"0xF9 without its count's high byte", {0x01, 0xF9, 0x05}, 0, {0x01}},
        // Output stays inside picture memory.
        {"a run over the end of picture memory", {0xF9, 0xFF, 0xFF, 0x44, 0x45}, 0x8000, Bytes(0x8000, 0x44)},
        {"literals past the end", {0x46, 0x47, 0x48}, 0xFFFE, {0x46, 0x47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_packed = c.packed;
        g_destination = c.destination;
        harness::Run run;
        ASSERT_EQ(run.start(decode_program), 0) << run.output;
        Bytes want = expected_memory(c.destination, c.written);
        EXPECT_EQ(g_memory, want) << first_difference(g_memory, want);
    }
}

TEST(DecodePacked, WholePictureWithItsPalette) {
    Bytes raw = intro_test::test_picture(3);
    g_packed = intro_test::pack(raw);
    ASSERT_LT(g_packed.size(), 65536u);
    g_destination = 0;
    harness::Run run;
    ASSERT_EQ(run.start(decode_program), 0);
    Bytes want = expected_memory(0, raw);
    EXPECT_EQ(g_memory, want) << first_difference(g_memory, want);
}

class LoadPackedPicture : public ::testing::Test {
protected:
    int load(const char* name, const std::vector<kit::Entry>& entries, int loads = 1, uint32_t heap_taken = 0) {
        g_heap_taken = heap_taken;
        test_support::Magazine mag({}, entries);
        g_name = name;
        g_loads = loads;
        host.emplace();
        host->options.directory = mag.path().string();
        return host->start(load_program);
    }
    std::optional<harness::Run> host;  // the last load's
};

TEST_F(LoadPackedPicture, NameWithoutDotGetsAdpAndDecodes) {
    Bytes raw = intro_test::test_picture(5);
    ASSERT_EQ(load("mag", {{"mag", {0x01}}, {"mag.adp", intro_test::pack(raw)}}), 0);
    EXPECT_EQ(g_memory, expected_memory(0, raw));
    EXPECT_EQ(host->output, "");
}

TEST_F(LoadPackedPicture, NameWithDotIsLookedUpUnchanged) {
    ASSERT_EQ(load("title.x", {{"title.x.adp", {0x01}}, {"title.x", {0x02, 0x03}}}), 0);
    EXPECT_EQ(g_memory, expected_memory(0, {0x02, 0x03}));
    ASSERT_EQ(load("pic.", {{"pic.adp", {0x01}}, {"pic.", {0x04}}}), 0);
    EXPECT_EQ(g_memory, expected_memory(0, {0x04}));
}

// A missing entry is reported by the archive reader; picture memory keeps what it held.
// The loader writes nothing; the one change is the archive's message, which the BIOS teletype
// draws at the top of the screen: text row 0, 8x8 cells, colour 7 on 0.
TEST_F(LoadPackedPicture, MissingEntryLeavesPictureMemory) {
    ASSERT_EQ(load("vorx", {{"mag.adp", {0x01}}}), 0);
    const std::string message = "Plik nie istnieje na dysku";
    Bytes want = expected_memory(0, {});
    for (size_t c = 0; c < message.size(); ++c)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                want[size_t(y) * 320 + c * 8 + size_t(x)] =
                    (machine::bios_font_8x8[uint8_t(message[c])][y] >> (7 - x) & 1) ? 7 : 0;
    EXPECT_EQ(g_memory, want) << first_difference(g_memory, want);
    EXPECT_NE(host->output.find(message), std::string::npos);
}

// Only the low 16 bits of the entry's size count: of 65,536 + 3 bytes, the first 3 are read.
TEST_F(LoadPackedPicture, SizeAbove64KiBKeepsItsLow16Bits) {
    Bytes big(65536 + 3, 0x30);
    big[0] = 0x31, big[1] = 0x32, big[2] = 0x33;
    ASSERT_EQ(load("big", {{"big.adp", big}}), 0);
    EXPECT_EQ(g_memory, expected_memory(0, {0x31, 0x32, 0x33}));
}

// The buffer goes back to the heap after each load: three loads of a 50,000-byte entry fit the
// 120,000-byte heap only if each gives its buffer back.
TEST_F(LoadPackedPicture, BufferIsGivenBack) {
    Bytes raw(50000);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i % 7 + 1);
    ASSERT_EQ(load("mag", {{"mag.adp", raw}}, 3), 0) << host->output;
    EXPECT_EQ(g_memory, expected_memory(0, raw));
}

// A buffer the heap cannot supply stops the program with run-time error 203 at the loader.
TEST_F(LoadPackedPicture, HeapExhaustedIsRuntimeError203) {
    EXPECT_EQ(load("mag", {{"mag.adp", Bytes(30000, 0x01)}}, 1, 100000), 203);
    EXPECT_EQ(host->output, "Runtime error 203 at 1006:0001.\r\n");
}

}  // namespace

// CPU reads and writes of the planes in mode 10h: the latches, the four write modes with data
// rotate, logical operation, set/reset, bit mask and map mask; read map select and colour compare;
// chain-4 in mode 13h.
#include "support/vga_fixture.h"

namespace vga_test {
namespace {

// The byte under test holds these four planes before the write; reading it loads the latches.
constexpr std::array<uint8_t, 4> before = {0xF0, 0xCC, 0xAA, 0x0F};
// The write tests also read at + 1 and expect zeros there, so only this one address may be filled
// before the write.
constexpr uint16_t at = 0x1234;

// Each row is one CPU write on top of the planes in `before`. In
// mode0_bit_mask_keeps_latch_pixels, plane 0 becomes (0x5A & 0x0F) | (0xF0 & 0xF0) = 0xFA.
struct WriteCase {
    const char* name;
    uint8_t mode;       // graphics mode register (GC 5)
    uint8_t set_reset;  // GC 0
    // In mode 0 a set bit makes its plane take the set/reset bit, spread to 0x00 or 0xFF, instead
    // of the CPU byte. With set_reset 0x01 and enable 0x03, plane 0 gets 0xFF, plane 1 gets 0x00,
    // and planes 2 and 3 get the data. Mode 3 uses set/reset whatever this holds.
    uint8_t enable_sr;  // GC 1
    // Bits 0-2 rotate the CPU byte right, so 0x01 rotated by 1 gives 0x80. Bits 3-4 combine the
    // result with the latch: 0x08 is AND, 0x10 OR, 0x18 XOR.
    uint8_t rotate;     // GC 3: data rotate and function
    // Zero bits keep the latch pixel. Mode 3 ANDs this with the rotated CPU byte: 0x3C & 0x0F
    // leaves 0x0C, so plane 1 with set/reset 0 goes from 0xCC to 0xC0.
    uint8_t bit_mask;   // GC 8
    uint8_t map_mask;   // SEQ 2
    // Mode 2 takes the low four bits as a colour, one bit per plane; mode 1 ignores the byte.
    uint8_t value;      // the byte the CPU writes
    std::array<uint8_t, 4> after;
};

// Plane bytes worked out by hand from the rules of each write mode.
const WriteCase write_cases[] = {
    {"mode0_value_to_every_plane", 0, 0, 0, 0x00, 0xFF, 0x0F, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"mode0_bit_mask_keeps_latch_pixels", 0, 0, 0, 0x00, 0x0F, 0x0F, 0x5A, {0xFA, 0xCA, 0xAA, 0x0A}},
    {"mode0_map_mask_planes_0_and_2", 0, 0, 0, 0x00, 0xFF, 0x05, 0x5A, {0x5A, 0xCC, 0x5A, 0x0F}},
    {"mode0_set_reset_all_planes", 0, 0x0F, 0x0F, 0x00, 0x81, 0x0F, 0x00, {0xF1, 0xCD, 0xAB, 0x8F}},
    {"mode0_set_reset_two_planes_data_others", 0, 0x01, 0x03, 0x00, 0xFF, 0x0F, 0x3C, {0xFF, 0x00, 0x3C, 0x3C}},
    {"mode0_rotate_4", 0, 0, 0, 0x04, 0xFF, 0x0F, 0x12, {0x21, 0x21, 0x21, 0x21}},
    {"mode0_rotate_1_wraps_bit_0", 0, 0, 0, 0x01, 0xFF, 0x0F, 0x01, {0x80, 0x80, 0x80, 0x80}},
    {"mode0_and", 0, 0, 0, 0x08, 0xFF, 0x0F, 0x3C, {0x30, 0x0C, 0x28, 0x0C}},
    {"mode0_or", 0, 0, 0, 0x10, 0xFF, 0x0F, 0x3C, {0xFC, 0xFC, 0xBE, 0x3F}},
    {"mode0_xor", 0, 0, 0, 0x18, 0xFF, 0x0F, 0xFF, {0x0F, 0x33, 0x55, 0xF0}},
    {"mode0_xor_under_bit_mask", 0, 0, 0, 0x18, 0xF0, 0x0F, 0xFF, {0x00, 0x3C, 0x5A, 0xFF}},
    {"mode0_set_reset_with_and", 0, 0x05, 0x0F, 0x08, 0xFF, 0x0F, 0x00, {0xF0, 0x00, 0xAA, 0x00}},
    {"mode1_latches_whatever_value_set_reset_and_function",
     1,
     0x0F,
     0x0F,
     0x18,
     0xFF,
     0x0F,
     0x00,
     {0xF0, 0xCC, 0xAA, 0x0F}},
    {"mode2_one_pixel", 2, 0, 0, 0x00, 0x01, 0x0F, 0x05, {0xF1, 0xCC, 0xAB, 0x0E}},
    {"mode2_all_pixels_colour_9", 2, 0, 0, 0x00, 0xFF, 0x0F, 0x09, {0xFF, 0x00, 0x00, 0xFF}},
    {"mode2_ignores_high_bits_and_rotate", 2, 0, 0, 0x07, 0xFF, 0x0F, 0xF0, {0x00, 0x00, 0x00, 0x00}},
    {"mode2_xor", 2, 0, 0, 0x18, 0xFF, 0x0F, 0x0F, {0x0F, 0x33, 0x55, 0xF0}},
    {"mode2_map_mask", 2, 0, 0, 0x00, 0xFF, 0x0A, 0x0F, {0xF0, 0xFF, 0xAA, 0xFF}},
    {"mode3_value_selects_pixels", 3, 0x09, 0x00, 0x00, 0xFF, 0x0F, 0x3C, {0xFC, 0xC0, 0x82, 0x3F}},
    {"mode3_value_and_bit_mask", 3, 0x09, 0x00, 0x00, 0x0F, 0x0F, 0x3C, {0xFC, 0xC0, 0xA2, 0x0F}},
    {"mode3_rotated_value", 3, 0x0F, 0x00, 0x04, 0xFF, 0x0F, 0xC0, {0xFC, 0xCC, 0xAE, 0x0F}},
    {"mode3_ignores_enable_set_reset", 3, 0x0F, 0x00, 0x00, 0xFF, 0x0F, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"mode3_xor", 3, 0x0F, 0x0F, 0x18, 0xF0, 0x0F, 0xFF, {0x00, 0x3C, 0x5A, 0xFF}},
    {"mode3_map_mask", 3, 0x00, 0x00, 0x00, 0xFF, 0x03, 0xFF, {0x00, 0x00, 0xAA, 0x0F}},
};

class WriteModes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteModes, PlaneBytesAfterReadThenWrite) {
    const WriteCase& c = GetParam();
    auto vga = make_vga(0x10);
    set_planes(*vga, at, before);
    gc(*vga, 0, c.set_reset);
    gc(*vga, 1, c.enable_sr);
    gc(*vga, 3, c.rotate);
    gc(*vga, 5, c.mode);
    gc(*vga, 8, c.bit_mask);
    seq(*vga, 2, c.map_mask);
    // The result is dropped; the read is there to load the latches and must come before the write,
    // which mixes them in.
    machine::vga_read(*vga, at, 0);
    machine::vga_write(*vga, at, c.value, 0);
    EXPECT_EQ(planes_at(*vga, at), c.after);
    EXPECT_EQ(planes_at(*vga, at + 1), (std::array<uint8_t, 4>{0, 0, 0, 0})) << "neighbour touched";
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Vga, WriteModes, ::testing::ValuesIn(write_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VgaMemory, LatchCopyMovesAllFourPlanesOfEachByte) {
    auto vga = make_vga(0x10);
    for (uint16_t i = 0; i < 80; ++i)
        set_planes(*vga, uint16_t(100 + i), {uint8_t(i), uint8_t(i * 3), uint8_t(~i), uint8_t(i ^ 0x5A)});
    gc(*vga, 5, 0x01);
    gc(*vga, 8, 0x00);  // write mode 1 does not apply the bit mask
    // The latches hold one byte of each plane, so every read must be followed by its own write.
    // The 0xA5 written is ignored in write mode 1.
    for (uint16_t i = 0; i < 80; ++i) {
        machine::vga_read(*vga, uint16_t(100 + i), 0);
        machine::vga_write(*vga, uint16_t(50000 + i), 0xA5, 0);
    }
    for (uint16_t i = 0; i < 80; ++i)
        ASSERT_EQ(planes_at(*vga, uint16_t(50000 + i)), planes_at(*vga, uint16_t(100 + i))) << i;
    EXPECT_EQ(planes_at(*vga, 50080), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(VgaMemory, ReadMapSelectChoosesThePlaneAndEveryReadLoadsAllLatches) {
    auto vga = make_vga(0x10);
    set_planes(*vga, at, before);
    for (uint8_t plane = 0; plane < 4; ++plane) {
        gc(*vga, 4, plane);
        EXPECT_EQ(machine::vga_read(*vga, at, 0), before[plane]) << int(plane);
    }
    // Plane 0 sits in the low byte, which makes the expected latch 0x0FAACCF0.
    EXPECT_EQ(vga->latch, uint32_t(before[0] | before[1] << 8 | before[2] << 16 | before[3] << 24));
}

TEST(VgaMemory, ColourCompareReadMode) {
    auto vga = make_vga(0x10);
    // Pixel colours of the byte, leftmost first: 7, 3, 5, 1, 14, 10, 12, 8.
    set_planes(*vga, at, before);
    struct Case {
        // A set bit in dont_care makes that plane count in the comparison. Compare 3 with 0x03
        // looks at planes 0 and 1 only, so colours 7 and 3 match and give 0xC0; with 0x00 every
        // pixel matches.
        uint8_t compare, dont_care, result;
    };
    for (Case c :
         {Case{7, 0x0F, 0x80}, Case{8, 0x0F, 0x01}, Case{3, 0x03, 0xC0}, Case{0, 0x08, 0xF0}, Case{9, 0x00, 0xFF}}) {
        gc(*vga, 2, c.compare);
        gc(*vga, 7, c.dont_care);
        gc(*vga, 5, 0x08);
        EXPECT_EQ(machine::vga_read(*vga, at, 0), c.result) << int(c.compare) << "/" << int(c.dont_care);
    }
}

TEST(VgaMemory, Chain4ReadsBackAll64KiB) {
    auto vga = make_vga(0x13);
    // o * 7 alone repeats every 256 bytes; the o >> 8 term makes neighbouring 256-byte pages
    // differ, so a mix-up between them shows.
    auto value = [](unsigned o) { return uint8_t(o * 7 + (o >> 8) + (o >> 13)); };
    // All writes finish before the first read, so two offsets sharing a byte would be noticed. The
    // counter is wider than 16 bits because a uint16_t could never reach 65536.
    for (unsigned o = 0; o < 65536; ++o) machine::vga_write(*vga, uint16_t(o), value(o), 0);
    for (unsigned o = 0; o < 65536; ++o) ASSERT_EQ(machine::vga_read(*vga, uint16_t(o), 0), value(o)) << o;
    // Four neighbouring bytes go to the four planes at one plane address.
    EXPECT_EQ(planes_at(*vga, 64000), (std::array<uint8_t, 4>{value(64000), value(64001), value(64002), value(64003)}));
}

TEST(VgaMemory, TextModeCellsAreCharacterAndAttribute) {
    auto vga = make_vga(0x03);
    EXPECT_EQ(machine::vga_text_read(*vga, 0), 0x20);
    EXPECT_EQ(machine::vga_text_read(*vga, 1), 0x07);
    // 80 x 25 cells of two bytes take 4000 bytes, so 3999 is the attribute of the last cell.
    EXPECT_EQ(machine::vga_text_read(*vga, 3999), 0x07);
    // Offset 160 is row 1, column 0: even offsets hold the character, odd ones its attribute.
    machine::vga_text_write(*vga, 160, 'x', 0);
    machine::vga_text_write(*vga, 161, 0x4E, 0);
    EXPECT_EQ(machine::vga_text_read(*vga, 160), 'x');
    EXPECT_EQ(machine::vga_text_read(*vga, 161), 0x4E);
    EXPECT_EQ(machine::vga_text_read(*vga, 162), 0x20);
}

}  // namespace
}  // namespace vga_test

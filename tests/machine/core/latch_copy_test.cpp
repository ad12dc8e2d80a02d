// The latch copy in one call (video_latch_copy) against the read and write pairs it stands for:
// the same video memory, time, frames, pictures, trace and interrupts, also when a copy crosses
// frame boundaries and the keyboard's interrupt comes in the middle of one.
#include <gtest/gtest.h>

#include "support/machine_test.h"

using namespace machine_test;

namespace {

bool g_in_one_call = false;
int g_interrupts = 0;

// The keyboard's handler writes a byte in the copies' way: in write mode 1 it stores the latches
// the copy's last read loaded, at a place the copies read again.
void keyboard_handler() {
    machine::in8(0x60);
    ++g_interrupts;
    machine::video_write(uint16_t(100 + g_interrupts), 0);
    machine::out8(0x20, 0x20);
}

void copy(uint16_t from, uint16_t to, uint16_t count) {
    if (g_in_one_call) return machine::video_latch_copy(from, to, count);
    for (uint16_t i = 0; i < count; ++i) {
        machine::video_read(uint16_t(from + i));
        machine::video_write(uint16_t(to + i), 0);
    }
}

void copying_program() {
    machine::Registers mode;
    mode.ax = 0x0010;
    machine::interrupt(0x10, mode);
    for (uint16_t o = 0; o < 28000; ++o) machine::video_write(o, uint8_t(o * 7 ^ o >> 5));  // write mode 0
    const machine::FarPtr handler = machine::far_procedure(&keyboard_handler);
    machine::disable_interrupts();
    machine::poke16(0, 0x24, handler.offset);
    machine::poke16(0, 0x26, handler.segment);
    machine::enable_interrupts();
    machine::out16(0x3CE, 0x0105);  // write mode 1
    // Short copies on the screen, long ones over frame boundaries, onto themselves, across the
    // top of the address space, and none at all.
    struct Copy {
        uint16_t from, to, count;
    };
    const Copy copies[] = {{0, 80, 1},        {160, 8000, 80},    {0, 14000, 3000}, {20000, 0, 40000},
                           {9000, 9000, 500}, {65000, 1000, 900}, {5, 6, 0},        {40000, 3, 65535},
                           {81, 80, 20000},   {0, 28000, 28000},  {300, 12345, 777}};
    for (const Copy& c : copies) {
        copy(c.from, c.to, c.count);
        machine::in8(0x3DA);  // traced: where each copy ended
    }
    machine::exit_program(0);
}

struct Seen {
    std::string trace;
    std::vector<std::vector<uint8_t>> pictures;  // every frame's colours
    std::vector<uint32_t> planes;
    uint64_t now = 0, frames = 0;
    int interrupts = 0;
};

Seen run_copies(bool in_one_call) {
    g_in_one_call = in_one_call;
    g_interrupts = 0;
    Seen seen;
    harness::Run rig;
    rig.keep_trace = true;
    rig.every_picture = true;
    rig.steps = harness::steps("wait 2\npress a\nwait 1\npress b\nwait 3\npress c\nwait 2\npress d\nwait 4\n");
    rig.on_frame = [&](machine::Machine& m, uint64_t) {
        seen.pictures.push_back(machine::picture_rgb(machine::picture(m)));
    };
    EXPECT_EQ(rig.start(copying_program), 0);
    machine::Machine& m = rig.machine();
    seen.trace = rig.trace;
    seen.planes.assign(m.vga.planes.begin(), m.vga.planes.end());
    seen.now = m.clock.now;
    seen.frames = m.clock.frame;
    seen.interrupts = g_interrupts;
    return seen;
}

TEST(LatchCopy, OneCallIsTheReadsAndWritesItStandsFor) {
    const Seen pairs = run_copies(false);
    const Seen block = run_copies(true);
    // The run is long enough for every key (a make and a break code each) to interrupt a copy.
    EXPECT_GT(pairs.frames, 10u);
    EXPECT_GE(pairs.interrupts, 6);
    EXPECT_EQ(block.interrupts, pairs.interrupts);
    EXPECT_EQ(block.now, pairs.now);
    EXPECT_EQ(block.frames, pairs.frames);
    EXPECT_TRUE(block.planes == pairs.planes);
    EXPECT_TRUE(block.trace == pairs.trace);
    ASSERT_EQ(block.pictures.size(), pairs.pictures.size());
    for (size_t f = 0; f < pairs.pictures.size(); ++f)
        EXPECT_TRUE(block.pictures[f] == pairs.pictures[f]) << "frame " << f;
}

}  // namespace

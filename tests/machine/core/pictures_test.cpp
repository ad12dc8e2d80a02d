// Pictures for hosts: a program that waits for input costs no picture making, a picture is made
// when the host asks for it, and the serial tells a host when to look again.
#include <gtest/gtest.h>

#include "support/machine_test.h"

using namespace machine_test;

namespace {

// Mode 10h, stripes drawn in write mode 2, then 40 frames of a loop that only polls the mouse.
void draw_then_wait() {
    machine::Registers r;
    r.ax = 0x0010;
    machine::interrupt(0x10, r);
    machine::out16(0x3CE, 0x0205);  // write mode 2
    for (uint16_t o = 0; o < 28000; ++o) {
        machine::video_read(o);
        machine::video_write(o, uint8_t(o / 80 % 16));
    }
    machine::Machine& m = machine::current_machine();
    const uint64_t end = m.clock.frame + 40;
    while (m.clock.frame < end) {
        machine::Registers poll;
        poll.ax = 3;
        machine::interrupt(0x33, poll);
    }
}

struct Seen {
    std::vector<uint64_t> lines;    // scan lines made by each frame boundary
    std::vector<uint64_t> serials;  // picture_serial at each
    machine::Picture asked;         // the picture taken at frame 30
};

// A host that asks for the picture of every frame (as a window presents them), or only at
// frame 30.
Seen run_with(bool every_frame) {
    static Seen seen;
    static bool every;
    seen = Seen{};
    every = every_frame;
    harness::Run rig;
    rig.on_frame = [](machine::Machine& m, uint64_t frame) {
        if (every) machine::picture(m);
        seen.lines.push_back(m.vga.lines_made);
        seen.serials.push_back(machine::picture_serial(m));
        if (frame == 30) {
            seen.asked = machine::picture(m);
            seen.lines.back() = m.vga.lines_made;
        }
    };
    EXPECT_EQ(rig.start(draw_then_wait), 0);
    return seen;
}

TEST(Pictures, WaitingCostsNothingAndPicturesAreMadeWhenAsked) {
    const Seen wanted = run_with(true);
    const Seen unwanted = run_with(false);
    ASSERT_GE(wanted.lines.size(), 40u);
    ASSERT_EQ(wanted.lines.size(), unwanted.lines.size());
    // The drawing is over within a few frames; from frame 10 on the program only waits.
    for (size_t f = 10; f < 29; ++f) {
        EXPECT_EQ(wanted.lines[f], wanted.lines[9]) << "frame " << f + 1 << " made again";
        EXPECT_EQ(wanted.serials[f], wanted.serials[9]);
    }
    // Asked for once: nothing made while the program waits until the host asks, at frame 30,
    // and then one frame.
    EXPECT_EQ(unwanted.lines[28], unwanted.lines[9]);
    EXPECT_LT(unwanted.lines[9], wanted.lines[9]) << "the drawing's frames not made whole";
    EXPECT_EQ(unwanted.lines[29], unwanted.lines[28] + 350);
    EXPECT_NE(unwanted.serials[28], 0u) << "the serial says there is a new picture to ask for";
    EXPECT_EQ(unwanted.serials[29], unwanted.serials[28]) << "and it is the one made";
    EXPECT_EQ(unwanted.lines[30], unwanted.lines[29]);
    ASSERT_EQ(wanted.asked.width, 640);
    EXPECT_EQ(unwanted.asked.width, wanted.asked.width);
    EXPECT_EQ(unwanted.asked.height, wanted.asked.height);
    EXPECT_TRUE(machine::picture_rgb(unwanted.asked) == machine::picture_rgb(wanted.asked)) << "the same picture";
    // The stripes are there: line 0 colour 0, line 1 colour 1 (blue).
    EXPECT_EQ(machine::picture_colour(wanted.asked, 0, 1)[2], 0xAA);
}

}  // namespace

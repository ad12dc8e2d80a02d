// Keys between a host and the machine (host/held_input, shared by the window and web hosts): a
// release in the frame of its press reaches the machine a frame later, so that the program sees
// every press however short; a press again before that release keeps the key down; a release of
// a key never sent down goes nowhere; losing the focus releases what is held. Seen from inside
// the machine: the bytes the keyboard controller delivers, with the frames they come in.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "host/shared/held_input.h"
#include "machine/core/machine_core.h"
#include "machine/machine.h"
#include "support/harness.h"

namespace {

std::vector<std::pair<int, uint64_t>> g_bytes;  // controller byte, frame of its arrival

// Reads the keyboard controller by polling, IRQ1 masked, for 20 frames.
void keyboard_reader() {
    machine::out8(0x21, uint8_t(machine::in8(0x21) | 0x02));
    machine::Machine& m = machine::current_machine();
    while (machine::frame_number(m) < 20)
        if (machine::in8(0x64) & 0x01) g_bytes.push_back({machine::in8(0x60), machine::frame_number(m)});
    machine::exit_program(0);
}

TEST(HeldInput, ShortPressesReachTheMachineWholeAndFocusLossReleases) {
    g_bytes.clear();
    const machine::KeyCode a{0x1E, false}, b{0x30, false}, c{0x2E, false}, d{0x20, false};
    host::HeldInput held;
    harness::Run run;
    run.options.mouse = false;
    run.options.player = false;
    run.on_frame = [&](machine::Machine& m, uint64_t frame) {
        held.new_frame(m);  // a host's frame begins
        if (frame == 3) {   // down and up in one frame
            held.key_down(m, a);
            held.key_up(m, a);
        }
        if (frame == 6) {  // down, up and down again in one frame: it stays down
            held.key_down(m, b);
            held.key_up(m, b);
            held.key_down(m, b);
        }
        if (frame == 10) held.key_up(m, d);  // never down: nothing
        if (frame == 12) held.key_up(m, b);  // held since frame 6: up at once
        if (frame == 15) held.key_down(m, c);
        if (frame == 17) held.release_all(m);  // the focus lost
    };
    ASSERT_EQ(run.start(keyboard_reader), 0);
    const std::vector<std::pair<int, uint64_t>> expected = {
        {0x1E, 3}, {0x9E, 4}, {0x30, 6}, {0xB0, 12}, {0x2E, 15}, {0xAE, 17},
    };
    EXPECT_EQ(g_bytes, expected);
}

}  // namespace

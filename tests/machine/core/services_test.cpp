// The heap, the mouse driver, the module player's calls, the trace, the host's close and what the
// host reads of the screen (the video mode, the text screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/machine_test.h"

using namespace machine_test;

namespace {

// ---------------------------------------------------------------------------------------------
// Heap.

TEST(Heap, FirstFitInEightByteBlocksAndMergesWhatIsGivenBack) {
    harness::Run rig;
    rig.start([] {
        const machine::FarPtr site = machine::call_site(3, 1);
        const machine::FarPtr a = machine::heap_allocate(10, site);  // 16 bytes
        const machine::FarPtr b = machine::heap_allocate(8, site);
        const machine::FarPtr c = machine::heap_allocate(100, site);
        // Sizes are rounded up to multiples of 8: a takes 16 bytes from 20000h, b takes 8 from
        // 20010h, and c starts at 20018h and takes 104 for its 100.
        EXPECT_EQ(machine::linear(a), 0x20000u);
        EXPECT_EQ(machine::linear(b), 0x20010u);
        EXPECT_EQ(machine::linear(c), 0x20018u);
        EXPECT_LT(a.offset, 16);  // normalised
        // The size given back is the one asked for, not the rounded one; 10 still frees all 16
        // bytes, or the merge below would come out short.
        machine::heap_release(a, 10);
        machine::heap_release(b, 8);
        // The two freed blocks merged into 24 bytes: a 20-byte request fits there, first.
        EXPECT_EQ(machine::linear(machine::heap_allocate(20, site)), 0x20000u);
        // The whole rest of the heap is one block after c.
        const uint32_t rest = machine::heap_size - 0x18 - 104;
        // In use are 18h = 24 bytes, filled exactly by the rounded 20-byte request, and c's 104. A
        // request for all the remaining bytes succeeds only if they are still one unbroken block.
        EXPECT_EQ(machine::linear(machine::heap_allocate(rest, site)), 0x20018u + 104);
    });
}

// The second release finds its range already free, which ends the program with 204 as its exit
// code. heap_release is given no call site, and the report shows 1000:0000.
TEST(Heap, ReleasingWhatIsNotABlockIsRuntimeError204) {
    harness::Run rig;
    const int code = rig.start([] {
        const machine::FarPtr a = machine::heap_allocate(16, machine::call_site(3, 1));
        machine::heap_release(a, 16);
        machine::heap_release(a, 16);  // twice
    });
    EXPECT_EQ(code, 204);
    EXPECT_EQ(rig.output, "Runtime error 204 at 1000:0000.\r\n");
}

// ---------------------------------------------------------------------------------------------
// Mouse.

machine::Registers mouse(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    // Registers that are not set here go in as zero. The copy returned holds what the driver left
    // in them, so callers read the answers from it.
    machine::Registers r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    machine::interrupt(0x33, r);
    return r;
}

TEST(Mouse, FollowsTheHostPointerWithRowsOffsetBy100WithinTheRanges) {
    harness::Run rig;
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        machine::Registers reset = mouse(0);
        EXPECT_EQ(reset.ax, 0xFFFF);
        EXPECT_EQ(reset.bx, 2);
        machine::Registers at = mouse(3);
        EXPECT_EQ(at.cx, 320);  // the centre of the 320x200 mode's 640x200 range
        EXPECT_EQ(at.dx, 100);
        // Function 7 sets the column range and function 8 the row range, with the minimum in CX
        // and the maximum in DX. Rows are given in the driver's own count, which is the host's
        // line plus 100.
        mouse(7, 0, 632);
        mouse(8, 127, 443);
        struct Case {
            int x, line;
            uint16_t cx, dx;
        };
        const Case cases[] = {
            {0, 27, 0, 127},    {7, 100, 7, 200},     {639, 349, 632, 443},
            {320, 0, 320, 127}, {100, 343, 100, 443}, {100, 342, 100, 442},
        };
        for (const Case& c : cases) {
            machine::mouse_move(r->machine(), c.x, c.line);
            at = mouse(3);
            EXPECT_EQ(at.cx, c.cx) << c.x << "," << c.line;
            EXPECT_EQ(at.dx, c.dx) << c.x << "," << c.line;
        }
        // Narrower ranges clamp the position at once.
        machine::mouse_move(r->machine(), 600, 300);
        // The pointer stands at column 600, row 400. Setting the range must pull the column to 400
        // by itself, as no mouse movement follows before the position is read.
        mouse(7, 0, 400);
        at = mouse(3);
        EXPECT_EQ(at.cx, 400);
        EXPECT_EQ(at.dx, 400);
        // Button n is bit n of BX: button 1 alone reads 2, both together 3, and button 0 alone 1.
        machine::mouse_button(r->machine(), 1, true);
        EXPECT_EQ(mouse(3).bx, 2);
        machine::mouse_button(r->machine(), 0, true);
        EXPECT_EQ(mouse(3).bx, 3);
        machine::mouse_button(r->machine(), 1, false);
        EXPECT_EQ(mouse(3).bx, 1);
    });
}

TEST(Mouse, WithoutADriverResetAnswersZeroAndNothingHappens) {
    machine::MachineOptions o;
    o.mouse = false;
    harness::Run rig(o);
    static harness::Run* r;
    r = &rig;
    rig.start([] {
        EXPECT_EQ(mouse(0).ax, 0);
        machine::mouse_move(r->machine(), 10, 10);
        machine::mouse_button(r->machine(), 0, true);
        // The odd values in CX and DX show that the call changes nothing: they come back as
        // passed, AX keeps the function number, and BX stays 0 although a button was pressed.
        const machine::Registers at = mouse(3, 0x1234, 0x5678);
        EXPECT_EQ(at.ax, 3);
        EXPECT_EQ(at.bx, 0);
        EXPECT_EQ(at.cx, 0x1234);
        EXPECT_EQ(at.dx, 0x5678);
    });
}

// ---------------------------------------------------------------------------------------------
// Module player.

void player_calls() {
    // The 12-byte record lies at 10h. The name is stored at 40h as a length byte, 10, followed by
    // its characters from 41h.
    uint8_t* ds = machine::data_segment();
    for (int i = 0; i < 12; ++i) ds[0x10 + i] = uint8_t(i + 1);
    ds[0x40] = 10;
    std::memcpy(ds + 0x41, "simply.mod", 10);
    machine::Registers r;
    r.ax = 0x0000;
    r.ds = machine::data_segment_selector();
    r.si = 0x10;
    machine::interrupt(0x66, r);
    r.ax = 0x0100;
    // The function number is in AH. DX points at the first character, past the length byte, and DS
    // still holds the selector set for the first call.
    r.dx = 0x41;
    machine::interrupt(0x66, r);
    r.ax = 0x0200;
    machine::interrupt(0x66, r);
}

TEST(Player, CallsAreRecordedWithTheirRecordAndName) {
    harness::Run rig;
    rig.start(player_calls);
    // Read after the program has ended, so the list of calls has to survive the cleaning of the
    // machine.
    const auto& calls = rig.machine().player.calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, 0);
    EXPECT_EQ(calls[0].config, (std::array<uint8_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(calls[1].function, 1);
    EXPECT_EQ(calls[1].name, "simply.mod");
    EXPECT_EQ(calls[2].function, 2);
    EXPECT_FALSE(rig.machine().player.playing);
}

TEST(Player, WithoutAPlayerTheVectorIsEmptyAndCallsDoNothing) {
    machine::MachineOptions o;
    o.player = false;
    harness::Run rig(o);
    rig.start([] {
        // A vector takes four bytes, so that of interrupt 66h starts at 198h; offset and segment
        // both zero mean that no player is there.
        EXPECT_EQ(machine::peek16(0, 0x66 * 4), 0);
        EXPECT_EQ(machine::peek16(0, 0x66 * 4 + 2), 0);
        // The same three calls as with a player must return here without effect, although the
        // vector is empty.
        player_calls();
    });
    EXPECT_TRUE(rig.machine().player.calls.empty());
}

// ---------------------------------------------------------------------------------------------
// The screen as the host reads it.

TEST(HostView, TheTextScreenIsTheBiosCharacterBufferWithItsCursor) {
    harness::Run rig;
    static harness::Run* r = &rig;
    rig.start([] {
        machine::Machine& m = r->machine();
        EXPECT_EQ(machine::video_mode(m), 0x03);
        // Function 2 of int 21h writes the character in DL. The carriage return goes back to
        // column 0 and the line feed moves one row down, so 'b' lands at the start of row 1 and
        // leaves the cursor at column 1.
        for (uint8_t ch : {uint8_t('A'), uint8_t(0xA2), uint8_t('\r'), uint8_t('\n'), uint8_t('b')}) {
            machine::Registers out;
            out.ax = 0x0200;
            out.dx = ch;
            machine::interrupt(0x21, out);
        }
        machine::TextScreen text = machine::text_screen(m);
        // Each cell is two bytes, the character and then its colour. A row of 80 cells therefore
        // takes 160 bytes, which is why 'b' is at index 160.
        EXPECT_EQ(text.cells[0], 'A');
        EXPECT_EQ(text.cells[2], 0xA2);  // the DOS code page's byte, as written
        EXPECT_EQ(text.cells[160], 'b');
        EXPECT_EQ(text.cells[1], 0x07);  // the teletype's grey on black
        EXPECT_EQ(text.cursor_row, 1);
        EXPECT_EQ(text.cursor_column, 1);

        machine::Registers mode;
        mode.ax = 0x0010;
        machine::interrupt(0x10, mode);
        EXPECT_EQ(machine::video_mode(m), 0x10);
        text = machine::text_screen(m);
        // In a graphics mode the host gets a text screen of zeros, not the characters written
        // earlier.
        EXPECT_TRUE(std::all_of(text.cells.begin(), text.cells.end(), [](uint8_t b) { return b == 0; }));
        mode.ax = 0x0013;
        machine::interrupt(0x10, mode);
        EXPECT_EQ(machine::video_mode(m), 0x13);
    });
}

// ---------------------------------------------------------------------------------------------
// Trace.

TEST(Trace, LinesForPortsInterruptsAndFrames) {
    // Declared before the rig and so destroyed after it: the file stays open as long as the
    // machine may write to it.
    TraceFile trace;
    machine::MachineOptions o;
    o.trace = trace.file;
    harness::Run rig(o);
    rig.start([] {
        machine::out16(0x3D4, 0x3E0C);
        machine::out8(0x3C8, 0x05);
        machine::out8(0x3C9, 0x2A);
        // Selects register 9, which the read from 3D5h then returns.
        machine::out8(0x3D4, 0x09);
        machine::in8(0x3D5);
        machine::in8(0x3DA);  // left out
        machine::Registers r;
        r.ax = 0x0003;
        machine::interrupt(0x33, r);
        // The first call left the pointer's position in r. Without a fresh set, those values would
        // show up in the second call's line, since the trace prints the registers as passed in:
        // 632 appears as DX=0278.
        r = machine::Registers{};
        r.ax = 0x0007;
        r.cx = 0;
        r.dx = 632;
        r.si = 0xABCD;
        machine::interrupt(0x33, r);
        machine::Machine& m = machine::current_machine();
        // Moves the clock to the frame boundary without a port access or interrupt that would add
        // a line before "frame 1".
        machine::advance_to(m, m.clock.next_frame);
    });
    const auto lines = trace.lines();
    const std::vector<std::string> expected = {
        "out 3D4 3E0C",
        "out 3C8 05",
        "out 3C9 2A",
        "out 3D4 09",
        "in 3D5 4F",  // mode 3's maximum scan line register
        "int 33 AX=0003 BX=0000 CX=0000 DX=0000 SI=0000 DI=0000",
        "int 33 AX=0007 BX=0000 CX=0000 DX=0278 SI=ABCD DI=0000",
        "frame 1",
    };
    ASSERT_GE(lines.size(), expected.size());
    // Only the beginning is compared, so lines traced while the program ends don't matter. The
    // check above keeps the range within the list.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(expected.size())), expected);
}

// ---------------------------------------------------------------------------------------------
// The host closes the machine while the program waits in the BIOS: the program is unwound, no
// exit procedure runs, and run() returns the host's code.

TEST(Close, DuringABiosKeyWait) {
    harness::Run rig;
    static bool exit_procedure_ran;
    exit_procedure_ran = false;
    // The host's callback still runs at each frame while the program is stuck in the key wait, so
    // the request can come from there.
    rig.on_frame = [](machine::Machine& m, uint64_t frame) {
        if (frame == 3) machine::request_close(m, 130);
    };
    const int code = rig.start([] {
        machine::set_exit_procedure([] { exit_procedure_ran = true; });
        machine::Registers r;
        // A graphics mode is set first so that the check for text mode at the end proves that it
        // was put back.
        r.ax = 0x0013;
        machine::interrupt(0x10, r);
        // Function 0 of int 16h waits for a key. None is pressed in this test, so only the close
        // can end the wait.
        r.ax = 0x0000;
        machine::interrupt(0x16, r);
        ADD_FAILURE() << "the key wait returned";
    });
    EXPECT_EQ(code, 130);
    EXPECT_FALSE(exit_procedure_ran);
    EXPECT_EQ(rig.machine().vga.mode, machine::VideoMode::text);
    // The wait was cut off and never answered, yet the machine must no longer report itself as
    // waiting.
    EXPECT_FALSE(machine::waiting_for_input(rig.machine()));
    EXPECT_TRUE(machine::program_ended(rig.machine()));
}

}  // namespace

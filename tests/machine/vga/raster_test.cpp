// Input status 1 (3DAh) against the beam, and the jumps of vga_next_status_change that let a
// polling loop reach the next change in a few reads.
#include "support/vga_fixture.h"

namespace vga_test {
namespace {

// Polls 3DAh as a program does, jumping the clock to each next change, until (status & bit) is
// `want`. Counts the reads.
uint64_t poll_until(machine::Vga& vga, uint64_t t, uint8_t bit, bool want, int* reads = nullptr) {
    for (;;) {
        if (reads) ++*reads;
        const bool set = (machine::vga_in(vga, 0x3DA, t) & bit) != 0;
        if (set == want) return t;
        const uint64_t next = machine::vga_next_status_change(vga, t);
        EXPECT_GT(next, t);
        t = next;
    }
}

uint64_t wait_vertical_retrace(machine::Vga& vga, uint64_t t, int* reads = nullptr) {
    t = poll_until(vga, t, 0x08, true, reads);
    return poll_until(vga, t, 0x08, false, reads);
}

uint64_t wait_scan_lines(machine::Vga& vga, uint64_t t, int n) {
    for (int i = 0; i < n; ++i) {
        t = poll_until(vga, t, 0x01, true);
        t = poll_until(vga, t, 0x01, false);
    }
    return t;
}

constexpr uint64_t line_start(uint64_t frame, uint64_t line) { return frame * dots_per_frame + line * dots_per_line; }

struct ModeTiming {
    uint8_t mode;
    int display_lines, retrace_start, retrace_end;
};
const ModeTiming timings[] = {{0x10, 350, 387, 389}, {0x13, 400, 412, 414}, {0x03, 400, 412, 414}};

TEST(VgaRaster, StatusBitsAcrossTheFrame) {
    for (const ModeTiming& m : timings) {
        SCOPED_TRACE(int(m.mode));
        auto vga = make_vga(m.mode);
        struct Probe {
            uint64_t t;
            uint8_t status;
        };
        const Probe probes[] = {
            {line_start(3, 0), 0x00},
            {line_start(3, 0) + 639, 0x00},
            {line_start(3, 0) + 640, 0x01},
            {line_start(3, 0) + 799, 0x01},
            {line_start(3, uint64_t(m.display_lines) - 1) + 100, 0x00},
            {line_start(3, uint64_t(m.display_lines)) + 100, 0x01},
            {line_start(3, uint64_t(m.retrace_start)) - 1, 0x01},
            {line_start(3, uint64_t(m.retrace_start)), 0x09},
            {line_start(3, uint64_t(m.retrace_end)) - 1, 0x09},
            {line_start(3, uint64_t(m.retrace_end)), 0x01},
            {line_start(4, 0) - 1, 0x01},
        };
        for (const Probe& p : probes) EXPECT_EQ(machine::vga_in(*vga, 0x3DA, p.t), p.status) << p.t;
    }
}

TEST(VgaRaster, NextChangeIsTheFirstMomentTheStatusDiffers) {
    // Walking the whole frame dot by dot finds the same changes as the jumps.
    for (const ModeTiming& m : timings) {
        SCOPED_TRACE(int(m.mode));
        auto vga = make_vga(m.mode);
        const uint64_t begin = 2 * dots_per_frame;
        for (uint64_t t = begin; t < begin + dots_per_frame;) {
            const uint8_t now = machine::vga_in(*vga, 0x3DA, t);
            const uint64_t next = machine::vga_next_status_change(*vga, t);
            ASSERT_GT(next, t);
            // Sample the stretch in between at its ends and a few points inside.
            for (uint64_t u : {t + 1, (t + next) / 2, next - 1}) {
                if (u < next) {
                    ASSERT_EQ(machine::vga_in(*vga, 0x3DA, u), now) << t << ".." << next << " at " << u;
                }
            }
            ASSERT_NE(machine::vga_in(*vga, 0x3DA, next), now) << next;
            t = next;
        }
    }
}

TEST(VgaRaster, RetraceWaitEndsAtLine389InMode10h) {
    auto vga = make_vga(0x10);
    int reads = 0;
    // Called during display, during the blank before retrace and during retrace itself.
    EXPECT_EQ(wait_vertical_retrace(*vga, line_start(5, 100) + 33, &reads), line_start(5, 389));
    EXPECT_LE(reads, 2 * (387 - 100) + 4) << "at most two reads a displayed line";
    EXPECT_EQ(wait_vertical_retrace(*vga, line_start(5, 360), nullptr), line_start(5, 389));
    EXPECT_EQ(wait_vertical_retrace(*vga, line_start(5, 388), nullptr), line_start(5, 389));
    // Right at its end the wait takes a whole frame.
    EXPECT_EQ(wait_vertical_retrace(*vga, line_start(5, 389), nullptr), line_start(6, 389));
}

TEST(VgaRaster, ScanLineWaitsAfterARetraceWaitCountDisplayedLines) {
    auto vga = make_vga(0x10);
    const uint64_t end_of_retrace = wait_vertical_retrace(*vga, line_start(7, 10));
    // The first wait ends where display begins on line 0 of the next frame, each further one a
    // line later.
    for (int n : {1, 2, 30, 350}) {
        EXPECT_EQ(wait_scan_lines(*vga, end_of_retrace, n), line_start(8, uint64_t(n) - 1)) << n;
    }
    // Past the last displayed line the next one is line 0 of the frame after.
    EXPECT_EQ(wait_scan_lines(*vga, end_of_retrace, 351), line_start(9, 0));
}

TEST(VgaRaster, ReadingStatusResetsTheAttributeFlipFlop) {
    auto vga = make_vga(0x10);
    machine::vga_out(*vga, 0x3C0, 0x01, 0);  // index 1; the flip-flop now expects data
    machine::vga_in(*vga, 0x3DA, 0);
    machine::vga_out(*vga, 0x3C0, 0x22, 0);  // an index again: palette source on, register 2
    machine::vga_out(*vga, 0x3C0, 0x3F, 0);
    EXPECT_EQ(machine::vga_in(*vga, 0x3C0, 0), 0x22);
    EXPECT_EQ(machine::vga_in(*vga, 0x3C1, 0), 0x3F);
    EXPECT_EQ(vga->attr[1], 0x01) << "register 1 untouched";
}

}  // namespace
}  // namespace vga_test

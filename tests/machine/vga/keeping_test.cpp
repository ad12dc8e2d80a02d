// Keeping the picture cheap: a frame that shows what the last one showed is not made again, a
// change makes the next frames anew, a change of colours alone makes no scan line, and lines are
// made only as far as a change needs them until the picture is asked for. Every picture must
// still be the VGA's true picture: checked against a VGA that makes every frame in full.
#include <algorithm>
#include <functional>
#include <random>

#include "support/vga_fixture.h"

namespace vga_test {
namespace {

bool same_picture(const machine::Picture& a, const machine::Picture& b) {
    return a.width == b.width && a.height == b.height && machine::picture_rgb(a) == machine::picture_rgb(b);
}

// A VGA that makes every frame in full: one change counted as each frame begins means that no
// frame is ever the same picture as the last one made; its picture is asked for at every frame.
const machine::Picture& begin_frame_in_full(machine::Vga& v, uint64_t frame) {
    machine::vga_begin_frame(v, frame * dots_per_frame);
    ++v.changes;
    return machine::vga_picture(v);
}

// The operations a program does, at random moments over hundreds of frames with quiet frames
// between: memory in every write mode, latch copies, palette, DAC, pel mask, start address,
// split, pitch, screen off, mode sets, text cells, cursor, and writes that change nothing.
// A third VGA is asked for its picture only now and then: that picture is its frame's too. A
// fourth is told at each frame's start whether its picture will be asked for at the frame's end
// (set_frames_pictured), and makes no scan lines for the others; the pictures it is asked for
// are true all the same.
TEST(VgaKeeping, KeptFramesAreTheFramesAVgaMakingEveryFrameShows) {
    auto vga = make_vga(0x10);
    auto full = make_vga(0x10);
    auto lazy = make_vga(0x10);
    auto told = make_vga(0x10);
    std::mt19937 random(20240601);
    std::mt19937 choice(7);  // which frames `told` is pictured in
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    auto both = [&](const std::function<void(machine::Vga&)>& op) {
        op(*vga);
        op(*full);
        op(*lazy);
        op(*told);
    };
    for (int k = 0; k < 4; ++k) {
        for (unsigned o = 0; o < 65536; ++o) {
            for (machine::Vga* v : {vga.get(), full.get(), lazy.get(), told.get()})
                machine::vga_set_plane_byte(*v, k, o, uint8_t(o * (k + 5) ^ (o >> 6)));
        }
    }
    int asked = 0, told_asked = 0;
    uint64_t lines_unpictured = 0;  // lines `told` made in the frames it was not pictured in
    const int frames = 500;
    int kept = 0;
    for (uint64_t f = 0; f < uint64_t(frames); ++f) {
        // Quiet frames, frames with a few operations, busy ones.
        const bool pictured = choice() % 4 == 0;
        const uint64_t told_before = told->lines_made;
        machine::vga_set_frames_pictured(*told, pictured);
        const uint32_t kind = below(10);
        const uint32_t count = kind < 5 ? 0 : kind < 8 ? 1 + below(3) : 10 + below(60);
        std::vector<uint64_t> times;
        for (uint32_t i = 0; i < count; ++i) times.push_back(f * dots_per_frame + below(uint32_t(dots_per_frame)));
        std::sort(times.begin(), times.end());
        for (uint64_t t : times) {
            const uint32_t what = below(100);
            const uint16_t displayed = uint16_t(below(28000));
            const uint8_t value = uint8_t(random());
            if (what < 30) {
                const uint8_t bit_mask = uint8_t(random() | 0x81);
                both([&](machine::Vga& v) {
                    gc(v, 0x05, uint8_t(value & 3), t);
                    gc(v, 0x08, bit_mask, t);
                    seq(v, 0x02, uint8_t(value >> 4 | 1), t);
                    machine::vga_write(v, displayed, value, t);
                });
            } else if (what < 40) {
                const uint16_t from = uint16_t(below(65536)), to = uint16_t(below(2) ? displayed : below(65536));
                both([&](machine::Vga& v) {
                    gc(v, 0x05, 0x01, t);
                    machine::vga_read(v, from, t);
                    machine::vga_write(v, to, 0, t);
                    machine::vga_write(v, uint16_t(from + 1), 0, t);  // a copy onto the same bytes changes nothing
                });
            } else if (what < 55) {
                const uint8_t entry = uint8_t(below(8) ? below(64) : below(256));
                const uint8_t r = uint8_t(below(64)), g = uint8_t(below(64));
                const bool unchanged = below(3) == 0;
                both([&](machine::Vga& v) {
                    if (unchanged)
                        dac(v, entry, v.dac[entry * 3], v.dac[entry * 3 + 1], v.dac[entry * 3 + 2], t);
                    else
                        dac(v, entry, r, g, value & 0x3F, t);
                });
            } else if (what < 62) {
                const uint8_t index = uint8_t(below(0x15));
                const uint8_t v8 = index == 0x10 ? uint8_t(value & 0x8D) : value;
                both([&](machine::Vga& v) { attribute(v, index, v8, t); });
            } else if (what < 72) {
                const uint16_t start = uint16_t(below(8) * 80 * uint32_t(below(40)));
                both([&](machine::Vga& v) { start_address(v, start, t); });
            } else if (what < 77) {
                const uint8_t split = uint8_t(below(2) ? 0xFF : below(256));
                both([&](machine::Vga& v) { crtc(v, 0x18, split, t); });
            } else if (what < 80) {
                const uint8_t pitch = below(2) ? 40 : 80;
                both([&](machine::Vga& v) { crtc(v, 0x13, pitch, t); });
            } else if (what < 83) {
                const uint8_t clocking = below(2) ? 0x01 : 0x21;
                both([&](machine::Vga& v) { seq(v, 0x01, clocking, t); });
            } else if (what < 85) {
                const uint8_t mask = below(2) ? 0xFF : 0x0F;
                both([&](machine::Vga& v) { machine::vga_out(v, 0x3C6, mask, t); });
            } else if (what < 87) {
                const uint8_t mode = std::array<uint8_t, 3>{0x10, 0x13, 0x03}[below(3)];
                both([&](machine::Vga& v) { machine::vga_set_mode(v, mode, t); });
            } else if (what < 93) {
                const uint16_t offset = uint16_t(below(4000));
                both([&](machine::Vga& v) {
                    machine::vga_text_write(v, offset, value, t);
                    machine::vga_teletype(v, uint8_t('a' + value % 26), t);
                });
            } else if (what < 96) {
                const uint8_t row = uint8_t(below(25)), column = uint8_t(below(80));
                both([&](machine::Vga& v) { machine::vga_set_cursor(v, row, column, t); });
            } else {
                // Registers the picture does not show: map mask, write mode, misc, cursor location.
                both([&](machine::Vga& v) {
                    seq(v, 0x02, value, t);
                    gc(v, 0x05, uint8_t(value & 3), t);
                    machine::vga_out(v, 0x3C2, value, t);
                    crtc(v, 0x0E, value, t);
                    machine::vga_in(v, 0x3DA, t);
                });
            }
        }
        const uint64_t lines_before = vga->lines_made;
        machine::vga_begin_frame(*vga, (f + 1) * dots_per_frame);
        const machine::Picture& reference = begin_frame_in_full(*full, f + 1);
        machine::vga_begin_frame(*lazy, (f + 1) * dots_per_frame);
        machine::vga_begin_frame(*told, (f + 1) * dots_per_frame);
        ASSERT_EQ(machine::vga_picture_serial(*told) != 0, machine::vga_picture_serial(*lazy) != 0);
        if (!pictured) lines_unpictured += told->lines_made - told_before;
        if (pictured) {
            ++told_asked;
            ASSERT_TRUE(same_picture(machine::vga_picture(*told), reference)) << "frame " << f << " pictured";
        }
        ASSERT_TRUE(same_picture(machine::vga_picture(*vga), reference))
            << "frame " << f << " in mode " << int(vga->mode);
        kept += vga->lines_made == lines_before;
        if (below(4) == 0) {
            ++asked;
            ASSERT_TRUE(same_picture(machine::vga_picture(*lazy), reference)) << "frame " << f << " asked for";
        }
    }
    // The quiet frames after the first one after a change cost nothing.
    EXPECT_GT(kept, frames / 4);
    EXPECT_LT(vga->lines_made, full->lines_made);
    EXPECT_GT(asked, frames / 8);
    EXPECT_LT(lazy->lines_made, vga->lines_made) << "lines made only as far as changes and pictures asked for need";
    EXPECT_GT(told_asked, frames / 8);
    EXPECT_EQ(lines_unpictured, 0u);
}

struct Touch {
    const char* what;
    std::function<void(machine::Vga&, uint64_t)> act;
    bool shown;                 // changes what the picture shows
    bool colours_only = false;  // ... in its colours alone
};

// Mode 10h with a picture in the first rows and the DAC entries 0..15 distinct.
std::unique_ptr<machine::Vga> settled_screen() {
    auto vga = make_vga(0x10);
    for (uint16_t o = 0; o < 8000; ++o) {
        for (int k = 0; k < 4; ++k) machine::vga_set_plane_byte(*vga, k, o, uint8_t(o * (k + 3)));
    }
    run_to_frame(*vga, 3);
    return vga;
}

TEST(VgaKeeping, OnlyChangesOfWhatIsShownMakeFramesAgain) {
    const Touch touches[] = {
        {"a DAC entry written with the value it has", [](machine::Vga& v, uint64_t t) { dac(v, 3, 0, 0x2A, 0x2A, t); },
         false, false},
        {"the map mask", [](machine::Vga& v, uint64_t t) { seq(v, 0x02, 0x05, t); }, false, false},
        {"write mode, bit mask, set/reset",
         [](machine::Vga& v, uint64_t t) {
             gc(v, 0x05, 0x02, t);
             gc(v, 0x08, 0x0F, t);
             gc(v, 0x00, 0x07, t);
         },
         false, false},
        {"the start address it has", [](machine::Vga& v, uint64_t t) { start_address(v, 0, t); }, false, false},
        {"the start address away and back before the retrace",
         [](machine::Vga& v, uint64_t t) {
             start_address(v, 800, t);
             start_address(v, 0, t + 100);
         },
         false, false},
        {"cursor location and misc output",
         [](machine::Vga& v, uint64_t t) {
             crtc(v, 0x0F, 0x44, t);
             machine::vga_out(v, 0x3C2, 0xE3, t);
         },
         false, false},
        {"a video byte written with the value it holds",
         [](machine::Vga& v, uint64_t t) {
             gc(v, 0x05, 0x00, t);
             seq(v, 0x02, 0x01, t);
             machine::vga_write(v, 10, machine::vga_plane_byte(v, 0, 10), t);
         },
         false, false},
        {"a latch copy onto the same bytes",
         [](machine::Vga& v, uint64_t t) {
             gc(v, 0x05, 0x01, t);
             machine::vga_read(v, 200, t);
             machine::vga_write(v, 200, 0, t);
         },
         false, false},
        {"reads of status, DAC and registers",
         [](machine::Vga& v, uint64_t t) {
             machine::vga_in(v, 0x3DA, t);
             machine::vga_out(v, 0x3C7, 5, t);
             machine::vga_in(v, 0x3C9, t);
             machine::vga_read(v, 100, t);
         },
         false, false},
        {"a DAC entry", [](machine::Vga& v, uint64_t t) { dac(v, 3, 0x3F, 0, 0, t); }, true, true},
        {"a palette register", [](machine::Vga& v, uint64_t t) { attribute(v, 0x02, 0x3F, t); }, true, true},
        {"the pel mask", [](machine::Vga& v, uint64_t t) { machine::vga_out(v, 0x3C6, 0x07, t); }, true, true},
        {"the start address", [](machine::Vga& v, uint64_t t) { start_address(v, 80, t); }, true, false},
        {"the split", [](machine::Vga& v, uint64_t t) { crtc(v, 0x18, 100, t); }, true, false},
        {"the screen off", [](machine::Vga& v, uint64_t t) { seq(v, 0x01, 0x21, t); }, true, false},
        {"a video byte",
         [](machine::Vga& v, uint64_t t) {
             gc(v, 0x05, 0x00, t);
             seq(v, 0x02, 0x01, t);
             machine::vga_write(v, 10, uint8_t(~machine::vga_plane_byte(v, 0, 10)), t);
         },
         true, false},
        {"a mode set", [](machine::Vga& v, uint64_t t) { machine::vga_set_mode(v, 0x10, t); }, true, false},
    };
    for (const Touch& c : touches) {
        SCOPED_TRACE(c.what);
        auto vga = settled_screen();
        auto full = settled_screen();
        machine::vga_picture(*vga);
        const uint64_t lines = vga->lines_made, serial = machine::vga_picture_serial(*vga);
        const uint8_t* kept = vga->shown.pixels.data();
        // Frame 3: the touch while line 100 is shown; then two quiet frames.
        c.act(*vga, after_line(3, 100));
        c.act(*full, after_line(3, 100));
        for (uint64_t f = 4; f <= 7; ++f) {
            machine::vga_begin_frame(*vga, f * dots_per_frame);
            const machine::Picture& reference = begin_frame_in_full(*full, f);
            EXPECT_TRUE(same_picture(machine::vga_picture(*vga), reference)) << "frame " << f - 1;
        }
        if (c.shown) {
            EXPECT_NE(machine::vga_picture_serial(*vga), serial);
            // At most frames 3 and 4 are made (the start address shows from frame 4 only), 5 and
            // 6 not; colours alone make no scan line.
            EXPECT_LE(vga->lines_made, lines + 2 * 350);
            if (c.colours_only) {
                EXPECT_EQ(vga->lines_made, lines) << "no scan line made for colours";
            }
        } else {
            EXPECT_EQ(vga->lines_made, lines) << "no scan line made";
            EXPECT_EQ(machine::vga_picture_serial(*vga), serial);
            EXPECT_EQ(vga->shown.pixels.data(), kept) << "nor the picture copied";
        }
    }
}

// The text screen is made again when a blink phase it shows turns: the cursor's every 8 frames,
// the characters' every 16.
TEST(VgaKeeping, TextScreenIsMadeAgainWhenABlinkPhaseTurns) {
    struct Case {
        const char* what;
        bool cursor, blink;
        std::vector<uint64_t> made;  // frames made among 2..40
    };
    const Case cases[] = {
        {"cursor and blinking", true, true, {8, 16, 24, 32, 40}},
        {"blinking only", false, true, {16, 32}},
        {"neither", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto vga = make_vga(0x03);
        auto full = make_vga(0x03);
        for (machine::Vga* v : {vga.get(), full.get()}) {
            machine::vga_text_write(*v, 0, 'X', 0);
            machine::vga_text_write(*v, 1, 0x8F, 0);  // blinking white
            if (!c.cursor) crtc(*v, 0x0A, 0x20);
            if (!c.blink) attribute(*v, 0x10, 0x04);
        }
        run_to_frame(*vga, 2);
        run_to_frame(*full, 2);
        std::vector<uint64_t> made;
        machine::vga_picture(*vga);
        for (uint64_t f = 2; f <= 40; ++f) {
            const uint64_t lines = vga->lines_made;
            machine::vga_begin_frame(*vga, (f + 1) * dots_per_frame);
            const machine::Picture& reference = begin_frame_in_full(*full, f + 1);
            EXPECT_TRUE(same_picture(machine::vga_picture(*vga), reference)) << "frame " << f;
            if (vga->lines_made != lines) made.push_back(f);
        }
        EXPECT_EQ(made, c.made);
    }
}

// Frames nobody asks for cost no scan line unless something they show changes, and then only
// the lines the beam has passed; a colour changed below a line shows from the next line, in a
// picture asked for after the frame too.
TEST(VgaKeeping, PicturesAreMadeWhenAskedFor) {
    auto vga = settled_screen();
    auto full = settled_screen();
    machine::vga_picture(*vga);
    const uint64_t lines = vga->lines_made;
    const uint64_t serial = machine::vga_picture_serial(*vga);
    // Frames 3..5: the DAC and the start address change mid-frame; frame 6 is quiet.
    for (uint64_t f = 3; f <= 6; ++f) {
        if (f < 6) {
            for (machine::Vga* v : {vga.get(), full.get()}) {
                dac(*v, uint8_t(f), uint8_t(f * 9), 0x11, 0x22, after_line(f, 120));
                start_address(*v, uint16_t(80 * f), after_line(f, 200));
            }
        }
        machine::vga_begin_frame(*vga, (f + 1) * dots_per_frame);
        begin_frame_in_full(*full, f + 1);
    }
    EXPECT_EQ(vga->lines_made, lines) << "four frames passed unmade";
    EXPECT_EQ(vga->frame_start_address, 400) << "the beam still takes up the start address";
    EXPECT_NE(machine::vga_picture_serial(*vga), serial);

    // Frame 6 changed nothing: made now, it is its true picture.
    const uint64_t asked = machine::vga_picture_serial(*vga);
    EXPECT_TRUE(same_picture(machine::vga_picture(*vga), full->shown));
    EXPECT_EQ(vga->lines_made, lines + 350);
    EXPECT_EQ(machine::vga_picture_serial(*vga), asked);
    machine::vga_picture(*vga);
    EXPECT_EQ(vga->lines_made, lines + 350) << "asked again: made once";
    // A quiet frame after it needs nothing made either.
    machine::vga_begin_frame(*vga, 8 * dots_per_frame);
    EXPECT_TRUE(same_picture(machine::vga_picture(*vga), begin_frame_in_full(*full, 8)));
    EXPECT_EQ(vga->lines_made, lines + 350);

    // Frame 8: colour 0 (lines 95 on show bytes 8000 on, all 0) changes below line 100; the VGA
    // shows it from line 101 on, and so does the picture asked for after the frame.
    for (machine::Vga* v : {vga.get(), full.get()}) dac(*v, 0, 0x3F, 0x3F, 0, after_line(8, 100));
    machine::vga_begin_frame(*vga, 9 * dots_per_frame);
    const machine::Picture& reference = begin_frame_in_full(*full, 9);
    const Rgb yellow = dac_rgb(0x3F, 0x3F, 0);
    EXPECT_EQ(pixel(reference, 0, 349), yellow);
    EXPECT_EQ(pixel(reference, 0, 100), dac_rgb(0, 0, 0));
    EXPECT_TRUE(same_picture(machine::vga_picture(*vga), reference));
    EXPECT_EQ(vga->lines_made, lines + 350) << "colours alone make no line";

    // Frame 9, below line 200: a video byte that line 240 shows makes no line (the beam has not
    // reached it); one that line 50 shows makes the lines the beam has passed; the rest are made
    // when the picture is asked for.
    for (machine::Vga* v : {vga.get(), full.get()}) {
        gc(*v, 0x05, 0x00, after_line(9, 200));
        seq(*v, 0x02, 0x0F, after_line(9, 200));
        machine::vga_write(*v, 240 * 80, 0xFF, after_line(9, 200));
    }
    EXPECT_EQ(vga->lines_made, lines + 350);
    for (machine::Vga* v : {vga.get(), full.get()}) machine::vga_write(*v, 50 * 80 + 7, 0xFF, after_line(9, 200));
    EXPECT_EQ(vga->lines_made, lines + 350 + 201);
    machine::vga_begin_frame(*vga, 10 * dots_per_frame);
    EXPECT_EQ(vga->lines_made, lines + 350 + 201) << "the frame's end makes no line";
    EXPECT_TRUE(same_picture(machine::vga_picture(*vga), begin_frame_in_full(*full, 10)));
    EXPECT_EQ(vga->lines_made, lines + 2 * 350);
}

// The reader's screen: rows of 160 bytes of which a line shows 80, split after line 249. Below
// line 300, a byte in the half of a passed row that is out of view, or one a line below the beam
// shows, makes no line; one a passed line shows, above or below the split, makes the lines due.
TEST(VgaKeeping, OnlyBytesShownByPassedLinesMakeTheLinesDue) {
    struct Case {
        const char* what;
        uint16_t address;
        bool makes_lines;
    };
    const uint16_t start = 16000;
    const Case cases[] = {
        {"line 100, shown", uint16_t(start + 100 * 160 + 40), true},
        {"line 100, out of view", uint16_t(start + 100 * 160 + 120), false},
        {"the start, line 0", start, true},
        {"line 270, after the split", uint16_t((270 - 250) * 160 + 79), true},
        {"line 270, out of view", uint16_t((270 - 250) * 160 + 80), false},
        {"line 320, below the beam", uint16_t((320 - 250) * 160 + 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto vga = make_vga(0x10);
        auto full = make_vga(0x10);
        for (machine::Vga* v : {vga.get(), full.get()}) {
            crtc(*v, 0x13, 80);
            crtc(*v, 0x18, 249);
            crtc(*v, 0x07, uint8_t(v->crtc[0x07] & ~0x10));
            crtc(*v, 0x09, uint8_t(v->crtc[0x09] & ~0x40));
            start_address(*v, start);
            run_to_frame(*v, 3);
        }
        ASSERT_EQ(vga->crtc[0x18], 249);
        const uint64_t lines = vga->lines_made;
        for (machine::Vga* v : {vga.get(), full.get()}) {
            gc(*v, 0x05, 0x00, after_line(3, 300));
            machine::vga_write(*v, c.address, 0xFF, after_line(3, 300));
        }
        EXPECT_EQ(vga->lines_made, c.makes_lines ? lines + 301 : lines);
        machine::vga_begin_frame(*vga, 4 * dots_per_frame);
        EXPECT_TRUE(same_picture(machine::vga_picture(*vga), begin_frame_in_full(*full, 4)));
    }
}

}  // namespace
}  // namespace vga_test

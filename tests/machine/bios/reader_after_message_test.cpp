// A missing entry reported while the reading screen is on: the archive's message is drawn by
// the BIOS into video memory at its own 80-byte rows, and the reader's drawing that follows is
// what it would be had those bytes got there without the BIOS touching the adapter.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "machine/bios/bios_fonts.h"
#include "machine/core/machine_core.h"
#include "program/archive/archive.h"
#include "program/display/display.h"
#include "support/display_harness.h"
#include "support/magazine.h"

namespace {

using namespace display_test;

using Planes = decltype(machine::Vga::planes);

enum class Way { bios_message, bytes_behind_the_adapter };

// What the reader does after the message, one step at a time.
struct Step {
    const char* what;
    void (*run)();
};
const Step steps[] = {
    {"bar's background restored (latch copies)", [] { vorx::restore_highlight_background(1, 2); }},
    {"bar drawn on line 5 (glyphs in write mode 3)",
     [] {
         vorx::save_highlight_background(1, 5);
         vorx::draw_selection_bar(1, 5, 5 * 40);
     }},
    {"turn to pages 1 and 2 (page drawn, section picture, slide, marker plot)", [] { vorx::turn_page(1); }},
    {"turn to pages 2 and 3", [] { vorx::turn_page(1); }},
    {"turn to pages 3 and 4, with the jump", [] { vorx::turn_page(1); }},
    {"turn back to pages 2 and 3", [] { vorx::turn_page(-1); }},
    {"bar on the right-hand page",
     [] {
         vorx::save_highlight_background(41, 5);
         vorx::draw_selection_bar(41, 5, 3 * 680 + 5 * 40);
     }},
};
constexpr size_t step_count = sizeof steps / sizeof steps[0];

struct Outcome {
    Planes before_message{}, after_message{};
    std::array<Planes, step_count> after_step{};
    machine::Picture after_message_picture, final_picture;
};

Planes g_message_memory;  // video memory right after the message, from the run that printed it

// The reading screen of the contents with the selection bar on line 2; a missing entry at the
// moment an article would be read; then the reader's next steps: latch copies, glyphs in write
// mode 3, section pictures in write mode 0 plane by plane, marker plots in write mode 2.
// Outcomes are large (a copy of video memory after every step): they live on the heap.
std::unique_ptr<Outcome> run_reader(Way way, const std::string& directory) {
    auto outcome = std::make_unique<Outcome>();
    Outcome& out = *outcome;
    RunResult r = run_program(
        [&] {
            machine::Machine& m = machine::current_machine();
            set_up_screen();
            set_up_view(0, 6, 0, true);
            vorx::mark_page_count(1);
            vorx::save_highlight_background(1, 2);
            vorx::draw_selection_bar(1, 2, 80);
            out.before_message = m.vga.planes;
            if (way == Way::bios_message) {
                vorx::ArchiveHandle handle{};
                vorx::open_entry(handle, vorx::pascal("brak.txt"), vorx::pascal("vorx"));
                g_message_memory = m.vga.planes;
            } else {
                m.vga.planes = g_message_memory;
            }
            out.after_message = m.vga.planes;
            settle();
            out.after_message_picture = shown();
            for (size_t i = 0; i < step_count; ++i) {
                steps[i].run();
                out.after_step[i] = m.vga.planes;
            }
            settle();
            out.final_picture = shown();
        },
        {.directory = directory});
    EXPECT_EQ(r.exit_code, 0);
    if (way == Way::bios_message) {
        EXPECT_EQ(r.console, "Plik nie istnieje na dysku\r\n\x07\r\n\x07\r\n\x07\r\n\x07\r\n");
    }
    return outcome;
}

TEST(ReaderAfterMessage, DrawsAsIfOnlyTheMessagesBytesHadChanged) {
    test_support::Magazine mag({}, standard_entries());
    const auto printed_run = run_reader(Way::bios_message, mag.path().string());
    const auto placed_run = run_reader(Way::bytes_behind_the_adapter, mag.path().string());
    const Outcome& printed = *printed_run;
    const Outcome& placed = *placed_run;

    // The message changed video memory: BIOS rows 0..4 are bytes 0..5599 (the bottom panel
    // and, in the odd scan lines of each glyph, the page background's store beside it).
    ASSERT_TRUE(printed.before_message != printed.after_message);
    int changed_beyond = 0;
    for (size_t o = 5600; o < 65536; ++o) changed_beyond += printed.before_message[o] != printed.after_message[o];
    EXPECT_EQ(changed_beyond, 0);

    // From the same video memory, the same drawing, step by step, byte for byte, and on the
    // screen.
    for (size_t i = 0; i < step_count; ++i) EXPECT_TRUE(printed.after_step[i] == placed.after_step[i]) << steps[i].what;
    EXPECT_EQ(machine::picture_rgb(printed.final_picture), machine::picture_rgb(placed.final_picture));
}

// On the reader's screen of 160-byte rows the message shows squeezed into the top of the
// panel: glyph rows 0, 2, ..., 12 of its 26 characters on panel rows 0..6 in colour 7; the odd
// glyph rows lie in the unseen right half of those rows.
TEST(ReaderAfterMessage, MessageShowsInThePanelAtTheBiossRows) {
    test_support::Magazine mag({}, standard_entries());
    const auto printed = run_reader(Way::bios_message, mag.path().string());
    const IndexedPicture shot = indexed(printed->after_message_picture);
    const std::string message = "Plik nie istnieje na dysku";
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
        const bool marker_row = (y >= 15 && y <= 22) || (y >= 26 && y <= 33);
        for (int x = 0; x < 640; ++x) {
            if (marker_row && x >= 48 && x < 48 + 4 * 44) continue;
            int want = panel_colour(x, y);
            if (y < 7 && x < int(message.size()) * 8) {
                const uint8_t bits = machine::bios_font_8x14[uint8_t(message[size_t(x / 8)])][2 * y];
                want = (bits >> (7 - x % 8) & 1) ? 7 : 0;
            }
            wrong += shot.at(x, 250 + y) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The logo above is untouched.
    EXPECT_EQ(logo_mismatches(shot), 0);
}

}  // namespace

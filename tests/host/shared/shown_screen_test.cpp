// Which screen the host takes the machine to show, on the sample magazine's screens.
#include <gtest/gtest.h>

#include "host/shared/shown_screen.h"
#include "program/shell/shell.h"
#include "support/harness.h"
#include "support/sample_copy.h"

namespace {

// Gives the screen as text, so that a failed comparison prints words instead of a number. A value
// without a case of its own comes out as "other", and two such values would compare as equal.
const char* name_of(host::ShownScreen s) {
    switch (s) {
    case host::ShownScreen::setup_dialog:
        return "setup dialog";
    case host::ShownScreen::contents:
        return "contents";
    case host::ShownScreen::article:
        return "article";
    default:
        return "other";
    }
}

TEST(ShownScreen, EachOfTheSamplesScreensIsToldApart) {
    using host::ShownScreen;
    struct Case {
        const char* name;
        // Ends in a line feed, because the loop appends its own "shot s" step straight after it.
        const char* script;
        ShownScreen screen;
    } cases[] = {
        {"the setup question", "idle\n", ShownScreen::setup_dialog},
        {"the setup's first menu", "idle\npress t\nidle\n", ShownScreen::setup_dialog},
        {"the titles", "idle\npress n\nwait 100\n", ShownScreen::other},
        {"the contents", "idle\npress n\nidle\n", ShownScreen::contents},
        {"the bar on the right page", "idle\npress n\nidle\npress right\nidle\n", ShownScreen::contents},
        {"the contents after a turn", "idle\npress n\nidle\npress right\nidle\npress right\nidle\n",
         ShownScreen::contents},
        {"the pointer over the bar", "idle\npress n\nidle\nmouse 60 112\nidle\n", ShownScreen::contents},
        {"an article", "idle\npress n\nidle\npress enter\nidle\n", ShownScreen::article},
        {"an article's next pages", "idle\npress n\nidle\npress enter\nidle\npress right\nidle\n",
         ShownScreen::article},
        {"an article with the pointer on it", "idle\npress n\nidle\npress enter\nidle\nmouse 60 112\nidle\n",
         ShownScreen::article},
    };
    for (const Case& c : cases) {
        // A new copy and a new run for each case, so that no case starts from what an earlier one
        // left in the folder or in the shots.
        test_support::SampleCopy sample;
        harness::Run run;
        run.options.directory = sample.path().string();
        run.options.sound = false;
        run.options.player = false;
        run.steps = harness::steps(std::string(c.script) + "shot s\n");
        uint8_t mode = 0;  // at the shot's boundary (on_frame comes before the shot)
        bool in_dialog = true;
        run.on_frame = [&](machine::Machine& m, uint64_t) {
            // Once the shot is taken, mode and in_dialog stay frozen; later frames would describe
            // a screen other than the one in the picture.
            if (!run.shots.empty()) return;
            mode = machine::video_mode(m);
            // Cleared for good by the first frame outside mode 0x03: a later return to that mode
            // does not count as the dialog again.
            if (mode != 0x03) in_dialog = false;
        };
        run.start(&vorx::program_main);
        // Checked before the lookup below, where a missing "s" would be added as an empty picture
        // and judged as if it had been shot.
        ASSERT_EQ(run.shots.count("s"), 1u) << c.name;
        const ShownScreen seen = host::shown_screen(mode, in_dialog, run.shots["s"]);
        EXPECT_STREQ(name_of(seen), name_of(c.screen)) << c.name;
    }
}

// A reading screen whose palette is all black (between a fade out and a fade in) is none of them,
// whatever its pixels; a line half filled with the bar's colour is no bar.
TEST(ShownScreen, ABlackScreenOrAHalfBarIsNoContents) {
    machine::Picture p;
    p.width = 640;
    p.height = 350;
    p.pixels.assign(640 * 350, 0);
    p.palettes.resize(1);
    // 36 + 48 = 84, so the bar covers rows 84 to 95.
    const int top = 36 + 12 * 4;
    // Fills columns 328 to 479, 152 of the bar's 160; the loop further down adds the missing 480
    // to 487.
    for (int y = top; y < top + 12; ++y)
        for (int x = 328; x < 328 + 152; ++x) p.pixels[size_t(y) * 640 + size_t(x)] = 5;
    EXPECT_FALSE(host::shows_selection_bar(p));
    for (int y = top; y < top + 12; ++y)
        for (int x = 328 + 152; x < 328 + 160; ++x) p.pixels[size_t(y) * 640 + size_t(x)] = 5;
    EXPECT_TRUE(host::shows_selection_bar(p));
    EXPECT_EQ(host::shown_screen(0x10, false, p), host::ShownScreen::other);  // all black
    // Byte 15 is the red of colour 5. This one component above zero is enough for the palette to
    // stop being black, with the pixels unchanged.
    p.palettes[0].rgb[5 * 3] = 170;
    EXPECT_EQ(host::shown_screen(0x10, false, p), host::ShownScreen::contents);
    // The same picture under another video mode is no contents: the bar alone does not decide.
    EXPECT_EQ(host::shown_screen(0x13, false, p), host::ShownScreen::other);
}

}  // namespace

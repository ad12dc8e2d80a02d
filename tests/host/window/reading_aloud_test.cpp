// Reading aloud, step by step: what is said at each screen at rest, when the page is turned.
#include <gtest/gtest.h>

#include "host/window/reading_aloud.h"

namespace {

using host::ReadStep;
using host::ShownScreen;

TEST(ReadingAloud, AnArticleIsReadOnToItsEnd) {
    struct Moment {
        ShownScreen screen;
        const char* text;
        bool finished;
        ReadStep step;
    } moments[] = {
        {ShownScreen::setup_dialog, "Chcesz?\n", false, ReadStep::say},
        {ShownScreen::setup_dialog, "Chcesz?\n", true, ReadStep::none},  // no turning on the dialog
        {ShownScreen::contents, "titles\n", false, ReadStep::say},
        {ShownScreen::contents, "titles\n", false, ReadStep::none},  // still saying them
        {ShownScreen::contents, "titles\n", true, ReadStep::none},   // nor on the contents
        {ShownScreen::article, "pages 1 2\n", false, ReadStep::say},
        {ShownScreen::article, "pages 1 2\n", true, ReadStep::turn_page},
        {ShownScreen::article, "pages 3 4\n", false, ReadStep::say},
        {ShownScreen::article, "pages 3 4\n", true, ReadStep::turn_page},
        {ShownScreen::article, "pages 3 4\n", true, ReadStep::none},  // the turn changed nothing: the end
        {ShownScreen::article, "pages 3 4\n", true, ReadStep::none},
        {ShownScreen::contents, "titles\n", true, ReadStep::say},  // back: read again
        {ShownScreen::other, "", true, ReadStep::none},            // nothing to say
    };
    host::ReadingAloud reading;
    int i = 0;
    for (const Moment& m : moments) {
        EXPECT_EQ(host::read_aloud(reading, m.screen, m.text, m.finished), m.step) << "moment " << i;
        ++i;
    }
}

TEST(ReadingAloud, AStopEndsTheReadingOnButANewScreenIsRead) {
    host::ReadingAloud reading;
    EXPECT_EQ(host::read_aloud(reading, ShownScreen::article, "pages 1 2\n", false), ReadStep::say);
    host::stop_reading(reading);
    EXPECT_FALSE(reading.speaking);
    // A stopped utterance never finishes; had it, the page stays.
    EXPECT_EQ(host::read_aloud(reading, ShownScreen::article, "pages 1 2\n", true), ReadStep::none);
    EXPECT_EQ(host::read_aloud(reading, ShownScreen::article, "pages 3 4\n", false), ReadStep::say);
    EXPECT_EQ(host::read_aloud(reading, ShownScreen::article, "pages 3 4\n", true), ReadStep::turn_page);
}

}  // namespace

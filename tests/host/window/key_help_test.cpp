// The window's help on keys: what it lists for each screen, in which language, and where its
// panel stands over the picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/window/help_panel.h"
#include "host/window/key_help.h"

namespace {

using host::HelpLanguage;
using host::ShownScreen;

std::vector<std::string> keys_of(const std::vector<host::HelpLine>& lines) {
    std::vector<std::string> keys;
    for (const host::HelpLine& l : lines)
        if (!l.key.empty()) keys.push_back(l.key);
    return keys;
}

bool says(const std::vector<host::HelpLine>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const host::HelpLine& l) { return l.does == text; });
}

TEST(KeyHelp, EachScreenListsItsOwnKeysThenTheWindows) {
    const std::vector<std::string> window = {"F1", "F11, Alt+Enter", "F12", "Ctrl+C", "Ctrl+L"};
    struct Case {
        ShownScreen screen;
        std::vector<std::string> keys;
    } cases[] = {
        {ShownScreen::setup_dialog, {"t", "n"}},
        {ShownScreen::contents, {"Up, Down", "Left, Right", "Enter", "Left button", "Esc"}},
        {ShownScreen::article, {"Left, Right", "Left button", "Esc", "Right button"}},
        {ShownScreen::other, {}},
    };
    for (const Case& c : cases) {
        for (HelpLanguage language : {HelpLanguage::english, HelpLanguage::polish}) {
            std::vector<std::string> keys = c.keys;
            keys.insert(keys.end(), window.begin(), window.end());
            const auto lines = host::key_help(c.screen, language);
            EXPECT_EQ(keys_of(lines), keys) << int(c.screen);  // the keys keep their names
            EXPECT_TRUE(lines.front().title);
        }
    }
}

TEST(KeyHelp, PolishAndEnglishSayTheSameKeysInTheirWords) {
    const auto en = host::key_help(ShownScreen::article, HelpLanguage::english);
    const auto pl = host::key_help(ShownScreen::article, HelpLanguage::polish);
    ASSERT_EQ(en.size(), pl.size());
    EXPECT_EQ(en.front().does, "Keys of the article");
    EXPECT_EQ(pl.front().does, "Klawisze artykułu");
    EXPECT_TRUE(says(en, "turn the pages"));
    EXPECT_TRUE(says(pl, "przewracanie stron"));
    // The setup dialog's Polish question keeps its English line in both.
    for (HelpLanguage language : {HelpLanguage::english, HelpLanguage::polish}) {
        const auto dialog = host::key_help(ShownScreen::setup_dialog, language);
        EXPECT_TRUE(says(dialog, "Chcesz namieszac w setupie czy nie (t/n)?"));
        EXPECT_TRUE(says(dialog, "(Do you want to change the setup or not (y/n)?)"));
    }
}

TEST(KeyHelp, TheLocaleChoosesTheLanguage) {
    struct Case {
        const char* locale;
        HelpLanguage language;
    } cases[] = {
        {"pl", HelpLanguage::polish},           {"pl_PL.UTF-8", HelpLanguage::polish},
        {"pl-PL", HelpLanguage::polish},        {"pl:en", HelpLanguage::polish},
        {"en_GB.UTF-8", HelpLanguage::english}, {"C", HelpLanguage::english},
        {"plx", HelpLanguage::english},         {"", HelpLanguage::english},
    };
    for (const Case& c : cases) EXPECT_EQ(host::help_language_of(c.locale), c.language) << c.locale;
}

TEST(KeyHelp, PolishLettersAreTheFontsOwn) {
    // Code page 852: ą A5, ł 88, ż BE; a letter it lacks shows as '?'.
    EXPECT_EQ(host::help_font_bytes("ąłż€"), (std::vector<uint8_t>{0xA5, 0x88, 0xBE, '?'}));
}

// The panel: at a whole scale of the 8x16 font, inside nine tenths of the area and centred on it,
// the largest scale that fits.
TEST(HelpPanel, StandsCentredInsideThePicturesArea) {
    const auto lines = host::key_help(ShownScreen::contents, HelpLanguage::english);
    const host::PixelFormat32 format;
    for (host::Rect area : {host::Rect{0, 0, 1280, 960}, host::Rect{100, 0, 640, 480}, host::Rect{0, 37, 3840, 2880}}) {
        const host::HelpPanel panel = host::draw_help_panel(lines, area, format);
        const host::Rect& r = panel.rect;
        EXPECT_EQ(panel.pixels.size(), size_t(r.w) * size_t(r.h));
        EXPECT_LE(r.w * 10, area.w * 9);
        EXPECT_LE(r.h * 10, area.h * 9);
        EXPECT_LE(std::abs((r.x - area.x) - (area.x + area.w - r.x - r.w)), 1);
        EXPECT_LE(std::abs((r.y - area.y) - (area.y + area.h - r.y - r.h)), 1);
    }
    // The scale grows with the area: 1, 2 and 6 times the font's cells.
    const int one = host::draw_help_panel(lines, {0, 0, 640, 480}, format).rect.w;
    EXPECT_EQ(host::draw_help_panel(lines, {0, 0, 1280, 960}, format).rect.w, 2 * one);
    EXPECT_EQ(host::draw_help_panel(lines, {0, 0, 3840, 2880}, format).rect.w, 6 * one);
    EXPECT_EQ(one % 8, 0);
}

}  // namespace

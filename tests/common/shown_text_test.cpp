// Text shown safely on a terminal: control characters, C1 controls in UTF-8 and broken UTF-8 as
// \xNN; printable ASCII and well-formed UTF-8 letters as they are.
#include "common/shown_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ControlsAndBrokenBytesAreEscaped) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"vorx.cfg", "vorx.cfg"},
        {"a\\b c", "a\\b c"},
        {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"tab\tand\nnewline\r", "tab\\x09and\\x0Anewline\\x0D"},
        {"del\x7f", "del\\x7F"},
        {"\xc5\x82\xc3\xb3"
         "d\xc5\xba",
         "\xc5\x82\xc3\xb3"
         "d\xc5\xba"},                                                       // łódź
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},  // a euro sign, a face
        {"csi\xc2\x9b"
         "2J",
         "csi\\xC2\\x9B2J"},                           // U+009B, a CSI
        {"\xc2\xa0", "\xc2\xa0"},                      // U+00A0 stands
        {"cp852 \xa2\x88", "cp852 \\xA2\\x88"},        // not UTF-8
        {"cut \xc5", "cut \\xC5"},                     // a sequence cut short
        {"\xc0\xaf", "\\xC0\\xAF"},                    // an overlong slash
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(vorx::shown_text(c.text), c.shown) << c.shown;
}

TEST(ShownText, LinesKeepTheirBreaks) {
    EXPECT_EQ(vorx::shown_lines("one\x1b\ntwo\n"), "one\\x1B\ntwo\n");
    EXPECT_EQ(vorx::shown_lines(""), "");
}

TEST(ShownText, AQuotedNameIsShownInSingleQuotes) {
    EXPECT_EQ(vorx::quoted_text("key\x1b[2J"), "'key\\x1B[2J'");
    EXPECT_EQ(vorx::quoted_text("\xc5\x82\xa2"), "'\xc5\x82\\xA2'");  // ł kept, a cp852 byte escaped
    EXPECT_EQ(vorx::quoted_text(""), "''");
}

}  // namespace

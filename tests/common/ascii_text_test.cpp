// Blanks cut from the ends of a text, and ASCII letters put in one case: only the bytes named,
// at the ends only; a code page's letters and UTF-8 bytes untouched.
#include "common/ascii_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiText, TrimCutsTheBlanksAtEitherEnd) {
    struct Case {
        std::string text, start, end, both;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {" \t\r\n", "", "", ""},
        {"word", "word", "word", "word"},
        {"  two words  ", "two words  ", "  two words", "two words"},
        {"\tkey = value\r", "key = value\r", "\tkey = value", "key = value"},
        {"line\r\n", "line\r\n", "line", "line"},
        {"a \t b", "a \t b", "a \t b", "a \t b"},  // blanks inside stay
        {"\f", "\f", "\f", "\f"},                  // a form feed is not a blank
        {std::string(" \0 ", 3), std::string("\0 ", 2), std::string(" \0", 2), std::string("\0", 1)},
        {" \xa0\xc5\x82 ", "\xa0\xc5\x82 ", " \xa0\xc5\x82", "\xa0\xc5\x82"},  // non-ASCII bytes stand
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vorx::trim_start(c.text), c.start) << '"' << c.text << '"';
        EXPECT_EQ(vorx::trim_end(c.text), c.end) << '"' << c.text << '"';
        EXPECT_EQ(vorx::trim(c.text), c.both) << '"' << c.text << '"';
    }
}

TEST(AsciiText, TrimTakesTheBlanksItIsGiven) {
    struct Case {
        std::string text, blanks, both;
    };
    const Case cases[] = {
        {"  title\t ", " ", "title\t"},
        {"\t title \t", " \t", "title"},
        {"\r\n", " \t", "\r\n"},
        {"xxabcxx", "x", "abc"},
        {"xxxx", "x", ""},
        {"abc", "", "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(vorx::trim(c.text, c.blanks), c.both) << '"' << c.text << '"';
}

TEST(AsciiText, CaseMovesOnlyAsciiLetters) {
    struct Case {
        std::string text, upper, lower;
    };
    const Case cases[] = {
        {"", "", ""},
        {"vorx.AVD", "VORX.AVD", "vorx.avd"},
        {"Czytaj_1.txt", "CZYTAJ_1.TXT", "czytaj_1.txt"},
        {"@[`{", "@[`{", "@[`{"},  // the neighbours of A-Z and a-z
        {" \t\r\n", " \t\r\n", " \t\r\n"},
        {"\xc5\x82\xc3\xb3"
         "d\xc5\xba",
         "\xc5\x82\xc3\xb3"
         "D\xc5\xba",
         "\xc5\x82\xc3\xb3"
         "d\xc5\xba"},                                                 // UTF-8 "łódź": only the d moves
        {"\xa5\x86\xe0\xff", "\xa5\x86\xe0\xff", "\xa5\x86\xe0\xff"},  // code page 852 letters stand
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vorx::ascii_upper(c.text), c.upper) << '"' << c.text << '"';
        EXPECT_EQ(vorx::ascii_lower(c.text), c.lower) << '"' << c.text << '"';
    }
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const bool small = b >= 'a' && b <= 'z', capital = b >= 'A' && b <= 'Z';
        EXPECT_EQ(vorx::ascii_upper(c), small ? char(b - 32) : c) << b;
        EXPECT_EQ(vorx::ascii_lower(c), capital ? char(b + 32) : c) << b;
    }
}

}  // namespace

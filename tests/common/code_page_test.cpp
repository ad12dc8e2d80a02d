// The code pages of a magazine's texts (852 and Mazovia), the typographic characters written as
// their nearest, and the characters a code page lacks named with their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/code_page.h"
#include "common/cp852.h"
#include "common/failure.h"

namespace {

using vorx::CodePage;

// Callers that need a single character take element [0], so the text they pass must not be empty.
std::u32string u32(const std::string& utf8) { return vorx::decode_utf8(utf8); }

TEST(CodePage, MazoviaHoldsThePolishLettersAtTheirPlaces) {
    const std::pair<const char*, uint8_t> letters[] = {
        {"ą", 0x86}, {"ć", 0x8D}, {"Ą", 0x8F}, {"Ę", 0x90}, {"ę", 0x91}, {"ł", 0x92},
        {"Ć", 0x95}, {"Ś", 0x98}, {"Ł", 0x9C}, {"ś", 0x9E}, {"Ź", 0xA0}, {"Ż", 0xA1},
        {"ó", 0xA2}, {"Ó", 0xA3}, {"ń", 0xA4}, {"Ń", 0xA5}, {"ź", 0xA6}, {"ż", 0xA7},
    };
    // Each pair is checked in both directions, so a letter misplaced in only one of the two
    // lookups still fails.
    for (auto& [utf8, code] : letters) {
        const char32_t c = u32(utf8)[0];
        EXPECT_EQ(vorx::from_unicode(CodePage::mazovia, c), code) << utf8;
        EXPECT_EQ(vorx::to_unicode(CodePage::mazovia, code), c) << utf8;
    }
    // The rest as code page 437: its letters, box drawing, Greek and signs, and the characters
    // whose places the Polish letters took are not there any more.
    const std::pair<uint8_t, const char*> rest[] = {
        {0x80, "Ç"}, {0x81, "ü"}, {0x9B, "¢"}, {0x9D, "¥"}, {0xA8, "¿"}, {0xB0, "░"},      {0xC9, "╔"},
        {0xDB, "█"}, {0xE1, "ß"}, {0xE3, "π"}, {0xF8, "°"}, {0xFE, "■"}, {0xFF, "\u00A0"}, {0x41, "A"},
    };
    for (auto& [code, utf8] : rest) EXPECT_EQ(vorx::to_unicode(CodePage::mazovia, code), u32(utf8)[0]) << utf8;
    // In code page 437 å stands at 86h and ñ at A4h, where Mazovia has ą and ń. The lookup must
    // come back empty rather than give the old byte, which would print as a Polish letter.
    for (const char* gone : {"å", "ñ", "£", "á", "Å", "æ"})
        EXPECT_FALSE(vorx::from_unicode(CodePage::mazovia, u32(gone)[0])) << gone;
}

TEST(CodePage, EveryByteOfBothPagesRoundTrips) {
    // If two bytes of a page stood for one character, from_unicode could give back only one of
    // them and the other would fail here. So this also proves that the 256 characters of each page
    // are distinct.
    for (CodePage page : {CodePage::cp852, CodePage::mazovia})
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(vorx::from_unicode(page, vorx::to_unicode(page, uint8_t(b))), b) << vorx::code_page_name(page);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(vorx::to_unicode(CodePage::cp852, uint8_t(b)), vorx::cp852_to_unicode(uint8_t(b)));
    // The same two letters ĄĘ are 8Fh 90h in Mazovia and A4h A8h in code page 852, so decoding
    // with the wrong page cannot pass both lines.
    EXPECT_EQ(vorx::decode_to_utf8(CodePage::mazovia, std::string("\x8F\x90 \x9C\x98", 5)), "ĄĘ ŁŚ");
    EXPECT_EQ(vorx::decode_to_utf8(CodePage::cp852, std::string("\xA4\xA8", 2)), "ĄĘ");
}

TEST(CodePage, NamesAndTheArchiveEntry) {
    EXPECT_EQ(vorx::parse_code_page("852"), CodePage::cp852);
    EXPECT_EQ(vorx::parse_code_page("CP852"), CodePage::cp852);
    EXPECT_EQ(vorx::parse_code_page("Mazovia"), CodePage::mazovia);
    // A name that is not known gives an empty result, while an archive entry that names no known
    // page throws, as the last check shows.
    EXPECT_FALSE(vorx::parse_code_page("latin2"));
    EXPECT_FALSE(vorx::parse_code_page(""));
    for (CodePage page : {CodePage::cp852, CodePage::mazovia})
        EXPECT_EQ(vorx::code_page_of_entry(vorx::code_page_entry_bytes(page)), page);
    // The entry is the name in small letters closed by CR LF (13, 10), and code_page_of_entry has
    // to accept that line end for the loop above to hold.
    EXPECT_EQ(vorx::code_page_entry_bytes(CodePage::mazovia), vorx::Bytes({'m', 'a', 'z', 'o', 'v', 'i', 'a', 13, 10}));
    EXPECT_THROW(vorx::code_page_of_entry({'4', '3', '7'}), vorx::Failure);
}

TEST(CodePage, TypographicCharactersAreWrittenAsTheirNearest) {
    struct Case {
        const char* text;
        const char* bytes;  // the same in both code pages: all ASCII
    };
    const Case cases[] = {
        {"„cytat”", "\"cytat\""},           {"“quoted”", "\"quoted\""}, {"‘tak’", "'tak'"},
        {"‚nested’", "'nested'"},           {"a – b — c", "a - b - c"}, {"−5", "-5"},
        {"i tak dalej…", "i tak dalej..."},
    };
    for (const Case& c : cases)
        for (CodePage page : {CodePage::cp852, CodePage::mazovia}) {
            // A fresh report for each page, since substitutes add up in a report and an earlier
            // count would satisfy the check below.
            vorx::EncodeReport report;
            EXPECT_EQ(vorx::encode_line(page, u32(c.text), 1, report), c.bytes) << c.text;
            EXPECT_TRUE(report.unmapped.empty()) << c.text;
            EXPECT_GT(report.substitutes(), 0u) << c.text;
        }
    // The no-break space is in both code pages, at FFh: kept as it is.
    vorx::EncodeReport report;
    EXPECT_EQ(vorx::encode_line(CodePage::cp852, u32("5\u00A0km"), 1, report), "5\xFFkm");
    EXPECT_EQ(report.substitutes(), 0u);
}

TEST(CodePage, OneWarningCountsTheSubstitutes) {
    // One report takes both lines: six substitutes in the first („ ” — … „ ”) and three in the
    // second (‘ ’ –) make nine. The ł has its own code and is not counted.
    vorx::EncodeReport report("a.txt");
    vorx::encode_line(CodePage::cp852, u32("„Tak” — rzekł… „nie”"), 1, report);
    vorx::encode_line(CodePage::cp852, u32("‘x’ – y"), 2, report);
    EXPECT_EQ(report.substitutes(), 9u);
    // Characters are grouped by what they are written as, and only those met are listed. The –
    // comes before the — although the text has the — first.
    EXPECT_EQ(report.substitutes_warning(CodePage::cp852),
              "a.txt: 9 typographic characters that code page 852 lacks written as the nearest it has: „ ” as \" (4), "
              "‘ ’ as ' (2), – — as - (2), … as ... (1)");
    EXPECT_FALSE(vorx::EncodeReport().substitutes_warning(CodePage::cp852));
}

TEST(CodePage, EveryCharacterTheCodePageLacksIsNamedWithItsPlace) {
    // An unmapped character leaves a ? in the bytes and an entry in the report, so encoding goes
    // on and one failure can name them all.
    vorx::EncodeReport first("articles/a.txt"), second("articles/b.txt");
    // Columns count characters of the source line, Polish letters and substitutes as one each.
    EXPECT_EQ(vorx::encode_line(CodePage::cp852, u32("Cena: 5 € — żółć ☺"), 3, first),
              "Cena: 5 ? - \xBE\xA2\x88\x86 ?");
    vorx::encode_line(CodePage::cp852, u32("bell\x07"), 9, second);
    // One report can hold characters refused by different pages; each message names the page its
    // own call used.
    vorx::encode_line(CodePage::mazovia, u32("ř"), 1, second);
    // The entries are indexed next, so a wrong count has to stop the test here.
    ASSERT_EQ(first.unmapped.size(), 2u);
    EXPECT_EQ(first.unmapped[0].message(),
              "articles/a.txt: line 3: character U+20AC '€' has no code in code page 852 (column 9)");
    EXPECT_EQ(first.unmapped[1].message(),
              "articles/a.txt: line 3: character U+263A '☺' has no code in code page 852 (column 18)");
    try {
        vorx::throw_if_unmapped({first, second});
        ADD_FAILURE();
    } catch (const vorx::Failure& e) {
        EXPECT_EQ(std::string(e.what()),
                  "4 characters have no code in the code page (write them otherwise):\n"
                  "  articles/a.txt: line 3: character U+20AC '€' has no code in code page 852 (column 9)\n"
                  "  articles/a.txt: line 3: character U+263A '☺' has no code in code page 852 (column 18)\n"
                  "  articles/b.txt: line 9: control character U+0007 in the text (column 5)\n"
                  "  articles/b.txt: line 1: character U+0159 'ř' has no code in Mazovia (column 1)");
    }
    EXPECT_NO_THROW(vorx::throw_if_unmapped({vorx::EncodeReport("clean.txt")}));
}

TEST(CodePage, AVeryLongListEndsWithACount) {
    vorx::EncodeReport report("many.txt");
    vorx::encode_line(CodePage::cp852, std::u32string(250, U'€'), 1, report);
    try {
        vorx::throw_if_unmapped({report});
        ADD_FAILURE();
    } catch (const vorx::Failure& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("250 characters have no code", 0), 0u);
        // The heading, 200 entries and the closing count make 202 lines, with 201 breaks between
        // them and none at the end.
        EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 201);
        // All 250 stand on one line of text, so the last one listed is at column 200 and 50 are
        // left to count.
        EXPECT_NE(m.find("(column 200)\n  ... and 50 more"), std::string::npos);
    }
}

}  // namespace

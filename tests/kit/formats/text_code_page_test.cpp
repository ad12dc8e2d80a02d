// Articles and contents titles in either code page: every fault a text holds named at once.
#include <gtest/gtest.h>

#include <string>

#include "common/code_page.h"
#include "common/cp852.h"
#include "kit/formats/article_text.h"
#include "kit/formats/contents_table.h"

namespace {

using kit::CodePage;

TEST(CodePage, AnArticleNamesAllItsFaultsAtOnce) {
    kit::EncodeReport report("t.txt");
    kit::Bytes article =
        kit::make_article("Pierwszy € tutaj.\nDrugi wiersz „dobry”.\nTrzeci z ☺ i z ✓.\n", CodePage::cp852, report);
    ASSERT_EQ(report.unmapped.size(), 3u);
    EXPECT_EQ(report.unmapped[0].line, 1);
    EXPECT_EQ(report.unmapped[0].column, 10);
    EXPECT_EQ(report.unmapped[1].line, 3);
    EXPECT_EQ(report.unmapped[2].column, 16);
    EXPECT_EQ(report.substitutes(), 2u);
    // The code page 852 convenience refuses with the whole list.
    try {
        kit::make_article("€\n€\n");
        ADD_FAILURE();
    } catch (const kit::KitError& e) {
        EXPECT_NE(std::string(e.what()).find("line 1: character U+20AC"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("line 2: character U+20AC"), std::string::npos);
    }
}

TEST(CodePage, ArticlesInMazoviaBothWays) {
    const std::string text = "Zażółć gęślą jaźń.\nŁÓDŹ, ŚWIĘTO.\n";
    kit::EncodeReport report;
    kit::Bytes entry = kit::make_article(text, CodePage::mazovia, report);
    EXPECT_TRUE(report.unmapped.empty());
    // The 18 characters of the first line become 18 bytes, one for each Polish letter too.
    EXPECT_EQ(std::string(entry.begin(), entry.begin() + 18), "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4.");
    EXPECT_EQ(kit::article_to_text(entry, CodePage::mazovia), text);
    // The same bytes read in the other page give other letters, so a caller has to decode with the
    // page the entry was encoded in.
    EXPECT_NE(kit::article_to_text(entry, CodePage::cp852), text);
}

TEST(CodePage, ANoBreakSpaceHoldsWordsTogetherOnALine) {
    // 34 characters, then "w\u00A0domu": the line breaks before "w", not after it.
    const std::string text = std::string(33, 'x') + " w\u00A0domu";
    std::vector<std::string> lines = kit::wrap_article(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(33, 'x'));
    // FFh is the no-break space of code page 852. The literal is split because the d of "domu"
    // would otherwise be read as one more hex digit.
    EXPECT_EQ(lines[1],
              "w\xFF"
              "domu");
}

TEST(CodePage, ContentsTitlesInEitherCodePage) {
    kit::EncodeReport report("contents.txt");
    std::vector<kit::ContentsRecord> r =
        kit::parse_contents("= Ósmy „numer”\nŚwięta € | a.txt\n", CodePage::mazovia, report);
    EXPECT_EQ(r[0].title, "\xA3smy \"numer\"");
    ASSERT_EQ(report.unmapped.size(), 1u);
    EXPECT_EQ(report.unmapped[0].line, 2);
    EXPECT_EQ(report.unmapped[0].column, 8);
    EXPECT_EQ(report.substitutes(), 2u);
    // In a heading the column counts from the line's start, "= " included.
    kit::EncodeReport heading;
    kit::parse_contents("=  Cena €\n", CodePage::cp852, heading);
    ASSERT_EQ(heading.unmapped.size(), 1u);
    EXPECT_EQ(heading.unmapped[0].column, 9);
    // The reported € did not stop the parsing: its place in the title holds "?", which the table
    // then stores like any other character.
    const kit::Bytes table = kit::build_contents_table(r);
    EXPECT_EQ(kit::contents_table_to_text(table, CodePage::mazovia), "= Ósmy \"numer\"\nŚwięta ? | a.txt\n");
}

}  // namespace

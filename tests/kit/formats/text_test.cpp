// Articles and the contents table from the editors' UTF-8 sources.
#include <gtest/gtest.h>

#include <string>

#include "common/cp852.h"
#include "kit/formats/article_text.h"
#include "kit/formats/contents_table.h"

namespace {

std::string line_of(const kit::Bytes& b, size_t n) {
    return std::string(b.begin() + long(40 * n), b.begin() + long(40 * n + 38));
}

TEST(Article, WrapsAtWordsIntoPaddedLinesWithCrLf) {
    kit::Bytes b = kit::make_article(
        "Zażółć gęślą jaźń, a potem czytaj dalej bez końca.\n"
        "\n"
        "  Wcięcie zostaje.\n");
    ASSERT_EQ(b.size(), 4u * 40);
    EXPECT_EQ(kit::cp852_to_utf8(line_of(b, 0)), "Zażółć gęślą jaźń, a potem czytaj     ");
    EXPECT_EQ(line_of(b, 1),
              "dalej bez ko\xE4"
              "ca." +
                  std::string(22, ' '));
    EXPECT_EQ(line_of(b, 2), std::string(38, ' '));
    EXPECT_EQ(line_of(b, 3),
              "  Wci\xA9"
              "cie zostaje." +
                  std::string(20, ' '));
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(b[40 * n + 38], 13);
        EXPECT_EQ(b[40 * n + 39], 10);
    }
}

TEST(Article, WrapEdges) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string a38(38, 'a');
    const Case cases[] = {
        {"", {}},
        // exactly 38 characters stay on one line; one more moves the last word
        {"aaaa bbbb cccc dddd eeee ffff gggg hhh", {"aaaa bbbb cccc dddd eeee ffff gggg hhh"}},
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh", {"aaaa bbbb cccc dddd eeee ffff gggg", "hhhh"}},
        // a word longer than a line is cut
        {a38 + "aa bbbbb", {a38, "aa bbbbb"}},
        // spaces at the break are dropped, trailing empty lines too; a tab is four spaces
        {std::string(34, 'x') + "     yy\n\n\n", {std::string(34, 'x'), "yy"}},
        {"\tx", {"    x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(kit::wrap_article(c.text), c.lines) << c.text;
}

TEST(Article, PageBreakFillsThePage) {
    for (const char* brk : {"\f", "\\f"}) {
        std::string text = std::string("one\n") + brk + "\ntwo\n" + brk + "\n" + brk + "\n";
        std::vector<std::string> lines = kit::wrap_article(text);
        ASSERT_EQ(lines.size(), 18u) << brk;  // "one", 16 empty lines, "two"; trailing breaks dropped
        EXPECT_EQ(lines[0], "one");
        EXPECT_EQ(lines[17], "two");
    }
    // A break at the top of a page does nothing.
    std::string full;
    for (int i = 0; i < 17; ++i) full += "x\n";
    EXPECT_EQ(kit::wrap_article(full + "\f\ny").size(), 18u);
    // An empty line the flow brings to the top of a page is dropped; one after a break stays.
    std::vector<std::string> expected(17, "x");
    expected.push_back("y");
    EXPECT_EQ(kit::wrap_article(full + "\ny"), expected);
    std::vector<std::string> after = kit::wrap_article("x\n\\f\n\ny");
    ASSERT_EQ(after.size(), 19u);
    EXPECT_EQ(after[17], "");
    EXPECT_EQ(after[18], "y");
}

TEST(Article, TextEndingOnAPageEndOffersNoEmptyPage) {
    std::string text;
    for (int i = 0; i < 34; ++i) text += "line\n";
    kit::Bytes b = kit::make_article(text);
    EXPECT_EQ(b.size(), 34u * 40 - 2);
    EXPECT_EQ(b.size() / 680, 1u);  // the reader's left page stays 0: pages 0 and 1 both show text
    EXPECT_EQ(kit::make_article("a\nb\n").size(), 80u);
}

TEST(Article, RefusedWithTheLineNumber) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"ok\nprice 5 €\n", "line 2: character U+20AC '€' has no code in code page 852"},
        {"ok\nok\nbell\x07\n", "line 3: control character U+0007"},
        {"a\n\xFF\n", "line 2: not UTF-8: byte FFh at column 1; save the file as UTF-8"},
        {"a\nza\xBF\xF3\xB3\xE6\n", "line 2: not UTF-8: byte BFh at column 3; save the file as UTF-8"},
    };
    for (const Case& c : cases) {
        try {
            kit::make_article(c.text);
            ADD_FAILURE() << c.message;
        } catch (const kit::KitError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
    }
}

TEST(Article, LimitIs30001Bytes) {
    std::string text;
    for (int i = 0; i < 750; ++i) text += "x\n";  // 750 lines: 30000 bytes, fits
    EXPECT_EQ(kit::make_article(text).size(), 30000u);
    EXPECT_THROW(kit::make_article(text + "x\n"), kit::KitError);
}

TEST(Contents, RecordsFromThePlainFile) {
    std::vector<kit::ContentsRecord> r = kit::parse_contents(
        "; the first page\n"
        "= Na początek\n"
        "\n"
        "Jak czytać | czytaj.txt\n"
        "  Wcięty tytuł   |  KIT.TXT  \n");
    ASSERT_EQ(r.size(), 111u);
    EXPECT_EQ(r[0].file_name, "dzial");
    EXPECT_EQ(kit::cp852_to_utf8(r[0].title), "Na początek");
    EXPECT_EQ(r[1].file_name, "empty");
    EXPECT_EQ(r[2].file_name, "czytaj.txt");
    EXPECT_EQ(kit::cp852_to_utf8(r[3].title), "  Wcięty tytuł");
    EXPECT_EQ(r[3].file_name, "KIT.TXT");
    for (size_t i = 4; i < 111; ++i) EXPECT_EQ(r[i].file_name, "empty");

    kit::Bytes t = kit::build_contents_table(r);
    ASSERT_EQ(t.size(), 8658u);
    // Record 3: title length, 38 padded characters, name length, 38 padded characters.
    const uint8_t* rec = t.data() + 2 * 78;
    EXPECT_EQ(rec[0], 10);
    EXPECT_EQ(std::string(rec + 1, rec + 39), "Jak czyta\x86" + std::string(28, ' '));
    EXPECT_EQ(rec[39], 10);
    EXPECT_EQ(std::string(rec + 40, rec + 78), "czytaj.txt" + std::string(28, ' '));
    EXPECT_EQ(std::string(t.begin() + 78 + 40, t.begin() + 78 + 45), "empty");

    std::vector<kit::StoredRecord> back = kit::read_contents_table(t);
    ASSERT_EQ(back.size(), 111u);
    EXPECT_EQ(back[2].name(), "czytaj.txt");
    EXPECT_FALSE(back[0].is_article());
    EXPECT_FALSE(back[1].is_article());
    EXPECT_EQ(kit::contents_table_to_text(t), "= Na początek\n\nJak czytać | czytaj.txt\n  Wcięty tytuł | KIT.TXT\n");
}

TEST(Contents, APageBreakStartsTheNextContentsPage) {
    struct Case {
        std::string text;
        std::vector<std::pair<size_t, std::string>> at;  // record index and its entry name
        int source_line_of_5;                            // the source line record 5 names, if any
    };
    const Case cases[] = {
        // After two records the break leaves records 2..16 blank; the next title is record 17.
        {"A | a.txt\nB | b.txt\n\\f\nC | c.txt\n",
         {{0, "a.txt"}, {1, "b.txt"}, {2, "empty"}, {16, "empty"}, {17, "c.txt"}},
         3},
        // A form feed character, and spaces around the two characters \f, are breaks as well.
        {"A | a.txt\n\f\nC | c.txt\n", {{17, "c.txt"}}, 2},
        {"A | a.txt\n  \\f \r\nC | c.txt\n", {{17, "c.txt"}}, 2},
        // At the top of a page a break does nothing: 17 records, a break, then page 1.
        {std::string(17, '\n').replace(0, 1, "= H\n") + "\\f\nC | c.txt\n", {{0, "dzial"}, {17, "c.txt"}}, 6},
        // Two breaks do not leave a page out; a comment between them changes nothing.
        {"A | a.txt\n\\f\n; page 1\n\\f\nC | c.txt\n", {{17, "c.txt"}, {18, "empty"}}, 2},
        // Breaks at the end are blank records like the others: dropped, then filled in.
        {"A | a.txt\n\\f\n\\f\n", {{1, "empty"}, {110, "empty"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<kit::ContentsRecord> r = kit::parse_contents(c.text);
        ASSERT_EQ(r.size(), 111u);
        for (auto& [index, name] : c.at) EXPECT_EQ(r[index].file_name, name) << index;
        EXPECT_EQ(r[5].source_line, c.source_line_of_5);
    }
    // Seven pages of one title each fit; an eighth page is more than the contents hold.
    std::string seven;
    for (int p = 0; p < 7; ++p) seven += "T" + std::to_string(p) + " | t" + std::to_string(p) + ".txt\n\\f\n";
    std::vector<kit::ContentsRecord> r = kit::parse_contents(seven);
    for (int p = 0; p < 7; ++p) EXPECT_EQ(r[size_t(17 * p)].file_name, "t" + std::to_string(p) + ".txt");
    try {
        kit::parse_contents(seven + "T7 | t7.txt\n");
        ADD_FAILURE();
    } catch (const kit::KitError& e) {
        // Named is the title past the table, not a blank record the last break made.
        EXPECT_EQ(std::string(e.what()),
                  "line 15: record 120 (article \"T7\"), more than the 111 the contents can hold (120 records given)");
    }
}

TEST(Contents, BackToTextWithPageBreaksAndAgain) {
    const std::string text =
        "= Na początek\n"
        "Jak czytać | czytaj.txt\n"
        "\\f\n"
        "\n"
        "\\f\n"
        "\n\n\n= Trzecia\n"
        "Ostatni | last.txt\n";
    const kit::Bytes table = kit::build_contents_table(kit::parse_contents(text));
    EXPECT_EQ(kit::contents_table_to_text(table), text);
    EXPECT_EQ(kit::build_contents_table(kit::parse_contents(kit::contents_table_to_text(table))), table);
    // A page of 17 records is followed by a break that does nothing.
    std::string full;
    for (int i = 0; i < 17; ++i) full += "= h" + std::to_string(i) + "\n";
    const kit::Bytes full_table = kit::build_contents_table(kit::parse_contents(full + "x | x.txt\n"));
    EXPECT_EQ(kit::contents_table_to_text(full_table), full + "\\f\nx | x.txt\n");
}

TEST(Contents, RefusedWithTheLineNumber) {
    std::string many;
    for (int i = 0; i < 112; ++i) many += "= x\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"= ok\n" + std::string(39, 't') + " | a.txt\n", "line 2: the title has 39 characters"},
        {"title without a name\n", "line 1: expected 'title | entry name'"},
        {"t | far_too_long_name.txt\n", "line 1: entry name 'far_too_long_name.txt' is longer than 12 characters"},
        {"\n\nt | emptyness\n", "line 3: entry name 'emptyness' begins with the keyword \"empty\""},
        {"t | dzialy.txt\n", "line 1: entry name 'dzialy.txt' begins with the keyword \"dzial\""},
        {"Cena € | a.txt\n", "line 1: character U+20AC"},
        {many, "line 112: record 112 (heading \"x\"), more than the 111 the contents can hold (112 records given)"},
    };
    for (const Case& c : cases) {
        try {
            kit::parse_contents(c.text);
            ADD_FAILURE() << c.message;
        } catch (const kit::KitError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
    }
}

}  // namespace

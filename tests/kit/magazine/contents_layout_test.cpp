// The layout records of a stored contents table, as the build, the check and the preview take
// them: each record's kind by the reader's keyword test, and an article empty only when its
// entry is there and holds nothing.
#include "kit/magazine/contents_layout.h"

#include <gtest/gtest.h>

#include "kit/formats/archive_writer.h"

namespace {

using kit::LayoutRecord;

TEST(ContentsLayout, KindsAndEmptyArticlesFromTheArchive) {
    const std::string contents =
        "= Heading\n"
        "\n"
        "Full | full.txt\n"
        "Empty | blank.txt\n"
        "Absent | absent.txt\n"
        "Again | BLANK.TXT\n";
    const kit::Bytes table = kit::build_contents_table(kit::parse_contents(contents));
    const kit::ArchiveReader archive = kit::ArchiveReader::in_memory(
        kit::build_archive({{"full.txt", kit::Bytes{'x'}}, {"blank.txt", {}}, {"artspis.dat", table}}));
    const std::vector<LayoutRecord> layout = kit::contents_layout(kit::read_contents_table(table), archive);
    ASSERT_EQ(layout.size(), size_t(kit::contents_records));
    struct Case {
        LayoutRecord::Kind kind;
        bool empty_article;
        std::string title;
    };
    const Case cases[] = {
        {LayoutRecord::heading, false, "Heading"}, {LayoutRecord::blank, false, ""},
        {LayoutRecord::article, false, "Full"},    {LayoutRecord::article, true, "Empty"},
        {LayoutRecord::article, false, "Absent"},  {LayoutRecord::article, true, "Again"},  // letter case aside
        {LayoutRecord::blank, false, ""},  // the table filled up with blank records
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(layout[k].kind, cases[k].kind) << k;
        EXPECT_EQ(layout[k].empty_article, cases[k].empty_article) << k;
        EXPECT_EQ(kit::shown_title(layout[k].title, kit::CodePage::cp852), cases[k].title) << k;
    }
}

TEST(ContentsLayout, ARecordWithoutAnEntryNameIsNeverAsked) {
    kit::StoredRecord nameless;
    nameless.title = std::string(38, ' ');
    nameless.name_field = std::string(38, ' ');
    kit::StoredRecord named = nameless;
    named.name_length = 4;
    named.name_field.replace(0, 4, "A.TX");
    std::vector<std::string> asked;
    const std::vector<LayoutRecord> layout = kit::contents_layout({nameless, named}, [&](const std::string& entry) {
        asked.push_back(entry);
        return true;
    });
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[0].kind, LayoutRecord::article);
    EXPECT_FALSE(layout[0].empty_article);
    EXPECT_TRUE(layout[1].empty_article);
    EXPECT_EQ(asked, std::vector<std::string>{"A.TX"});
}

TEST(ContentsLayout, ATitleIsShownWithoutTheSpacesAroundIt) {
    struct Case {
        std::string title, shown;
    };
    const Case cases[] = {
        {"", ""},
        {std::string(38, ' '), ""},
        {"  Witaj  ", "Witaj"},
        {"\tTab\t", "\tTab\t"},                    // only spaces go
        {"  \xa5\x86 ", "\xc4\x85\xc4\x87"},       // 852 letters decoded: "ąć"
        {"Na koniec ... 6  ", "Na koniec ... 6"},  // spaces inside stay
    };
    for (const Case& c : cases) EXPECT_EQ(kit::shown_title(c.title, kit::CodePage::cp852), c.shown) << c.title;
}

}  // namespace

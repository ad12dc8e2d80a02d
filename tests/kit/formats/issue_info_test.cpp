// The issue's title, number and date as issue.txt keeps them: the dates an issue may carry, the
// entry read back as written, a damaged entry named by its line.
#include <gtest/gtest.h>

#include <string>

#include "kit/formats/issue_info.h"

namespace {

TEST(IssueInfo, TakesTheDatesOfACalendarOnly) {
    // A date may stop at the year, the month or the day. 2000-02-29 passes because 2000 divides by
    // 400, which makes it a leap year.
    for (const char* date : {"1996", "1996-05", "1996-05-17", "2000-02-29", "1999-12-31"})
        EXPECT_EQ(kit::parse_issue_date(date), std::string(date)) << date;
    // Refusal is an empty optional, not an exception. 1900 divides by 100 but not by 400, so it
    // has no 29 February; the empty string is refused too.
    for (const char* date : {"96", "1996-5", "1996-13", "1996-00", "1996-05-32", "1900-02-29", "1996-04-31", "1996/05",
                             "1996-05-17T10", "199x", ""})
        EXPECT_EQ(kit::parse_issue_date(date), std::nullopt) << date;
}

TEST(IssueInfo, TheEntryReadsBackAsWritten) {
    // Fields left empty must come back empty, and the number is text, so "3/96" has to survive as
    // it stands.
    for (const kit::IssueInfo& info : {kit::IssueInfo{"Vorx", "12", "1996-05"}, kit::IssueInfo{"Łódź nocą", "", ""},
                                       kit::IssueInfo{"", "3/96", ""}, kit::IssueInfo{"", "", "1997"}}) {
        const kit::IssueInfo back = kit::issue_of_entry(kit::issue_entry_bytes(info));
        EXPECT_EQ(back.title, info.title);
        EXPECT_EQ(back.number, info.number);
        EXPECT_EQ(back.date, info.date);
    }
    // The round trip above would still pass if writer and reader changed together; these exact
    // bytes pin the layout, with CR LF after the last line too.
    const kit::Bytes bytes = kit::issue_entry_bytes({"Vorx", "12", "1996-05"});
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "title Vorx\r\nnumber 12\r\ndate 1996-05\r\n");
}

TEST(IssueInfo, ADamagedEntryIsNamedByItsLine) {
    for (const auto& [entry, says] : std::vector<std::pair<std::string, std::string>>{
             {"title Vorx\r\ncolour red\r\n", "issue.txt: line 2: unknown key 'colour'"},
             {"date 1996-13\r\n", "issue.txt: line 1: not a date an issue may have: '1996-13'"},
             {"title\r\n", "issue.txt: line 1: expected KEY VALUE"},
             {"number " + std::string(30, '9') + "\r\n", "issue.txt: line 1: not a number an issue may have"},
             {"title A\x1b]0;x\x07\r\n", "issue.txt: line 1: not a title an issue may have"}}) {
        try {
            kit::issue_of_entry(kit::Bytes(entry.begin(), entry.end()));
            ADD_FAILURE() << entry;
        } catch (const kit::KitError& e) {
            // rfind from position 0 matches only at the start, so a message may say more after the
            // expected words.
            EXPECT_EQ(std::string(e.what()).rfind(says, 0), 0u) << e.what();
        }
    }
}

TEST(IssueInfo, AHeadingOfWhatIsGiven) {
    EXPECT_EQ(kit::issue_heading({"Vorx", "12", "1996-05"}, "issue-12"), "Vorx 12 (1996-05)");
    EXPECT_EQ(kit::issue_heading({"Vorx", "", ""}, "issue-12"), "Vorx");
    EXPECT_EQ(kit::issue_heading({"", "12", "1996"}, "issue-12"), "12 (1996)");
    // A date with nothing before it loses its parentheses.
    EXPECT_EQ(kit::issue_heading({"", "", "1996"}, "issue-12"), "1996");
    // The second argument shows only when all three fields are empty.
    EXPECT_EQ(kit::issue_heading({}, "issue-12"), "issue-12");
}

}  // namespace

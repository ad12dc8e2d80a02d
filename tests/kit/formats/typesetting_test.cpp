// Articles set by the Polish typesetter's rules: one-letter words, divisions by the patterns and
// the editor's marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp852.h"
#include "kit/formats/article_text.h"
#include "kit/formats/hyphenation.h"
#include "kit/formats/typesetting.h"

namespace {

// One wrapped text as the tests compare it: the lines without their code page, and what the
// typesetter counted on the way.
struct Set {
    std::vector<std::string> lines;  // UTF-8
    kit::TypesetCounts counts;
};

// Wraps through the code page and decodes each line with the same page, so expectations can be
// written as plain UTF-8. A character the page lacks fails the calling test here, since these
// fixtures are meant to hold none.
Set set_text(const std::string& utf8, const kit::Typesetting& rules, kit::CodePage page = kit::CodePage::cp852) {
    Set s;
    kit::EncodeReport report;
    for (const std::string& line : kit::wrap_article(utf8, page, report, rules, &s.counts))
        s.lines.push_back(kit::decode_to_utf8(page, line));
    EXPECT_TRUE(report.unmapped.empty());
    return s;
}

// The three rule sets differ in two members: whether one-letter words are kept off line ends, and
// the patterns to divide words by. A null pointer turns off only the patterns; soft hyphens in the
// text still divide words.
kit::Typesetting plain() { return {}; }
kit::Typesetting polish() { return {true, nullptr}; }
kit::Typesetting hyphenating() { return {true, &kit::polish_hyphenation()}; }

// A line without a space is returned whole, as its only word.
std::string last_word(const std::string& line) {
    const size_t space = line.rfind(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

// Exactly 36 characters: with " x" a line of 38 that ends in the one-letter word x.
const std::string full_line = "Ten tekst zajmuje trzydzieści sześć.";

TEST(Typesetting, OneLetterWordsNeverEndALine) {
    for (char letter : std::string("aiouwzAIOUWZ")) {
        const std::string text = full_line + " " + letter + " następnym słowie ciąg dalszy.";
        const Set as_written = set_text(text, plain());
        // Checks the fixture first: 36 characters, a space and the letter fill the 38 exactly, so
        // plain wrapping leaves the letter at the end. Without that, the checks below could pass
        // with the rule doing nothing.
        ASSERT_EQ(as_written.lines[0], full_line + " " + letter) << "the fixture ends a line with " << letter;
        const Set set = set_text(text, polish());
        EXPECT_EQ(set.lines[0], full_line) << letter;
        EXPECT_EQ(set.lines[1].substr(0, 2), std::string(1, letter) + " ") << letter;
        EXPECT_EQ(set.counts.one_letter_words_moved, 1u) << letter;
    }
}

TEST(Typesetting, AParagraphOfOneLetterWordsWrapsWithNoneAtALinesEnd) {
    const std::string paragraph =
        "Wrócił do domu po długiej pracy, a w kuchni czekała kolacja i list od matki z Krakowa o tym, "
        "że u sąsiadów w ogrodzie zakwitły jabłonie, a w sadzie i na łąkach ptaki śpiewają o świcie, "
        "więc (w sobotę) pojedzie z żoną i dziećmi w odwiedziny.";
    const Set as_written = set_text(paragraph, plain());
    size_t ending_in_one_letter = 0;
    // The last line is left out, as no line follows it to take a word. The length is taken after
    // decoding, since a Polish letter is two bytes in UTF-8, and up to two characters are let in
    // so that "(w" is found with its bracket.
    for (size_t i = 0; i + 1 < as_written.lines.size(); ++i)
        if (kit::decode_utf8(last_word(as_written.lines[i])).size() <= 2) ++ending_in_one_letter;
    ASSERT_GT(ending_in_one_letter, 0u) << "the fixture has a one-letter word at a line's end";

    const Set set = set_text(paragraph, polish());
    for (size_t i = 0; i + 1 < set.lines.size(); ++i) {
        // An opening bracket does not exempt a word: "(w" is stripped to "w" and then held to the
        // same rule.
        std::string word = last_word(set.lines[i]);
        if (!word.empty() && word[0] == '(') word.erase(0, 1);
        EXPECT_FALSE(word.size() == 1 && std::string("aiouwzAIOUWZ").find(word[0]) != std::string::npos)
            << "line " << i << ": " << set.lines[i];
        EXPECT_LE(kit::decode_utf8(set.lines[i]).size(), 38u);
    }
    // Not an exact count: each word moved down shifts the text after it, which can bring other
    // one-letter words to a line's end.
    EXPECT_GE(set.counts.one_letter_words_moved, ending_in_one_letter);
}

TEST(Typesetting, RulesThatCannotBeKeptGiveWay) {
    // Letters and longer words the rule leaves alone, and a paragraph of nothing but one-letter
    // words, which must still wrap.
    EXPECT_EQ(set_text(full_line + " e następnym", polish()).lines[0], full_line + " e");
    EXPECT_EQ(set_text(full_line + " k następnym", polish()).lines[0], full_line + " k");
    std::string only_letters;
    for (int i = 0; i < 40; ++i) only_letters += "a ";
    // 19 letters with 18 spaces between them make 37 characters, and a 20th would need 39. The 40
    // letters therefore fall into lines of 19, 19 and 2, and none counts as moved, although each
    // full line ends in one.
    const Set set = set_text(only_letters, polish());
    ASSERT_EQ(set.lines.size(), 3u);
    EXPECT_EQ(set.lines[0].size(), 37u);
    EXPECT_EQ(set.counts.one_letter_words_moved, 0u);
}

TEST(Typesetting, PolishPatternsDivideWords) {
    const kit::Hyphenation& polish = kit::polish_hyphenation();
    // Each point is the number of characters before a possible hyphen, counted in code points so
    // that ń is one: 3 and 7 stand for kon-stan-. An empty list means the word is never divided.
    const std::pair<std::u32string, std::vector<size_t>> words[] = {
        {U"konstantynopolitańczyk", {3, 7, 9, 11, 13, 15, 18}},  // kon-stan-ty-no-po-li-tań-czyk
        {U"przeglądarka", {4, 7, 10}},                           // prze-glą-dar-ka
        {U"Wstępne", {5}},                                       // capitals as lower case
        {U"ZAŻÓŁĆ", {2}},
        {U"kot", {}},     // too short to leave two letters on each side
        {U"ab12cd", {}},  // not a word
        {U"café", {}},    // a letter the Polish patterns do not know
    };
    for (const auto& [word, points] : words)
        EXPECT_EQ(kit::hyphenation_points(polish, word), points) << kit::encode_utf8(word);
}

TEST(Typesetting, HyphenationAndTheEditorsMarks) {
    const std::string word = "konstantynopolitańczyka.";
    struct Case {
        const char* what;
        std::string text;
        kit::Typesetting rules;
        std::vector<std::string> lines;
        size_t hyphenated;
    };
    // These 27 characters leave 11 for the start of the next word, hyphen included. "konstanty-"
    // takes 10 and fits; "konstantyno-" would take 12, so the patterns' earlier point is used.
    // After "w " only 9 are left, enough for "przeglą-" but not for "przeglądar-".
    const std::string start = "Mieszkańcy miasta spotkali ";
    const Case cases[] = {
        {"divided by the patterns", start + word, hyphenating(), {start + "konstanty-", "nopolitańczyka."}, 1},
        {"not without hyphenate", start + word, polish(), {"Mieszkańcy miasta spotkali", word}, 0},
        {"a soft hyphen only there",
         start + "kon\u00ADstantynopolitańczyka.",
         hyphenating(),
         {start + "kon-", "stantynopolitańczyka."},
         1},
        {"a soft hyphen without hyphenate",
         start + "konstan\u00ADtynopolitańczyka.",
         {},
         {start + "konstan-", "tynopolitańczyka."},
         1},
        {"a soft hyphen that no line needs",
         "Kon\u00ADstan\u00ADty\u00ADno\u00ADpol.",
         hyphenating(),
         {"Konstantynopol."},
         0},
        {"a word joiner keeps it whole",
         start + "\u2060" + word,
         hyphenating(),
         {"Mieszkańcy miasta spotkali", word},
         0},
        {"a one-letter word stays with a divided one",
         start + "w przeglądarkach.",
         hyphenating(),
         {start + "w przeglą-", "darkach."},
         1},
    };
    for (const Case& c : cases) {
        const Set set = set_text(c.text, c.rules);
        EXPECT_EQ(set.lines, c.lines) << c.what;
        EXPECT_EQ(set.counts.words_hyphenated, c.hyphenated) << c.what;
        // The hyphen added at a division counts towards the 38 characters as well.
        for (const std::string& line : set.lines) EXPECT_LE(kit::decode_utf8(line).size(), 38u) << c.what;
    }
}

TEST(Typesetting, MarksInMazoviaAndTheColumnsOfWhatIsMissing) {
    // Mazovia has no soft hyphen: the mark is taken out before the text is encoded. A character
    // neither code page has is placed in the source line's columns, marks counted.
    EXPECT_EQ(
        set_text("Mieszkańcy miasta spotkali konstan\u00ADtynopolitańczyka.", {}, kit::CodePage::mazovia).lines[0],
        "Mieszkańcy miasta spotkali konstan-");
    kit::EncodeReport report;
    // The soft hyphen is column 3 and the word joiner column 5, which puts € at 7. Counted after
    // the marks are taken out it would be 5, and an editor would look in the wrong place.
    kit::wrap_article("ab\u00ADc\u2060d€", kit::CodePage::cp852, report);
    ASSERT_EQ(report.unmapped.size(), 1u);
    EXPECT_EQ(report.unmapped[0].column, 7);
    EXPECT_EQ(report.unmapped[0].character, U'€');
}

// The summary needs the rules as well as the counts, because a zero alone does not tell a rule
// that was switched off from one that found nothing to do. The number also picks the singular or
// the plural, "1 one-letter word" against "12 one-letter words".
TEST(Typesetting, OneLineSaysWhatWasDone) {
    kit::TypesetCounts counts;
    counts.one_letter_words_moved = 12;
    counts.words_hyphenated = 30;
    EXPECT_EQ(counts.summary(hyphenating()),
              "typesetting: 12 one-letter words moved to the next line, 30 words hyphenated");
    // The order is that of the fields: words moved first, then words hyphenated.
    counts = {1, 0};
    EXPECT_EQ(counts.summary(polish()),
              "typesetting: 1 one-letter word moved to the next line, no hyphenation (hyphenate = yes for it)");
    counts = {0, 0};
    EXPECT_EQ(counts.summary(plain()),
              "typesetting: one-letter words left as written (typography = plain), no hyphenation (hyphenate = yes "
              "for it)");
}

}  // namespace

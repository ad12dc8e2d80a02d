// The words the shelf's index is made of: cut at everything but letters and digits, folded to
// lower case without diacritics (ł too), one character for one; the parts they fall in.
#include <gtest/gtest.h>

#include "kit/formats/kit_files.h"
#include "kit/site/search_index.h"
#include "kit/site/search_terms.h"

namespace {

TEST(SearchTerms, WordsAreFoldedOneCharacterForOne) {
    for (const auto& [text, words] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Nad zatoką błyskały latarnie.", {"nad", "zatoka", "blyskaly", "latarnie"}},
             {"Statek \"ŁÓDŹ\" stał—przy kei", {"statek", "lodz", "stal", "przy", "kei"}},
             {"ZAŻÓŁĆ GĘŚLĄ JAŹŃ", {"zazolc", "gesla", "jazn"}},
             {"Numer 12/96, e-mail: a@b", {"numer", "12", "96", "e", "mail", "a", "b"}},
             {"Müller, façade, Ørsted, straße", {"muller", "facade", "ørsted", "straße"}},
             {"ΑΒΓ αβγ µs", {"αβγ", "αβγ", "µs"}},
             {"broken \xff utf8", {"broken", "utf8"}},
             {"", {}}})
        EXPECT_EQ(kit::folded_words(text), words) << text;
}

TEST(SearchTerms, EveryFoldIsALetterOfTheWords) {
    for (const auto& [from, to] : kit::fold_table()) {
        EXPECT_TRUE(kit::is_word_character(from)) << from;
        EXPECT_TRUE(kit::is_word_character(to)) << from;
        EXPECT_EQ(kit::fold_character(to), to) << from;  // folded once is folded
    }
    EXPECT_EQ(kit::fold_character(U'Ł'), U'l');
    EXPECT_EQ(kit::fold_character(U'ż'), U'z');
}

TEST(SearchIndex, AWordFallsInThePartOfItsFirstThreeLetters) {
    EXPECT_EQ(kit::shard_key("blyskaly"), "bly");
    EXPECT_EQ(kit::shard_key("na"), "na");
    EXPECT_EQ(kit::shard_key("ørsted"), "ørs");
    EXPECT_EQ(kit::shard_file("ørs"), "_c3_b8rs");
    // The documents' words read back as written.
    // A one-letter word is no document's line.
    const kit::IndexedDocument d = kit::index_document(135, "Noc nad zatoką", "Nad zatoką d błyskały latarnie.");
    EXPECT_EQ(d.lengths[0], 3u);
    EXPECT_EQ(d.lengths[1], 5u);
    const std::vector<kit::IndexedDocument> back = kit::documents_of_text(kit::documents_text({d}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, 135u);
    EXPECT_EQ(back[0].terms, d.terms);
    EXPECT_THROW(kit::documents_of_text("something else\n"), kit::KitError);
    EXPECT_EQ(kit::varints({0, 31, 32, 1000}), "AfgBof");
}

}  // namespace

// Where each character of one code page stands in the other.
#include <gtest/gtest.h>

#include "common/code_page_moves.h"
#include "common/cp852.h"

namespace {

using vorx::CodePage;

TEST(CodePageMoves, ThePolishLettersMoveBetweenTheirPlaces) {
    const vorx::ByteMoves to_mazovia = vorx::byte_moves(CodePage::cp852, CodePage::mazovia);
    const vorx::ByteMoves to_852 = vorx::byte_moves(CodePage::mazovia, CodePage::cp852);
    for (char32_t letter : std::u32string(U"ĄĆĘŁŃÓŚŹŻąćęłńóśźż")) {
        const uint8_t in_852 = *vorx::from_unicode(CodePage::cp852, letter);
        const uint8_t in_mazovia = *vorx::from_unicode(CodePage::mazovia, letter);
        EXPECT_EQ(to_mazovia[in_852], in_mazovia) << vorx::encode_utf8(letter);
        EXPECT_EQ(to_852[in_mazovia], in_852) << vorx::encode_utf8(letter);
    }
    for (int b = 0; b < 128; ++b) EXPECT_EQ(to_mazovia[size_t(b)], b);
    EXPECT_EQ(to_mazovia[0xFF], 0xFF);  // the no-break space is FFh in both
    // What one page has and the other lacks has nowhere to go.
    EXPECT_FALSE(to_mazovia[*vorx::from_unicode(CodePage::cp852, U'Ă')]);
    EXPECT_FALSE(to_852[*vorx::from_unicode(CodePage::mazovia, U'α')]);
    // Wherever a byte goes, it comes back.
    for (int b = 0; b < 256; ++b)
        if (to_mazovia[size_t(b)]) {
            EXPECT_EQ(to_852[*to_mazovia[size_t(b)]], b) << b;
        }
}

}  // namespace

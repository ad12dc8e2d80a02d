// Code page 852 against Unicode, and the editors' UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "common/cp852.h"
#include "common/failure.h"

namespace {

TEST(Cp852, PolishLettersHaveTheirCodes) {
    // The eighteen Polish letters and the bytes the font holds them at.
    const std::pair<const char*, uint8_t> letters[] = {
        {"ą", 0xA5}, {"ć", 0x86}, {"ę", 0xA9}, {"ł", 0x88}, {"ń", 0xE4}, {"ó", 0xA2},
        {"ś", 0x98}, {"ź", 0xAB}, {"ż", 0xBE}, {"Ą", 0xA4}, {"Ć", 0x8F}, {"Ę", 0xA8},
        {"Ł", 0x9D}, {"Ń", 0xE3}, {"Ó", 0xE0}, {"Ś", 0x97}, {"Ź", 0x8D}, {"Ż", 0xBD},
    };
    for (auto& [utf8, code] : letters) {
        std::u32string c = vorx::decode_utf8(utf8);
        ASSERT_EQ(c.size(), 1u) << utf8;
        EXPECT_EQ(vorx::unicode_to_cp852(c[0]), code) << utf8;
        EXPECT_EQ(vorx::cp852_to_unicode(code), c[0]) << utf8;
    }
}

TEST(Cp852, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) EXPECT_EQ(vorx::unicode_to_cp852(vorx::cp852_to_unicode(uint8_t(b))), b);
    EXPECT_FALSE(vorx::unicode_to_cp852(U'€'));
    EXPECT_THROW(vorx::decode_utf8("ab\xC5"), vorx::Failure);    // cut short
    EXPECT_THROW(vorx::decode_utf8("\xC0\xAF"), vorx::Failure);  // overlong
}

}  // namespace

// BDF fonts whose numbers reach the ends of int: each is refused with a message, or read, and
// none makes the reader compute outside int (the sanitizer build runs these). The fonts are the
// kit fuzz target's seeds (fuzz/seeds/fuzz_kit/bdf_*: a first byte that picks the font reader,
// then the file); those named bdf_ok* are fonts to read.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/formats/bitmap_font.h"
#include "kit/formats/kit_files.h"

namespace {

namespace fs = std::filesystem;

TEST(FontBounds, BdfNumbersAtTheEndsOfIntAreRefused) {
    int seen = 0;
    for (const auto& e : fs::directory_iterator(fs::path(VORX_SOURCE_DIR) / "fuzz/seeds/fuzz_kit")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("bdf_", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++seen;
        const kit::Bytes seed = kit::read_file(e.path());
        ASSERT_FALSE(seed.empty());
        const kit::Bytes font(seed.begin() + 1, seed.end());
        if (name.rfind("bdf_ok", 0) == 0) {
            const kit::BitmapFont f = kit::read_bitmap_font(font, name);
            EXPECT_EQ(f.format, "BDF");
            ASSERT_EQ(f.glyphs.size(), 1u);
            EXPECT_EQ(f.glyphs[0].rows, std::vector<uint8_t>(12, 0x18));
        } else {
            try {
                (void)kit::read_bitmap_font(font, name);
                ADD_FAILURE() << "read";
            } catch (const kit::KitError& error) {
                EXPECT_NE(std::string(error.what()).find("needs a width, a height and an offset"), std::string::npos)
                    << error.what();
            }
        }
    }
    EXPECT_EQ(seen, 9);
}

}  // namespace

// Which rows of a new picture differ from the one shown last: their indices, or their colours
// (a palette changed, or where a palette begins moved); everything for the first picture and
// for a picture of another size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shared/picture_rows.h"

namespace {

// The indices repeat 0 to 15, and the widths used here, 640 and 320, are multiples of 16, so every
// row starts out alike and differs only where a step alters it.
machine::Picture picture(int w, int h) {
    machine::Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * size_t(h), 0);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t(i % 16);
    p.palettes.resize(1);
    for (int i = 0; i < 256; ++i) p.palettes[0].rgb[size_t(i) * 3] = uint8_t(i);
    return p;
}

// Keeps the red ramp of picture() and sets green throughout, so two calls with the same value give
// equal colours and two with different values differ at every index.
machine::Picture::Palette palette(uint8_t green) {
    machine::Picture::Palette p;
    for (int i = 0; i < 256; ++i) {
        p.rgb[size_t(i) * 3] = uint8_t(i);
        p.rgb[size_t(i) * 3 + 1] = green;
    }
    return p;
}

// The changed rows as "first..end-1" runs, e.g. "5" or "0..349" or "100..199 300".
std::string runs(const host::ChangedRows& c) {
    std::string s;
    for (size_t y = 0; y < c.row.size(); ++y) {
        // A run starts only at a changed row whose predecessor is unchanged; y still visits the
        // run's other rows, and they are passed over here.
        if (!c.row[y] || (y > 0 && c.row[y - 1])) continue;
        size_t end = y;
        while (end + 1 < c.row.size() && c.row[end + 1]) ++end;
        s += (s.empty() ? "" : " ") + std::to_string(y) + (end > y ? ".." + std::to_string(end) : "");
    }
    return s;
}

TEST(PictureRows, OnlyTheRowsThatDifferFromTheLastShown) {
    host::ShownRows shown;
    host::ChangedRows c;
    machine::Picture p = picture(640, 350);

    struct Step {
        const char* name;
        void (*change)(machine::Picture&);
        const char* rows;
        bool colours;
    };
    // The steps build on each other: p, shown and c carry over, so the expected rows hold only in
    // this order.
    const Step steps[] = {
        {"the first picture: every row", [](machine::Picture&) {}, "0..349", true},
        {"the same again: none", [](machine::Picture&) {}, "", false},
        {"one pixel of row 5", [](machine::Picture& q) { q.pixels[5 * 640 + 17] ^= 1; }, "5", false},
        {"a pixel of the first and the last row",
         [](machine::Picture& q) {
             q.pixels[0] ^= 1;
             q.pixels[349 * 640 + 639] ^= 1;
         },
         "0 349", false},
        {"the palette's colours: every row", [](machine::Picture& q) { q.palettes[0] = palette(9); }, "0..349", true},
        {"a palette from row 100 on, of other colours",
         [](machine::Picture& q) {
             q.palettes.push_back(palette(10));
             q.palettes[1].first_row = 100;
         },
         "100..349", true},
        {"it begins at row 120 instead", [](machine::Picture& q) { q.palettes[1].first_row = 120; }, "100..119", true},
        {"a third from row 200, of the first one's colours",
         [](machine::Picture& q) {
             // Rows 200 on showed green 10 until now, so going back to 9 changes them.
             q.palettes.push_back(palette(9));
             q.palettes[2].first_row = 200;
         },
         "200..349", true},
        {"indices and colours at once",
         [](machine::Picture& q) {
             q.pixels[10 * 640] ^= 1;
             // By now this palette covers only rows 120 to 199, since the next begins at 200.
             q.palettes[1].rgb[0] ^= 1;
         },
         "10 120..199", true},
        {"a fourth from row 300, of the third's colours: no row looks other",
         [](machine::Picture& q) {
             // The copy leaves rows 300 on looking the same, yet colours is expected true: it
             // reports a change in the palettes even when no row is marked.
             q.palettes.push_back(q.palettes[2]);
             q.palettes[3].first_row = 300;
         },
         "", true},
    };
    for (const Step& s : steps) {
        s.change(p);
        host::take_changed_rows(shown, p, c);
        EXPECT_EQ(runs(c), s.rows) << s.name;
        EXPECT_EQ(c.colours, s.colours) << s.name;
        int count = 0;
        // The sum is a count only while each flag is 0 or 1.
        for (uint8_t r : c.row) count += r;
        EXPECT_EQ(c.count, count) << s.name;
        if (count) {
            // end is exclusive, and both outermost rows of the range must be changed: "10
            // 120..199" means first 10, end 200 and count 81.
            EXPECT_TRUE(c.row[size_t(c.first)] && c.row[size_t(c.end - 1)]) << s.name;
        } else {
            EXPECT_EQ(c.first, c.end) << s.name;
        }
    }

    // Another mode: every row of it.
    machine::Picture q = picture(320, 200);
    host::take_changed_rows(shown, q, c);
    EXPECT_EQ(runs(c), "0..199");
    EXPECT_EQ(shown.pixels, q.pixels);
}

}  // namespace

#include "host/shared/picture_rows.h"

#include <algorithm>
#include <cstring>

namespace host {

// With palettes starting at rows 0, 100 and 200, row 150 gives index 1. An empty list gives 0 as
// well, so check for that before indexing.
size_t palette_of_row(const machine::Picture& picture, int y) {
    size_t p = 0;
    while (p + 1 < picture.palettes.size() && picture.palettes[p + 1].first_row <= y) ++p;
    return p;
}

namespace {

// Walks the palettes of two pictures row by row, telling whether a row's colours are the same in
// both; each pair of palettes is compared once.
struct ColourWalk {
    const std::vector<machine::Picture::Palette>& a;
    const std::vector<machine::Picture::Palette>& b;
    size_t pa = 0, pb = 0;
    int same = -1;  // for the pair (pa, pb): 1 the same, 0 not, -1 not compared yet

    // Ask for rows in ascending order: pa and pb never step back. Rows may be skipped, since the
    // loops catch up.
    bool same_at(int y) {
        bool moved = false;
        for (; pa + 1 < a.size() && a[pa + 1].first_row <= y; ++pa) moved = true;
        for (; pb + 1 < b.size() && b[pb + 1].first_row <= y; ++pb) moved = true;
        if (moved || same < 0) same = a[pa].rgb == b[pb].rgb;
        return same == 1;
    }
};

bool same_palettes(const std::vector<machine::Picture::Palette>& a, const std::vector<machine::Picture::Palette>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].first_row != b[i].first_row || a[i].rgb != b[i].rgb) return false;
    return true;
}

// Whether row `now` is row `before` moved k pixels to the left (k < 0: to the right).
bool moved_by(const uint8_t* now, const uint8_t* before, int width, int k) {
    if (k >= width || -k >= width) return false;
    return k > 0 ? std::memcmp(now, before + k, size_t(width - k)) == 0
                 : std::memcmp(now - k, before, size_t(width + k)) == 0;
}

// Rows a picture may search through every shift for; the rest try only the last shift found, so
// that a picture drawn anew costs a bounded number of comparisons.
constexpr int searched_rows = 8;

// The shift by which row `now` is row `before` moved: the last one found first, then multiples
// of `unit` outward, nearest first; 0 for none.
int shift_of(const uint8_t* now, const uint8_t* before, int width, int unit, int& last, int& searches) {
    if (last != 0 && moved_by(now, before, width, last)) return last;
    if (searches <= 0) return 0;
    --searches;
    for (int k = unit; k <= width / 4; k += unit) {
        if (moved_by(now, before, width, k)) return last = k;
        if (moved_by(now, before, width, -k)) return last = -k;
    }
    return 0;
}

}  // namespace

void take_changed_rows(ShownRows& shown, const machine::Picture& picture, ChangedRows& changed, int shift_unit) {
    const int w = picture.width, h = picture.height;
    const size_t row_bytes = size_t(w > 0 ? w : 0);
    changed.row.assign(size_t(h > 0 ? h : 0), 0);
    changed.shift.assign(size_t(h > 0 ? h : 0), 0);
    changed.count = 0;
    changed.first = changed.end = 0;
    changed.colours = false;
    changed.left = changed.right = 0;
    if (w <= 0 || h <= 0 || picture.palettes.empty()) return;

    const bool all = shown.width != w || shown.height != h || shown.palettes.empty();
    changed.colours = all || !same_palettes(shown.palettes, picture.palettes);
    if (all) {
        shown.width = w;
        shown.height = h;
        shown.pixels.assign(picture.pixels.begin(), picture.pixels.end());
        std::fill(changed.row.begin(), changed.row.end(), 1);
        changed.count = h;
        changed.end = h;
        changed.right = w;
    } else {
        ColourWalk colours{picture.palettes, shown.palettes};
        int searches = searched_rows;
        for (int y = 0; y < h; ++y) {
            const uint8_t* now = &picture.pixels[size_t(y) * row_bytes];
            uint8_t* before = &shown.pixels[size_t(y) * row_bytes];
            const bool same_indices = std::memcmp(now, before, row_bytes) == 0;
            if (same_indices && (!changed.colours || colours.same_at(y))) continue;
            if (!same_indices && shift_unit > 0 && (!changed.colours || colours.same_at(y)))
                changed.shift[size_t(y)] = int16_t(shift_of(now, before, w, shift_unit, shown.last_shift, searches));
            if (same_indices) {  // other colours
                changed.left = 0;
                changed.right = w;
            } else if (changed.left > 0 || changed.right < w) {
                int left = 0, right = w;
                while (now[left] == before[left]) ++left;
                while (now[right - 1] == before[right - 1]) --right;
                if (changed.count == 0 || left < changed.left) changed.left = left;
                if (changed.count == 0 || right > changed.right) changed.right = right;
            }
            if (!same_indices) std::memcpy(before, now, row_bytes);
            changed.row[size_t(y)] = 1;
            if (changed.count++ == 0) changed.first = y;
            changed.end = y + 1;
        }
    }
    if (changed.colours) shown.palettes = picture.palettes;
}

}  // namespace host

// The picture a host showed last, kept to tell which rows of a new picture differ from it: their
// colour indices, or the colours their palette gives them. A host then converts, scales and
// sends only those rows; a picture that stands still costs a comparison. A row that is the row
// shown before moved across (the view of a wider screen panned by its start address, as a page
// turn slides it) is told apart, so that a host can move what it drew of it and draw only the
// strip that came into view.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/host_interface.h"

namespace host {

struct ShownRows {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<machine::Picture::Palette> palettes;
    int last_shift = 0;  // the last shift found: tried first for the next rows
};

struct ChangedRows {
    std::vector<uint8_t> row;  // one a row of the new picture: 1 where it differs
    int count = 0;             // rows that differ
    int first = 0, end = 0;    // the first that differs and one past the last (0, 0: none)
    bool colours = false;      // a palette differs (the colours of some row, or where they change)
    // The columns left..right-1 hold every pixel that differs in the rows that do (the whole
    // width for a row given other colours): a blinking cursor's are its cell's.
    int left = 0, right = 0;
    // One a row, looked for only when asked (shift_unit): k where the changed row is the row
    // shown before moved k pixels to the left (negative: to the right), in the same colours:
    // new[x] == before[x + k] wherever both lie in the row. 0: not moved, or not looked for.
    std::vector<int16_t> shift;
};

// The rows of `picture` that differ from `shown` (every row when its size does, or nothing was
// shown yet), with `shown` then keeping `picture`. With a shift_unit, a changed row is also
// compared with the row before moved by multiples of that many pixels, up to a quarter of the
// width either way.
void take_changed_rows(ShownRows& shown, const machine::Picture& picture, ChangedRows& changed, int shift_unit = 0);

// The index of the palette that holds row y (palettes ascend by first_row, the first at row 0).
size_t palette_of_row(const machine::Picture& picture, int y);

}  // namespace host

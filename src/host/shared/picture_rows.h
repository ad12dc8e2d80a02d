// The picture a host showed last, kept to tell which rows of a new picture differ from it: their
// colour indices, or the colours their palette gives them. A host then converts, scales and
// sends only those rows; a picture that stands still costs a comparison.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/host_interface.h"

namespace host {

struct ShownRows {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<machine::Picture::Palette> palettes;
};

struct ChangedRows {
    std::vector<uint8_t> row;  // one a row of the new picture: 1 where it differs
    int count = 0;             // rows that differ
    int first = 0, end = 0;    // the first that differs and one past the last (0, 0: none)
    bool colours = false;      // a palette differs (the colours of some row, or where they change)
};

// The rows of `picture` that differ from `shown` (every row when its size does, or nothing was
// shown yet), with `shown` then keeping `picture`.
void take_changed_rows(ShownRows& shown, const machine::Picture& picture, ChangedRows& changed);

// The index of the palette that holds row y (palettes ascend by first_row, the first at row 0).
size_t palette_of_row(const machine::Picture& picture, int y);

}  // namespace host

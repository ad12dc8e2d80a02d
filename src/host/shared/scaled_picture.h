// The picture scaled by the CPU into an area of 32-bit pixels, where no graphics processor scales
// it (a window on a virtual display, a page whose WebGL the CPU would draw): each source row once
// across, each output row a copy of one of them or a blend of two (host/shared/picture_layout.h
// says which), and only the output rows whose source rows changed since the last drawing. Rows
// that moved across (a view panned by the display's start address) are moved where they stand
// and only the strip that came into view is scaled, when the move is a whole number of output
// pixels; the result is the same, byte for byte, as scaling the whole picture. Plain pixels in
// memory.
#pragma once

#include <cstdint>
#include <vector>

#include "host/shared/picture_layout.h"
#include "host/shared/picture_rows.h"
#include "machine/host_interface.h"

namespace host {

// A 32-bit pixel of 8-bit channels: where red, green and blue stand, and the bits set in every
// pixel (an alpha channel's, opaque).
struct PixelFormat32 {
    int red_shift = 16, green_shift = 8, blue_shift = 0;
    uint32_t opaque = 0;
    bool operator==(const PixelFormat32& o) const {
        return red_shift == o.red_shift && green_shift == o.green_shift && blue_shift == o.blue_shift &&
               opaque == o.opaque;
    }
};

struct ScaledPicture {
    int width = 0, height = 0;  // the area last drawn into
    PixelFormat32 format;
    AxisScale x, y;
    struct Run {
        uint16_t edge = 0;    // the weight of this source pixel in the output pixel before its run; 0: none
        uint16_t length = 0;  // the output pixels of its colour alone
    };
    std::vector<Run> runs;  // across, scaled up: one a source pixel
    ShownRows shown;
    ChangedRows changed;
    std::vector<uint32_t> lines;  // each source row scaled across: `width` pixels a row
    // A move of a source row by k pixels to the left (negative: right) across the area: output
    // pixels first..end-1 of the moved row are those d pixels further on before the move (the
    // same source pixels in the same weights); the rest are scaled anew. Worked out once a k.
    struct Move {
        int k = 0, d = 0;
        int first = 0, end = 0;
    };
    std::vector<Move> moves;
    int left = 0, right = 0;  // the output columns left..right-1 hold all the last drawing changed
};

struct RowSpan {
    int first = 0, end = 0;  // output rows first..end-1
};

// Draws `picture` scaled to width x height into `out` (rows `pitch` bytes apart): everything, or
// only the output rows that differ from the last drawing (which must still stand in `out`).
// Returns the spans of output rows drawn, in order; `scaled.left` and `right` say which columns
// of them changed.
std::vector<RowSpan> draw_scaled(ScaledPicture& scaled, const machine::Picture& picture, int width, int height,
                                 const PixelFormat32& format, uint8_t* out, int pitch, bool everything);

}  // namespace host

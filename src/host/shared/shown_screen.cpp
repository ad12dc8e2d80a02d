/*
 * Sorts the machine's screen into one of four kinds from the video mode, the dialog flag and the
 * picture. Text mode is settled by the flag alone; in mode 0x10 the palette is checked first, then
 * the count of bar-coloured pixels in each text line parts contents from article.
 */
#include "host/shared/shown_screen.h"

#include "common/reading_screen.h"

namespace host {

namespace {

namespace screen = vorx::screen;

bool all_black(const machine::Picture& picture) {
    for (const machine::Picture::Palette& palette : picture.palettes)
        for (int i = 0; i < 16 * 3; ++i)
            if (palette.rgb[size_t(i)] != 0) return false;
    return true;
}

}  // namespace

bool shows_selection_bar(const machine::Picture& picture) {
    if (picture.width != screen::width || picture.height != screen::height ||
        picture.pixels.size() != size_t(screen::width) * size_t(screen::height))
        return false;
    constexpr int line_width = screen::characters_per_line * screen::cell_width;
    // 38 characters of 8x12 pixels make 3648, so a line passes as the bar from 1825 pixels of its
    // colour on.
    constexpr int line_pixels = line_width * screen::cell_height;
    for (int side = 0; side < 2; ++side) {
        const int left = screen::page_width * side + screen::text_left;
        for (int i = 0; i < screen::lines_per_page; ++i) {
            const int top = screen::first_text_line + screen::cell_height * i;
            int bar = 0;
            for (int r = 0; r < screen::cell_height; ++r) {
                const uint8_t* row = &picture.pixels[size_t(top + r) * size_t(screen::width) + size_t(left)];
                for (int x = 0; x < line_width; ++x) bar += row[x] == screen::bar_colour;
            }
            // The strokes of a title and the pointer take the rest.
            if (2 * bar > line_pixels) return true;
        }
    }
    return false;
}

ShownScreen shown_screen(uint8_t video_mode, bool in_dialog, const machine::Picture& picture) {
    if (video_mode == 0x03) return in_dialog ? ShownScreen::setup_dialog : ShownScreen::other;
    // The palette must be checked before the bar: a blacked-out page has no visible bar or text,
    // yet its pixels could still pass for either kind.
    if (video_mode != 0x10 || picture.width != screen::width || all_black(picture)) return ShownScreen::other;
    return shows_selection_bar(picture) ? ShownScreen::contents : ShownScreen::article;
}

ShownScreen shown_screen(machine::Machine& machine, bool in_dialog) {
    const uint8_t mode = machine::video_mode(machine);
    // Outside mode 0x10 the other overload decides without reading the picture, so an empty one
    // serves.
    if (mode != 0x10) return shown_screen(mode, in_dialog, machine::Picture{});
    return shown_screen(mode, in_dialog, machine::picture(machine));
}

}  // namespace host

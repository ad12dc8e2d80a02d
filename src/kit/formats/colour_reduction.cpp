/*
 * Passes pictures to libimagequant and translates its answers back into the kit's palettes.
 * quantize builds the library's objects in the order they depend on each other; dither_to_palette
 * and choose_colours both start from it, the first going on to remap and renumber the pixels, the
 * second only reading the palette. propose_palette builds on choose_colours, giving it 8-bit
 * colours and storing 6-bit ones. banding_colours works without the library, from the pixels and
 * their neighbours alone. A refusal by the library becomes a KitError.
 */
#include "kit/formats/colour_reduction.h"

#include <libimagequant.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

namespace kit {

namespace {

// libimagequant's objects, freed as they go out of scope.
struct LiqDeleter {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
    void operator()(liq_image* i) const { liq_image_destroy(i); }
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
using Attr = std::unique_ptr<liq_attr, LiqDeleter>;
using LiqImage = std::unique_ptr<liq_image, LiqDeleter>;
using Result = std::unique_ptr<liq_result, LiqDeleter>;

// Members are destroyed in reverse order, so the result, the image and the attributes go first and
// the pixel buffer the image points into goes last. Moving rgba below image would free it too
// early.
struct Quantized {
    std::vector<uint8_t> rgba;  // kept alive as long as the image that reads it
    Attr attr;
    LiqImage image;
    Result result;
};

// The picture quantized to `colours` with `fixed` among them. KitError when libimagequant
// refuses.
void quantize(Quantized& q, const Image& image, int colours, const std::vector<Rgb>& fixed) {
    q.rgba.reserve(image.pixels.size() * 4);
    for (const Rgb& c : image.pixels) q.rgba.insert(q.rgba.end(), {c[0], c[1], c[2], 255});
    q.attr.reset(liq_attr_create());
    if (!q.attr) throw KitError("libimagequant: out of memory");
    // The library takes 2 to 256 colours, so the request is brought into that range: 1 becomes 2,
    // 300 becomes 256.
    liq_set_max_colors(q.attr.get(), std::clamp(colours, 2, 256));
    liq_set_speed(q.attr.get(), 3);
    q.image.reset(liq_image_create_rgba(q.attr.get(), q.rgba.data(), image.width, image.height, 0));
    if (!q.image) throw KitError("libimagequant: the picture is not one it takes");
    // Fixed colours have to be on the image before liq_image_quantize, since that call settles the
    // palette.
    for (const Rgb& c : fixed) liq_image_add_fixed_color(q.image.get(), liq_color{c[0], c[1], c[2], 255});
    liq_result* result = nullptr;
    if (liq_image_quantize(q.image.get(), q.attr.get(), &result) != LIQ_OK || !result)
        throw KitError("libimagequant could not choose colours for the picture");
    q.result.reset(result);
}

std::vector<Rgb> palette_of(liq_result* result) {
    const liq_palette* p = liq_get_palette(result);
    std::vector<Rgb> colours;
    for (unsigned i = 0; i < p->count; ++i) colours.push_back({p->entries[i].r, p->entries[i].g, p->entries[i].b});
    return colours;
}

// Squared distance over the three channels, enough for ranking without a root: {10, 0, 0} against
// {7, 4, 0} gives 9 + 16 = 25.
unsigned distance(const Rgb& a, const Rgb& b) {
    unsigned d = 0;
    for (size_t k = 0; k < 3; ++k) {
        const int e = int(a[k]) - int(b[k]);
        d += unsigned(e * e);
    }
    return d;
}

// A later entry wins only when strictly closer, so ties and repeated colours give the lowest
// index. The palette must not be empty: the 0 returned then would index nothing.
size_t nearest(const std::vector<Rgb>& palette, const Rgb& c) {
    size_t best = 0;
    for (size_t i = 1; i < palette.size(); ++i)
        if (distance(palette[i], c) < distance(palette[best], c)) best = i;
    return best;
}

}  // namespace

bool is_reserved_entry(size_t entry) {
    return std::find(reserved_palette_entries.begin(), reserved_palette_entries.end(), entry) !=
           reserved_palette_entries.end();
}

std::vector<uint8_t> dither_to_palette(const Image& image, const std::vector<Rgb>& palette) {
    if (palette.empty() || palette.size() > 256) throw KitError("a palette of 1 to 256 colours to dither to");
    // Every colour of the palette fixed, and no room for others: libimagequant then only remaps,
    // with its dithering, to exactly these colours (in an order of its own, matched back here).
    std::vector<Rgb> distinct;
    for (const Rgb& c : palette)
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    // quantize raises its count to at least 2, which would leave room for a colour outside the
    // palette. With one distinct colour the answer is index 0 for each pixel anyway.
    if (distinct.size() == 1) return std::vector<uint8_t>(image.pixels.size(), 0);
    Quantized q;
    quantize(q, image, int(distinct.size()), distinct);
    liq_set_dithering_level(q.result.get(), 1.0f);
    std::vector<uint8_t> remapped(image.pixels.size());
    if (liq_write_remapped_image(q.result.get(), q.image.get(), remapped.data(), remapped.size()) != LIQ_OK)
        throw KitError("libimagequant could not map the picture to the palette");
    std::vector<uint8_t> index_of;
    // Translates the library's numbering into the caller's. For a palette {A, B, A} distinct is
    // {A, B}; if the library lists B first, index_of becomes {1, 0}, and the repeated A at 2 is
    // not used. nearest covers a colour that comes back slightly changed.
    for (const Rgb& c : palette_of(q.result.get())) {
        const auto at = std::find(palette.begin(), palette.end(), c);
        index_of.push_back(uint8_t(at != palette.end() ? size_t(at - palette.begin()) : nearest(palette, c)));
    }
    std::vector<uint8_t> out(remapped.size());
    for (size_t i = 0; i < remapped.size(); ++i) out[i] = index_of.at(remapped[i]);
    return out;
}

std::vector<Rgb> choose_colours(const Image& image, int colours, const std::vector<Rgb>& fixed) {
    Quantized q;
    quantize(q, image, colours, fixed);
    return palette_of(q.result.get());
}

Palette16 propose_palette(const Image& picture, const Palette16& keep) {
    Palette16 proposed = keep;
    proposed[1] = text_colour;
    std::vector<Rgb> fixed;  // 8-bit, each once; entry 0 is entry 3
    for (uint8_t e : reserved_palette_entries)
        if (e != 0 && std::find(fixed.begin(), fixed.end(), to8(proposed[e])) == fixed.end())
            fixed.push_back(to8(proposed[e]));
    const size_t free_entries = 16 - reserved_palette_entries.size();
    std::vector<Rgb> chosen;  // 6-bit, not among the reserved ones
    // Entry 0 is left out of fixed, so it holds at most 7 colours; with the 8 free entries that
    // asks for 15 at most.
    for (const Rgb& c : choose_colours(picture, int(fixed.size() + free_entries), fixed)) {
        const Rgb c6{to6(c[0]), to6(c[1]), to6(c[2])};
        const bool reserved = std::any_of(reserved_palette_entries.begin(), reserved_palette_entries.end(),
                                          [&](uint8_t e) { return proposed[e] == c6; });
        // Different 8-bit colours can become equal once reduced to 6 bits, so repeats are dropped
        // here and do not use up a free entry.
        if (!reserved && std::find(chosen.begin(), chosen.end(), c6) == chosen.end()) chosen.push_back(c6);
    }
    // Darkest first, as editors read a palette.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Rgb& a, const Rgb& b) {
        // Green weighs most and blue least: at a full 63, blue alone gives 63, red 189 and green
        // 378, so they sort in that order.
        return int(a[0]) * 3 + int(a[1]) * 6 + int(a[2]) < int(b[0]) * 3 + int(b[1]) * 6 + int(b[2]);
    });
    // Colours go to entries 2, 8, 9 and on to 14. The loop stops at whichever runs out first, the
    // entries or the colours.
    size_t next = 0;
    for (size_t e = 0; e < 16 && next < chosen.size(); ++e)
        if (!is_reserved_entry(e)) proposed[e] = chosen[next++];
    proposed[0] = proposed[3];
    return proposed;
}

size_t banding_colours(const Image& image, const Palette16& palette) {
    if (image.width < 2 || image.height < 2) return 0;
    std::set<Rgb> shown;
    for (const Rgb& c : shown_palette(palette)) shown.insert(c);
    std::set<Rgb> off;
    for (const Rgb& c : image.pixels) {
        const Rgb c6{to6(c[0]), to6(c[1]), to6(c[2])};
        // Compared in 6 bits, as the palette stores them, so a difference lost in that reduction
        // does not count as a missing colour.
        if (!shown.count(c6)) off.insert(c6);
    }
    if (off.size() < 16) return 0;
    // Neighbours (right and below) that differ, and those that differ by a step of at most 12
    // in each channel: a gradient is mostly such steps, a drawing mostly edges.
    size_t differing = 0, small_steps = 0;
    // Equal neighbours are not counted at all. From {100, 100, 100} to {112, 95, 100} is a small
    // step; to {113, 100, 100} is not.
    auto compare = [&](const Rgb& a, const Rgb& b) {
        if (a == b) return;
        ++differing;
        bool small = true;
        for (size_t k = 0; k < 3; ++k) small = small && std::abs(int(a[k]) - int(b[k])) <= 12;
        if (small) ++small_steps;
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (x + 1 < image.width) compare(image.at(x, y), image.at(x + 1, y));
            if (y + 1 < image.height) compare(image.at(x, y), image.at(x, y + 1));
        }
    // Half is enough: 50 small steps among 100 differing pairs count as a gradient, 49 do not.
    return differing > 0 && small_steps * 2 >= differing ? off.size() : 0;
}

}  // namespace kit

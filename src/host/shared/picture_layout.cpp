#include "host/shared/picture_layout.h"

#include <algorithm>

namespace host {

Rect picture_area(int w, int h) {
    Rect r;
    if (w <= 0 || h <= 0) return r;
    if (int64_t(w) * 3 <= int64_t(h) * 4) {
        r.w = w;
        r.h = int(int64_t(w) * 3 / 4);
    } else {
        r.h = h;
        r.w = int(int64_t(h) * 4 / 3);
    }
    if (r.w >= area_step) {
        r.w -= r.w % area_step;
        r.h = r.w / 4 * 3;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

namespace {

void add(AxisScale& a, int first, std::initializer_list<int> weights) {
    a.pixels.push_back({first, int(weights.size()), int(a.weight.size())});
    for (int w : weights) a.weight.push_back(uint16_t(w));
}

// Scaled up by `factor` with nearest neighbour, to `factor * source` pixels, then sampled at the
// centre of each output pixel with linear filtering: output pixel o samples the upscaled axis at
// u = (o + 1/2) * upscaled / output - 1/2, between upscaled pixels floor(u) and floor(u) + 1.
// In whole numbers: u = num / den with num = (2o + 1) * upscaled - output, den = 2 * output.
void scale_up(AxisScale& a) {
    const int64_t upscaled = int64_t(a.factor) * a.source, den = 2 * int64_t(a.output);
    for (int o = 0; o < a.output; ++o) {
        const int64_t num = (2 * int64_t(o) + 1) * upscaled - a.output;
        const int64_t i = num / den;
        const int next = int((num % den * AxisScale::one + den / 2) / den);
        const int from = int(i / a.factor), to = int(std::min(i + 1, upscaled - 1) / a.factor);
        if (from == to || next == 0)
            add(a, from, {AxisScale::one});
        else if (next == AxisScale::one)
            add(a, to, {AxisScale::one});
        else
            add(a, from, {AxisScale::one - next, next});
    }
}

// Each output pixel the average of the source it covers: output pixel o covers [o, o + 1) *
// source / output, in units of 1 / output [o * source, (o + 1) * source); source pixel j covers
// [j * output, (j + 1) * output). Weights rounded from their running sum, so that they add up.
void scale_down(AxisScale& a) {
    const int64_t s = a.source, n = a.output;
    for (int o = 0; o < a.output; ++o) {
        const int64_t begin = o * s, end = (o + 1) * s;
        int first = int(begin / n);
        const int last = int((end - 1) / n);
        a.pixels.push_back({first, 0, int(a.weight.size())});
        int64_t covered = 0;
        int given = 0;
        for (int j = first; j <= last; ++j) {
            covered += std::min(end, (j + 1) * n) - std::max(begin, j * n);
            const int upto = int((covered * AxisScale::one + s / 2) / s);
            const int w = upto - given;
            given = upto;
            AxisScale::Pixel& p = a.pixels.back();
            if (w == 0 && p.count == 0) {  // nothing of it shows: start at the next
                p.first = j + 1;
                continue;
            }
            a.weight.push_back(uint16_t(w));
            ++p.count;
        }
        AxisScale::Pixel& p = a.pixels.back();
        while (p.count > 1 && a.weight.back() == 0) {  // nor of the last
            a.weight.pop_back();
            --p.count;
        }
    }
}

}  // namespace

AxisScale axis_scale(int source, int output) {
    AxisScale a;
    if (source <= 0 || output <= 0) return a;
    a.source = source;
    a.output = output;
    a.pixels.reserve(size_t(output));
    if (output >= source) {
        a.factor = (output + source - 1) / source;
        scale_up(a);
    } else {
        scale_down(a);
    }
    return a;
}

MousePoint mouse_point(const Rect& area, int window_x, int window_y) {
    if (area.w <= 0 || area.h <= 0) return {};
    long x = long(window_x - area.x) * 640 / area.w;
    long y = long(window_y - area.y) * 350 / area.h;
    return {int(std::clamp(x, 0L, 639L)), int(std::clamp(y, 0L, 349L))};
}

}  // namespace host

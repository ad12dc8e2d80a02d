#include "host/shared/scaled_picture.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace host {

namespace {

// Rounds two 16-bit lanes of weighted sums (in 256ths) to their bytes.
constexpr uint32_t half = 0x00800080u;

// The four bytes of two pixels mixed, b's share wb of 256: two lanes of two channels at a time,
// each lane at most 255 * 256 + 128, so that none carries into the next.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t wb) {
    const uint32_t wa = AxisScale::one - wb;
    const uint32_t low = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb + half) >> 8) & 0x00FF00FFu;
    const uint32_t high = (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb + half) & 0xFF00FF00u;
    return low | high;
}

// Two rows of pixels mixed byte by byte, b's share wb of 256. Where the compiler has vectors of the
// machine (SSE2 on x86-64, NEON on ARM, WebAssembly's SIMD), sixteen bytes (four pixels) at a
// time in 16-bit lanes; else a pixel at a time, equal pixels copied.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Words16 __attribute__((vector_size(32)));

void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t wb, uint32_t* out, int n) {
    const uint16_t wa16 = uint16_t(AxisScale::one - wb), wb16 = uint16_t(wb);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        Bytes16 va, vb;
        std::memcpy(&va, a + x, 16);
        std::memcpy(&vb, b + x, 16);
        const Words16 sum =
            __builtin_convertvector(va, Words16) * wa16 + __builtin_convertvector(vb, Words16) * wb16 + uint16_t(128);
        const Bytes16 r = __builtin_convertvector(sum >> 8, Bytes16);
        std::memcpy(out + x, &r, 16);
    }
    for (; x < n; ++x) out[x] = mix(a[x], b[x], wb);
}
#else
void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t wb, uint32_t* out, int n) {
    for (int x = 0; x < n; ++x) out[x] = a[x] == b[x] ? a[x] : mix(a[x], b[x], wb);
}
#endif

// Any number of rows `stride` pixels apart at x, weights adding up to 256 (an area average).
inline uint32_t blend(const uint32_t* first, size_t stride, const uint16_t* weights, int count) {
    uint32_t low = half, high = half;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = first[size_t(i) * stride];
        low += (c & 0x00FF00FFu) * weights[i];
        high += ((c >> 8) & 0x00FF00FFu) * weights[i];
    }
    return ((low >> 8) & 0x00FF00FFu) | (high & 0xFF00FF00u);
}

void colour_table(const machine::Picture::Palette& palette, const PixelFormat32& f, uint32_t* colours) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = &palette.rgb[size_t(i) * 3];
        colours[i] =
            uint32_t(c[0]) << f.red_shift | uint32_t(c[1]) << f.green_shift | uint32_t(c[2]) << f.blue_shift | f.opaque;
    }
}

// A source row of indices, each pixel K times across.
template <int K>
void copy_across(const uint8_t* in, int n, const uint32_t* colours, uint32_t* out) {
    for (int i = 0; i < n; ++i, out += K) {
        const uint32_t c = colours[in[i]];
        for (int j = 0; j < K; ++j) out[j] = c;
    }
}

// One source row of indices across the area: scaled up, a run of output pixels of each source
// pixel's colour, after an output pixel blended across its left edge where there is one; scaled
// down, each output pixel's average.
void scale_across(const ScaledPicture& s, const uint8_t* in, const uint32_t* colours, uint32_t* out) {
    const AxisScale& x = s.x;
    if (x.output % x.source == 0) {  // a whole multiple: plain copies
        switch (x.factor) {
        case 1:
            return copy_across<1>(in, x.source, colours, out);
        case 2:
            return copy_across<2>(in, x.source, colours, out);
        case 3:
            return copy_across<3>(in, x.source, colours, out);
        case 4:
            return copy_across<4>(in, x.source, colours, out);
        default:
            for (int i = 0; i < x.source; ++i)
                std::fill_n(out + size_t(i) * size_t(x.factor), x.factor, colours[in[i]]);
            return;
        }
    }
    if (x.output > x.source) {
        uint32_t before = colours[in[0]];
        for (int j = 0; j < x.source; ++j) {
            const uint32_t c = colours[in[j]];
            const ScaledPicture::Run& r = s.runs[size_t(j)];
            if (r.edge) *out++ = before == c ? c : mix(before, c, r.edge);
            for (int i = 0; i < r.length; ++i) *out++ = c;
            before = c;
        }
        return;
    }
    const uint16_t* weight = x.weight.data();
    for (int o = 0; o < x.output; ++o) {
        const AxisScale::Pixel& t = x.pixels[size_t(o)];
        uint32_t low = half, high = half;
        for (int i = 0; i < t.count; ++i) {
            const uint32_t c = colours[in[t.first + i]];
            low += (c & 0x00FF00FFu) * weight[t.weights + i];
            high += ((c >> 8) & 0x00FF00FFu) * weight[t.weights + i];
        }
        out[o] = ((low >> 8) & 0x00FF00FFu) | (high & 0xFF00FF00u);
    }
}

// The runs of an upscaled axis: the output pixels in order are, for each source pixel, the one
// blended across its left edge (if any), then those of its colour alone.
std::vector<ScaledPicture::Run> runs_of(const AxisScale& x) {
    std::vector<ScaledPicture::Run> runs(size_t(x.source));
    if (x.output <= x.source) return runs;
    for (const AxisScale::Pixel& p : x.pixels) {
        if (p.count == 1)
            ++runs[size_t(p.first)].length;
        else
            runs[size_t(p.first + 1)].edge = x.weight[size_t(p.weights + 1)];
    }
    return runs;
}

// Output pixels o0..o1-1 of one source row of indices, each the blend of its source pixels.
void scale_part(const AxisScale& x, const uint8_t* in, const uint32_t* colours, uint32_t* out, int o0, int o1) {
    const uint16_t* weight = x.weight.data();
    for (int o = o0; o < o1; ++o) {
        const AxisScale::Pixel& t = x.pixels[size_t(o)];
        uint32_t low = half, high = half;
        for (int i = 0; i < t.count; ++i) {
            const uint32_t c = colours[in[t.first + i]];
            low += (c & 0x00FF00FFu) * weight[t.weights + i];
            high += ((c >> 8) & 0x00FF00FFu) * weight[t.weights + i];
        }
        out[o] = ((low >> 8) & 0x00FF00FFu) | (high & 0xFF00FF00u);
    }
}

// Columns o0..o1-1 of an output row from the scaled rows it shows (`t` on the vertical axis).
void scale_down_columns(const ScaledPicture& s, const AxisScale::Pixel& t, uint32_t* row, int o0, int o1) {
    if (o1 <= o0) return;
    const int width = s.width;
    const uint32_t* a = &s.lines[size_t(t.first) * size_t(width)];
    if (t.count == 1) {
        std::memcpy(row + o0, a + o0, size_t(o1 - o0) * 4);
    } else if (t.count == 2) {
        mix_rows(a + o0, a + width + o0, s.y.weight[size_t(t.weights + 1)], row + o0, o1 - o0);
    } else {
        const uint16_t* w = &s.y.weight[size_t(t.weights)];
        for (int x = o0; x < o1; ++x) row[x] = blend(a + x, size_t(width), w, t.count);
    }
}

// The smallest move of the source across that is a whole number of output pixels and meets the
// same weights again (the scaling repeats every `unit` source pixels); 0 where it is too coarse
// for the moves a view makes (a byte of a 16-colour screen is 8 pixels).
int move_unit(const AxisScale& x) {
    const int unit = x.source / std::gcd(x.source, x.output);
    return unit <= 8 ? unit : 0;
}

// What a move of k source pixels keeps of a row's output pixels (ScaledPicture::Move): an
// output pixel whose source pixels all lie where the moved row still shows the row before, and
// whose pixel d further on showed them moved by k, in the same weights.
const ScaledPicture::Move& move_of(ScaledPicture& s, int k) {
    for (const ScaledPicture::Move& m : s.moves)
        if (m.k == k) return m;
    const AxisScale& x = s.x;
    ScaledPicture::Move m;
    m.k = k;
    m.d = int(int64_t(k) * x.output / x.source);
    const int low = std::max(0, -k), high = std::min(x.source, x.source - k);
    auto kept = [&](int o) {
        const int e = o + m.d;
        if (e < 0 || e >= x.output) return false;
        const AxisScale::Pixel &a = x.pixels[size_t(o)], &b = x.pixels[size_t(e)];
        if (a.first < low || a.first + a.count > high || b.first != a.first + k || b.count != a.count) return false;
        for (int i = 0; i < a.count; ++i)
            if (x.weight[size_t(a.weights + i)] != x.weight[size_t(b.weights + i)]) return false;
        return true;
    };
    if (k > 0) {
        while (m.end < x.output && kept(m.end)) ++m.end;
    } else {
        m.first = m.end = x.output;
        while (m.first > 0 && kept(m.first - 1)) --m.first;
    }
    s.moves.push_back(m);
    return s.moves.back();
}

}  // namespace

std::vector<RowSpan> draw_scaled(ScaledPicture& s, const machine::Picture& picture, int width, int height,
                                 const PixelFormat32& format, uint8_t* out, int pitch, bool everything) {
    std::vector<RowSpan> spans;
    if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return spans;
    if (everything || s.width != width || s.height != height || s.x.source != picture.width ||
        s.y.source != picture.height || !(s.format == format)) {
        s.width = width;
        s.height = height;
        s.format = format;
        s.x = axis_scale(picture.width, width);
        s.runs = runs_of(s.x);
        s.y = axis_scale(picture.height, height);
        s.lines.assign(size_t(width) * size_t(picture.height), 0);
        s.moves.clear();
        s.shown = ShownRows{};  // every row anew
    }
    take_changed_rows(s.shown, picture, s.changed, move_unit(s.x));
    s.left = s.right = 0;
    if (s.changed.count == 0) return spans;
    // The output columns that show a changed source column.
    s.left = 0;
    s.right = width;
    while (s.left < width && s.x.pixels[size_t(s.left)].first + s.x.pixels[size_t(s.left)].count <= s.changed.left)
        ++s.left;
    while (s.right > s.left && s.x.pixels[size_t(s.right - 1)].first >= s.changed.right) --s.right;

    // The rows that changed, across: a moved row moved where it stands, the strip that came into
    // view scaled.
    uint32_t colours[256];
    size_t table_of = SIZE_MAX;
    for (int y = s.changed.first; y < s.changed.end; ++y) {
        if (!s.changed.row[size_t(y)]) continue;
        const size_t p = palette_of_row(picture, y);
        if (p != table_of) {
            colour_table(picture.palettes[p], format, colours);
            table_of = p;
        }
        const uint8_t* in = &picture.pixels[size_t(y) * size_t(picture.width)];
        uint32_t* line = &s.lines[size_t(y) * size_t(width)];
        if (const int k = s.changed.shift[size_t(y)]) {
            const ScaledPicture::Move& m = move_of(s, k);
            if (m.end > m.first) std::memmove(line + m.first, line + m.first + m.d, size_t(m.end - m.first) * 4);
            scale_part(s.x, in, colours, line, 0, m.first);
            scale_part(s.x, in, colours, line, m.end, width);
        } else {
            scale_across(s, in, colours, line);
        }
    }

    // Down: the output rows that show a changed source row; one that shows only rows moved alike
    // is moved where it stands, with the new strip drawn.
    for (int o = 0; o < height; ++o) {
        const AxisScale::Pixel& t = s.y.pixels[size_t(o)];
        bool dirty = false;
        for (int i = 0; i < t.count && !dirty; ++i) dirty = s.changed.row[size_t(t.first + i)] != 0;
        if (!dirty) continue;
        uint32_t* row = reinterpret_cast<uint32_t*>(out + size_t(o) * size_t(pitch));
        int k = s.changed.shift[size_t(t.first)];
        for (int i = 1; i < t.count && k; ++i)
            if (s.changed.shift[size_t(t.first + i)] != k) k = 0;
        if (k) {
            const ScaledPicture::Move& m = move_of(s, k);
            if (m.end > m.first) std::memmove(row + m.first, row + m.first + m.d, size_t(m.end - m.first) * 4);
            scale_down_columns(s, t, row, 0, m.first);
            scale_down_columns(s, t, row, m.end, width);
        } else {
            scale_down_columns(s, t, row, 0, width);
        }
        if (!spans.empty() && spans.back().end == o)
            spans.back().end = o + 1;
        else
            spans.push_back({o, o + 1});
    }
    return spans;
}

}  // namespace host

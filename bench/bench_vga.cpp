// Speed of the VGA model: making a frame in each mode, a frame that shows what the last one
// showed, a frame whose picture is not asked for, and latch-copy bytes (a read and a write in
// write mode 1). The frames' counter "realtime_ratio" is how many times faster than the
// 14.27 ms a frame lasts on the VGA the model makes it; "lines" the scan lines made a frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "machine/vga/vga.h"

namespace {

std::unique_ptr<machine::Vga> reading_screen() {
    auto vga = std::make_unique<machine::Vga>();
    machine::vga_init(*vga, 0);
    machine::vga_set_mode(*vga, 0x10, 0);
    // The reader's screen: 160-byte rows, split after line 249, a busy picture in all planes.
    machine::vga_out(*vga, 0x3D4, 0x13, 0);
    machine::vga_out(*vga, 0x3D5, 80, 0);
    machine::vga_out(*vga, 0x3D4, 0x18, 0);
    machine::vga_out(*vga, 0x3D5, 249, 0);
    machine::vga_out(*vga, 0x3D4, 0x07, 0);
    machine::vga_out(*vga, 0x3D5, uint8_t(vga->crtc[0x07] & ~0x10), 0);
    machine::vga_out(*vga, 0x3D4, 0x09, 0);
    machine::vga_out(*vga, 0x3D5, uint8_t(vga->crtc[0x09] & ~0x40), 0);
    for (int k = 0; k < 4; ++k) {
        for (unsigned o = 0; o < 65536; ++o) machine::vga_set_plane_byte(*vga, k, o, uint8_t(o * (k + 3) ^ (o >> 7)));
    }
    machine::vga_out(*vga, 0x3D4, 0x0C, 0);
    machine::vga_out(*vga, 0x3D5, 16040 >> 8, 0);
    machine::vga_out(*vga, 0x3D4, 0x0D, 0);
    machine::vga_out(*vga, 0x3D5, 16040 & 0xFF, 0);
    return vga;
}

double frame_seconds() { return double(machine::dots_per_frame) / double(machine::dot_clock_hz); }

void report(benchmark::State& state, const machine::Vga& vga, uint64_t lines_before) {
    state.counters["realtime_ratio"] =
        benchmark::Counter(frame_seconds() * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = double(vga.lines_made - lines_before) / double(state.iterations());
}

// Frames made in full and asked for: a DAC entry the picture shows changes in each vertical
// blank, as in a palette fade, and every frame counts as changed (so none is kept from the last).
// With `ask` false, the same frames pass with no picture asked for.
void frames_in_full(benchmark::State& state, machine::Vga& vga, bool ask = true) {
    uint64_t frame = 1;
    const uint64_t lines = vga.lines_made;
    for (auto _ : state) {
        const uint64_t blank = frame * machine::dots_per_frame - 10 * machine::dots_per_line;
        machine::vga_out(vga, 0x3C8, 1, blank);
        machine::vga_out(vga, 0x3C9, uint8_t(frame & 0x3F), blank);
        ++vga.changes;
        machine::vga_begin_frame(vga, frame * machine::dots_per_frame);
        if (ask) benchmark::DoNotOptimize(machine::vga_picture(vga).pixels.data());
        ++frame;
    }
    report(state, vga, lines);
}

void BM_Frame640x350(benchmark::State& state) {
    auto vga = reading_screen();
    frames_in_full(state, *vga);
}
BENCHMARK(BM_Frame640x350)->Unit(benchmark::kMicrosecond);

void BM_Frame320x200(benchmark::State& state) {
    auto vga = std::make_unique<machine::Vga>();
    machine::vga_init(*vga, 0);
    machine::vga_set_mode(*vga, 0x13, 0);
    for (int k = 0; k < 4; ++k) {
        for (unsigned o = 0; o < 65536; ++o) machine::vga_set_plane_byte(*vga, k, o, uint8_t(o * (k + 3) ^ (o >> 7)));
    }
    frames_in_full(state, *vga);
}
BENCHMARK(BM_Frame320x200)->Unit(benchmark::kMicrosecond);

void BM_FrameText720x400(benchmark::State& state) {
    auto vga = std::make_unique<machine::Vga>();
    machine::vga_init(*vga, 0);
    for (uint16_t o = 0; o < 4000; ++o) machine::vga_text_write(*vga, o, uint8_t(o * 7 + (o & 1) * 13), 0);
    frames_in_full(state, *vga);
}
BENCHMARK(BM_FrameText720x400)->Unit(benchmark::kMicrosecond);

// The reading screen left alone: every frame shows what the last one showed.
void BM_UnchangedFrame640x350(benchmark::State& state) {
    auto vga = reading_screen();
    machine::vga_begin_frame(*vga, machine::dots_per_frame);
    machine::vga_begin_frame(*vga, 2 * machine::dots_per_frame);
    uint64_t frame = 3;
    const uint64_t lines = vga->lines_made;
    for (auto _ : state) {
        machine::vga_begin_frame(*vga, frame * machine::dots_per_frame);
        ++frame;
        benchmark::DoNotOptimize(machine::vga_picture(*vga).pixels.data());
    }
    report(state, *vga, lines);
}
BENCHMARK(BM_UnchangedFrame640x350)->Unit(benchmark::kMicrosecond);

// The same changes every frame with no picture asked for.
void BM_FrameNotAskedFor640x350(benchmark::State& state) {
    auto vga = reading_screen();
    frames_in_full(state, *vga, false);
}
BENCHMARK(BM_FrameNotAskedFor640x350)->Unit(benchmark::kMicrosecond);

void BM_LatchCopyMillionBytes(benchmark::State& state) {
    auto vga = reading_screen();
    machine::vga_out(*vga, 0x3CE, 0x05, 0);
    machine::vga_out(*vga, 0x3CF, 0x01, 0);
    uint64_t t = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < 1'000'000; ++i) {
            const uint16_t from = uint16_t(56000 + i % 2160);
            machine::vga_read(*vga, from, t);
            machine::vga_write(*vga, uint16_t(16000 + i % 40000), 0, t);
            t += 2;  // a little virtual time per access, so the beam moves as it does in use
        }
        benchmark::DoNotOptimize(vga->planes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1'000'000);
}
BENCHMARK(BM_LatchCopyMillionBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Speed of the VGA model: making one 640x350 frame, and latch-copy bytes (a read and a write in
// write mode 1). The frame's counter "realtime_ratio" is how many times faster than the 14.27 ms
// a frame lasts on the VGA the model makes it.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/vga.h"

namespace {

std::unique_ptr<pc::Vga> reading_screen() {
    auto vga = std::make_unique<pc::Vga>();
    pc::vga_init(*vga, 0);
    pc::vga_set_mode(*vga, 0x10, 0);
    // The reader's screen: 160-byte rows, split after line 249, a busy picture in all planes.
    pc::vga_out(*vga, 0x3D4, 0x13, 0);
    pc::vga_out(*vga, 0x3D5, 80, 0);
    pc::vga_out(*vga, 0x3D4, 0x18, 0);
    pc::vga_out(*vga, 0x3D5, 249, 0);
    vga->crtc[0x07] &= uint8_t(~0x10);
    vga->crtc[0x09] &= uint8_t(~0x40);
    for (int k = 0; k < 4; ++k) {
        for (unsigned o = 0; o < 65536; ++o) vga->planes[k][o] = uint8_t(o * (k + 3) ^ (o >> 7));
    }
    pc::vga_out(*vga, 0x3D4, 0x0C, 0);
    pc::vga_out(*vga, 0x3D5, 16040 >> 8, 0);
    pc::vga_out(*vga, 0x3D4, 0x0D, 0);
    pc::vga_out(*vga, 0x3D5, 16040 & 0xFF, 0);
    return vga;
}

void BM_Frame640x350(benchmark::State& state) {
    auto vga = reading_screen();
    uint64_t frame = 1;
    for (auto _ : state) {
        pc::vga_begin_frame(*vga, frame * pc::dots_per_frame);
        ++frame;
        benchmark::DoNotOptimize(vga->shown.rgb.data());
    }
    const double frame_seconds = double(pc::dots_per_frame) / double(pc::dot_clock_hz);
    state.counters["realtime_ratio"] =
        benchmark::Counter(frame_seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame640x350)->Unit(benchmark::kMicrosecond);

void BM_LatchCopyMillionBytes(benchmark::State& state) {
    auto vga = reading_screen();
    pc::vga_out(*vga, 0x3CE, 0x05, 0);
    pc::vga_out(*vga, 0x3CF, 0x01, 0);
    uint64_t t = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < 1'000'000; ++i) {
            const uint16_t from = uint16_t(56000 + i % 2160);
            pc::vga_read(*vga, from, t);
            pc::vga_write(*vga, uint16_t(16000 + i % 40000), 0, t);
            t += 2;  // a little virtual time per access, so the beam moves as it does in use
        }
        benchmark::DoNotOptimize(vga->planes[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1'000'000);
}
BENCHMARK(BM_LatchCopyMillionBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

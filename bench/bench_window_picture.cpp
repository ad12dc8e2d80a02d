// The window host's own drawing when no graphics processor scales for it (a virtual display):
// the picture scaled into the window's pixels by the CPU (host/shared/scaled_picture.h). The
// picture is the sample's contents; per frame: a page turn's (its 219 scan lines of pages slide
// by 16 pixels), a fade's (every row changes colour), and one where nothing changed; at the
// default window (1280x960), full screen on 1920x1080 (1440x1080) and a 1366x768 laptop's screen
// (1024x768), and the area of that screen where a byte of the picture is whole output pixels
// (960x720). The counter core_percent is the share of one core that drawing 70.086 such frames
// a second takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/shared/scaled_picture.h"
#include "program/shell/shell.h"
#include "support/harness.h"

namespace {

std::filesystem::path build_dir() {
    const char* d = std::getenv("VORX_BUILD_DIR");
    if (d && *d) return d;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The picture shown once the contents wait for input.
std::optional<machine::Picture> contents_picture() {
    harness::Run reader;
    reader.steps = harness::steps("idle\npress n\nwait 64\nwait 130\nidle\nshot contents\n");
    reader.options.directory = (build_dir() / "sample").string();
    reader.options.sound = false;
    reader.start(vorx::program_main);
    auto shot = reader.shots.find("contents");
    if (shot == reader.shots.end()) return std::nullopt;
    return shot->second;
}

enum Change { turn, fade, none };

void BM_DrawScaled(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const Change change = Change(state.range(2));
    static const std::optional<machine::Picture> contents = contents_picture();
    if (!contents) {
        state.SkipWithError("the contents were never shown");
        return;
    }
    machine::Picture p = *contents;
    const machine::Picture::Palette colours = p.palettes[0];
    std::vector<uint8_t> window(size_t(w) * size_t(h) * 4);
    host::ScaledPicture scaled;
    host::draw_scaled(scaled, p, w, h, host::PixelFormat32{}, window.data(), w * 4, true);
    uint8_t step = 0;
    for (auto _ : state) {
        ++step;
        if (change == turn) {
            for (int y = 40; y < 259; ++y) {
                uint8_t* row = &p.pixels[size_t(y) * 640];
                std::rotate(row, row + 16, row + 640);
            }
        } else if (change == fade) {
            for (size_t i = 0; i < colours.rgb.size(); ++i) p.palettes[0].rgb[i] = uint8_t(colours.rgb[i] * step / 255);
        }
        auto spans = host::draw_scaled(scaled, p, w, h, host::PixelFormat32{}, window.data(), w * 4, false);
        benchmark::DoNotOptimize(spans);
        benchmark::ClobberMemory();
    }
    state.counters["core_percent"] = benchmark::Counter(
        1.0 / (100 * 70.086), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawScaled)
    ->ArgNames({"w", "h", "change"})
    ->Args({1280, 960, turn})
    ->Args({1280, 960, fade})
    ->Args({1280, 960, none})
    ->Args({1440, 1080, turn})
    ->Args({1440, 1080, fade})
    ->Args({1024, 768, turn})
    ->Args({1024, 768, fade})
    ->Args({960, 720, turn})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

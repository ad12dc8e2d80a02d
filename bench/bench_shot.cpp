// A shot written: the picture of the sample magazine's contents (640x350, as the tour's shots
// show it) written as a PNG file, as the script's `shot`, `record` and the window's F12 write
// it. The goal is under 0.5 ms a shot.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "host/shared/png_file.h"
#include "machine/host_interface.h"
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

void BM_ShotWritten(benchmark::State& state) {
    const std::optional<machine::Picture> picture = contents_picture();
    if (!picture) {
        state.SkipWithError("the contents were never shown");
        return;
    }
    harness::TempDir folder("vorx-bench-shot");
    // A new file each time, as a tour's shots and a recording's frames are.
    std::string error;
    uint64_t n = 0;
    for (auto _ : state) {
        if (!host::write_png((folder / (std::to_string(n++) + ".png")).string(), *picture, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["bytes"] = double(std::filesystem::file_size(folder / "0.png"));
}
BENCHMARK(BM_ShotWritten)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// A shot written: the picture of the sample magazine's contents (640x350, as the tour's shots
// show it) written as a PNG file, as the script's `shot`, `record` and the window's F12 write
// it. The goal is under 0.5 ms a shot.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "host/png_file.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "machine/host_interface.h"
#include "program/shell/shell.h"

namespace {

std::filesystem::path build_dir() {
    const char* d = std::getenv("VORX_BUILD_DIR");
    if (d && *d) return d;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// Keeps the picture shown when the script has run out (the contents, waiting for input).
class ShotHost : public machine::Host {
public:
    explicit ShotHost(std::vector<host::Step> steps) : runner_(std::move(steps)) {}
    void frame(machine::Machine& machine) override {
        runner_.frame(machine);
        if (runner_.closed() && !kept) kept = machine::picture(machine);
    }
    void console(const uint8_t*, size_t) override {}
    std::optional<machine::Picture> kept;

private:
    host::ScriptRunner runner_;
};

std::optional<machine::Picture> contents_picture() {
    const char* script = "idle\npress n\nwait 64\nwait 130\nidle\n";
    ShotHost shot_host(host::parse_script(script).steps);
    machine::MachineOptions options;
    options.directory = (build_dir() / "sample").string();
    options.sound = false;
    machine::MachinePtr machine = machine::create_machine(options, shot_host);
    machine::run(*machine, vorx::program_main);
    return shot_host.kept;
}

void BM_ShotWritten(benchmark::State& state) {
    const std::optional<machine::Picture> picture = contents_picture();
    if (!picture) {
        state.SkipWithError("the contents were never shown");
        return;
    }
    char pattern[] = "/tmp/vorx-bench-shot-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // A new file each time, as a tour's shots and a recording's frames are.
    std::string error;
    uint64_t n = 0;
    for (auto _ : state) {
        if (!host::write_png(std::string(pattern) + "/" + std::to_string(n++) + ".png", *picture, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["bytes"] = double(std::filesystem::file_size(std::string(pattern) + "/0.png"));
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_ShotWritten)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The sample magazine's tour (sample/tour.script), read headless on the machine as fast as it
// goes, against the real time its frames would take at 70.086 Hz. Nothing is recorded: the
// tour's `shot` steps are left out. Counters per run:
//   frames     frames the tour takes
//   virtual_s  the time those frames take on the PC
//   speed      virtual seconds per wall second: how many times faster than real time
// The goal is a speed of at least 500.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "../tests/sample/tour_run.h"
#include "kit/kit_files.h"

namespace {

// The build folder: $VORX_BUILD_DIR, else the one this benchmark was built in (build/bench/..).
std::filesystem::path build_dir() {
    const char* d = std::getenv("VORX_BUILD_DIR");
    if (d && *d) return d;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

void tour(benchmark::State& state) {
    const std::filesystem::path magazine = build_dir() / "sample";
    kit::Bytes script = kit::read_file(build_dir() / "sample-src/tour.script");
    double frames = 0, virtual_s = 0, wall_s = 0;
    for (auto _ : state) {
        sample_test::TourResult r = sample_test::run_tour(magazine, std::string(script.begin(), script.end()), false);
        if (r.exit_code != 0) state.SkipWithError("the tour did not end with exit code 0");
        frames += double(r.frames);
        virtual_s += r.virtual_seconds;
        wall_s += r.wall_seconds;
    }
    const double n = double(state.iterations());
    state.counters["frames"] = frames / n;
    state.counters["virtual_s"] = virtual_s / n;
    state.counters["wall_s"] = wall_s / n;
    state.counters["speed"] = (frames / 70.086) / wall_s;  // real time of the frames / wall time
}
BENCHMARK(tour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// The sample magazine's tour (sample/tour.script), read headless on the machine as fast as it
// goes, against the real time its frames would take at 70.086 Hz. Counters per run:
//   frames     frames the tour takes
//   virtual_s  the time those frames take on the PC
//   speed      virtual seconds per wall second: how many times faster than real time
// `tour` runs it in this process with the `shot` steps left out (nothing is recorded).
// `tour_as_make_run_reads_it` runs build/vorx as `make run` does without a display (its shots
// and tour.wav written into a temporary folder) and takes the figures from its --stats line,
// where wall_s is the machine's run and process_s the whole process from its start (its loading
// and its exit included, as a user waits for it), process_speed virtual seconds per second of it;
// its goal is a process_speed of at least 1000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/formats/kit_files.h"
#include "sample/tour_run.h"
#include "support/temp_dir.h"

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

// The run of `make run` without a display: tools/run_reader's command line, --stats read back.
void tour_as_make_run_reads_it(benchmark::State& state) {
    const std::filesystem::path build = build_dir();
    harness::TempDir temp("vorx-bench-tour");
    const std::filesystem::path& folder = temp.path();
    const std::string command = "cd '" + folder.string() + "' && '" + (build / "vorx").string() +
                                "' --headless --dir '" + (build / "sample").string() + "' --script '" +
                                (build / "sample-src/tour.script").string() +
                                "' --audio-out tour.wav --stats 2>&1 >console.txt";
    double frames = 0, virtual_s = 0, wall_s = 0, process_s = 0;
    for (auto _ : state) {
        std::FILE* run = popen(command.c_str(), "r");
        unsigned long long f = 0;
        double v = 0, w = 0, p = 0;
        const int read = run ? std::fscanf(run, "frames %llu virtual %lf wall %lf process %lf", &f, &v, &w, &p) : 0;
        const int status = run ? pclose(run) : -1;
        if (read != 4 || status != 0) {
            state.SkipWithError("the tour did not run to its end with --stats");
            break;
        }
        frames += double(f);
        virtual_s += v;
        wall_s += w;
        process_s += p;
    }
    const double n = double(state.iterations());
    state.counters["frames"] = frames / n;
    state.counters["virtual_s"] = virtual_s / n;
    state.counters["wall_s"] = wall_s / n;
    state.counters["speed"] = wall_s > 0 ? virtual_s / wall_s : 0.0;
    state.counters["process_s"] = process_s / n;
    state.counters["process_speed"] = process_s > 0 ? virtual_s / process_s : 0.0;
}
BENCHMARK(tour_as_make_run_reads_it)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

// The display engine against the clock: one draw_page, and one whole page turn (the incoming
// page drawn, then 41 slide steps), run headless on the machine. Reported per iteration: wall
// time (the benchmark's own), and the counters
//   virtual_ms   virtual time the operation takes on the modelled PC
//   speed        virtual seconds per wall second (how much faster than the PC it runs)
//   frame_ms     the longest wall time spent between two frame boundaries while measuring
// A turn takes 41 frames (585 ms) of virtual time; it is measured with the picture of every frame asked for, and none. The window host paces the machine frame by
// frame, so what must fit well under one frame (14.3 ms) of wall time is the work done between
// two frame boundaries: frame_ms. The turn's heaviest frame is the one that draws the page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "machine/host_interface.h"
#include "machine/machine.h"
#include "program/display/display.h"
#include "program/state.h"
#include "support/harness.h"
#include "support/magazine.h"
#include "support/reading_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the longest wall time between two frames while `measuring` is on (called at every frame
// boundary).
struct FrameTiming {
    bool measuring = false;
    Clock::time_point last{};
    int64_t longest_ns = 0;
    void frame() {
        Clock::time_point now = Clock::now();
        if (measuring && last != Clock::time_point{}) longest_ns = std::max<int64_t>(longest_ns, (now - last).count());
        last = now;
    }
};

std::vector<uint8_t> pattern(size_t size, int salt) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t((i * 7 + i / 640 * 3 + size_t(salt)) % 16);
    return b;
}

std::vector<kit::Entry> assets() {
    std::vector<uint8_t> font(4096);
    for (size_t i = 0; i < font.size(); ++i) font[i] = uint8_t(i * 37 + i / 16);
    return {{"fnt.fnt", font},
            {"ega.pal", pattern(48, 1)},
            {"dzial.raw", pattern(96000, 2)},
            {"logo.raw", pattern(17280, 3)},
            {"szp.raw", pattern(70720, 4)},
            {"dol.raw", pattern(64000, 5)}};
}

benchmark::State* current = nullptr;
void (*measured)() = nullptr;
machine::Machine* machine = nullptr;
FrameTiming* timing = nullptr;

void set_up_reading_screen() {
    test_support::set_up_reading_screen();
    vorx::ProgramState& s = vorx::state();
    for (size_t i = 0; i < vorx::page_text_size; ++i) s.page_text[i] = uint8_t(32 + i % 90);
    s.contents_mode = 1;
    s.current_page = 0;
    s.page_count = 6;
    s.scroll_state = 0;
    vorx::draw_page(0, 0);
    vorx::draw_page(1, 1);
    vorx::copy_logo(0);
    vorx::set_start_address(vorx::scroll_origin);
    vorx::fade_in();
}

// The program: set up once, then the measured operation once per iteration.
void program() {
    set_up_reading_screen();
    benchmark::State& state = *current;
    uint64_t dots = 0;
    int64_t wall_ns = 0;
    timing->measuring = true;
    for (auto _ : state) {
        uint64_t before = machine::virtual_dots(*machine);
        auto t0 = Clock::now();
        measured();
        wall_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        dots += machine::virtual_dots(*machine) - before;
    }
    timing->measuring = false;
    double virtual_s = double(dots) / double(machine::dot_clock_hz);
    state.counters["frame_ms"] = benchmark::Counter(double(timing->longest_ns) * 1e-6);
    state.counters["virtual_ms"] = benchmark::Counter(1000.0 * virtual_s / double(state.iterations()));
    state.counters["speed"] = benchmark::Counter(wall_ns > 0 ? virtual_s / (double(wall_ns) * 1e-9) : 0.0);
}

// With `pictures`, the host asks for the picture of every frame, as the window host does.
void run(benchmark::State& state, void (*operation)(), bool pictures = true) {
    test_support::Magazine mag({}, assets(), "vorx-bench");
    FrameTiming frame_timing;
    harness::Run reader;
    reader.options.directory = mag.path().string();
    reader.options.mouse = false;
    reader.options.player = false;
    reader.options.sound = false;
    reader.every_picture = pictures;
    reader.on_frame = [&frame_timing](machine::Machine&, uint64_t) { frame_timing.frame(); };
    current = &state;
    measured = operation;
    machine = &reader.machine();
    timing = &frame_timing;
    reader.start(program);
    machine = nullptr;
    timing = nullptr;
}

void draw_one_page() { vorx::draw_page(2, 2); }

// Forward while there is a page to turn to, then back, so that every iteration is one turn
// through all three scroll states and both jumps.
void turn_one_page() {
    static int8_t direction = 1;
    const vorx::ProgramState& s = vorx::state();
    if (s.current_page + direction < 0 || s.current_page + direction + 1 > s.page_count) direction = int8_t(-direction);
    vorx::turn_page(direction);
}

void BM_DrawPage(benchmark::State& state) { run(state, draw_one_page); }
void BM_PageTurn(benchmark::State& state) { run(state, turn_one_page); }
void BM_PageTurnNoPictureAsked(benchmark::State& state) { run(state, turn_one_page, false); }

}  // namespace

BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTurnNoPictureAsked)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

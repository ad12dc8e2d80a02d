// The machine's own cost: calls of the program into the machine, and whole frames of the loops
// the reader spends its time in, reported against the real time they stand for ("realtime":
// virtual seconds per wall second, how many times faster than the PC it runs).
#include <benchmark/benchmark.h>

#include "machine/core/machine_core.h"
#include "machine/host_interface.h"
#include "machine/machine.h"
#include "support/harness.h"

namespace {

// A benchmark's loop runs as the program of a fresh machine (the calls go to the machine that
// runs the program).
benchmark::State* g_state = nullptr;
machine::Machine* g_machine = nullptr;
void (*g_loop)(benchmark::State&, machine::Machine&) = nullptr;

void bench_program() { g_loop(*g_state, *g_machine); }

void in_machine(benchmark::State& state, void (*loop)(benchmark::State&, machine::Machine&)) {
    harness::Run run;
    g_state = &state;
    g_machine = &run.machine();
    g_loop = loop;
    run.start(bench_program);
    g_machine = nullptr;
}

void set_mode_10h() {
    machine::Registers r;
    r.ax = 0x0010;
    machine::interrupt(0x10, r);
}

void report_realtime(benchmark::State& state, const machine::Machine& m, uint64_t virtual_start) {
    state.counters["realtime"] = benchmark::Counter(double(m.clock.now - virtual_start) / double(machine::dot_clock_hz),
                                                    benchmark::Counter::kIsRate);
}

// One port write: the cheapest interrupt point.
void BM_PortWrite(benchmark::State& state) {
    in_machine(state, [](benchmark::State& state, machine::Machine&) {
        for (auto _ : state) machine::out8(0x3C8, 0);
        state.SetItemsProcessed(int64_t(state.iterations()));
    });
}
BENCHMARK(BM_PortWrite);

// A latch copy byte in write mode 1 (a read and a write of video memory).
void BM_LatchCopy(benchmark::State& state) {
    in_machine(state, [](benchmark::State& state, machine::Machine&) {
        set_mode_10h();
        machine::out16(0x3CE, 0x0105);
        uint16_t at = 0;
        for (auto _ : state) {
            machine::video_read(at);
            machine::video_write(uint16_t(at + 8000), 0);
            at = uint16_t((at + 1) % 8000);
        }
        state.SetItemsProcessed(int64_t(state.iterations()));
    });
}
BENCHMARK(BM_LatchCopy);

// The same copy in one call of 8000 bytes (video_latch_copy), per byte.
void BM_LatchCopyInOneCall(benchmark::State& state) {
    in_machine(state, [](benchmark::State& state, machine::Machine&) {
        set_mode_10h();
        machine::out16(0x3CE, 0x0105);
        for (auto _ : state) machine::video_latch_copy(0, 8000, 8000);
        state.SetItemsProcessed(int64_t(state.iterations()) * 8000);
    });
}
BENCHMARK(BM_LatchCopyInOneCall);

// A frame of the reader waiting for input: mouse polls and the shared byte, as the input wait
// does. With the picture of every frame asked for (the screen stays as it is: nothing is made), or none. Counter
// "lines": scan lines made a frame.
void idle_frames(benchmark::State& state, machine::Machine& m, bool pictures) {
    set_mode_10h();
    static_cast<harness::Run&>(m.host).every_picture = pictures;  // as a window host presenting every frame
    const uint64_t lines = m.vga.lines_made;
    uint8_t* shared = machine::data_segment() + 0x500;
    const uint64_t virtual_start = m.clock.now;
    for (auto _ : state) {
        const uint64_t frame = m.clock.frame;
        while (m.clock.frame == frame && machine::read_shared(*shared) == 0) {
            for (int i = 0; i < 4; ++i) {
                machine::Registers r;
                r.ax = 3;
                machine::interrupt(0x33, r);
            }
        }
    }
    report_realtime(state, m, virtual_start);
    state.counters["lines"] = double(m.vga.lines_made - lines) / double(state.iterations());
}
void BM_IdleFrame(benchmark::State& state) {
    in_machine(state, [](benchmark::State& state, machine::Machine& m) { idle_frames(state, m, true); });
}
void BM_IdleFrameNoPictureAsked(benchmark::State& state) {
    in_machine(state, [](benchmark::State& state, machine::Machine& m) { idle_frames(state, m, false); });
}
BENCHMARK(BM_IdleFrame);
BENCHMARK(BM_IdleFrameNoPictureAsked);

// A frame of an animation step: a retrace wait on the status port and 40 register writes.
void BM_RetraceWaitFrame(benchmark::State& state) {
    in_machine(state, [](benchmark::State& state, machine::Machine& m) {
        set_mode_10h();
        const uint64_t virtual_start = m.clock.now;
        for (auto _ : state) {
            while (machine::in8(0x3DA) & 8) {}
            while (!(machine::in8(0x3DA) & 8)) {}
            for (int i = 0; i < 40; ++i) machine::out16(0x3D4, 0x000C);
        }
        report_realtime(state, m, virtual_start);
    });
}
BENCHMARK(BM_RetraceWaitFrame);

}  // namespace

BENCHMARK_MAIN();

// The machine's DOS on the magazine's files: one read of an archive entry as the program's
// archive reader makes it (open vorx.AVD for reading and writing, move to the entry, read it,
// close), on the sample magazine. Counter "read_calls": the host read system calls one entry
// read costs (the kernel's count for the process, syscr of /proc/self/io).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/host_interface.h"
#include "machine/machine.h"
#include "support/harness.h"

namespace {

// The build folder: $VORX_BUILD_DIR, else the one this benchmark was built in (build/bench/..).
std::filesystem::path build_dir() {
    const char* d = std::getenv("VORX_BUILD_DIR");
    if (d && *d) return d;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The read system calls this process made so far (syscr of /proc/self/io).
long read_calls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return 0;
}

machine::Registers dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    machine::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.ds = machine::data_segment_selector();
    machine::interrupt(0x21, r);
    return r;
}

benchmark::State* g_state;

// The reads, as program code (the machine's calls are served while it runs a program).
void reads() {
    benchmark::State& state = *g_state;
    uint8_t* data = machine::data_segment();
    std::strcpy(reinterpret_cast<char*>(data + 0x100), "vorx.AVD");
    const long calls_before = read_calls();
    uint16_t at = 0;
    for (auto _ : state) {
        const machine::Registers opened = dos(0x3D02, 0, 0, 0x100);
        if (opened.carry) {
            state.SkipWithError("vorx.AVD does not open");
            break;
        }
        dos(0x4200, opened.ax, 0, at);
        dos(0x3F00, opened.ax, 680, 0x200);
        dos(0x3E00, opened.ax);
        at = uint16_t((at + 680) % 20000);
    }
    state.counters["read_calls"] =
        benchmark::Counter(double(read_calls() - calls_before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()));
    machine::exit_program(0);
}

void BM_ArchiveEntryRead(benchmark::State& state) {
    harness::Run reader;
    reader.options.directory = (build_dir() / "sample").string();
    reader.options.mouse = false;
    reader.options.player = false;
    reader.options.sound = false;
    g_state = &state;
    reader.start(&reads);
}
BENCHMARK(BM_ArchiveEntryRead);

}  // namespace

BENCHMARK_MAIN();

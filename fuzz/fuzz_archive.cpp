// Fuzzes the archive reader: the input is vorx.AVD. The program looks up the name of the first
// directory record (so that found entries are reached as often as missing ones) and, for inputs
// whose last byte is odd, a fixed name as well (a missing entry's report beeps, and the beeps
// take virtual time, so not every input pays for one); it reads through each handle with counts
// taken from the input, into a buffer guarded on both sides. Any write outside the counted bytes, a position that leaves the entry, or a result
// above the count aborts.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "machine/host_interface.h"
#include "machine/magazine_files.h"
#include "program/archive/archive.h"
#include "program/state.h"
#include "support/harness.h"

namespace {

const uint8_t* input;
size_t input_size;

constexpr size_t guard = 64;
constexpr uint8_t fill = 0xC3;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_archive: %s\n", what);
        std::abort();
    }
}

void read_some(vorx::ArchiveHandle& h, uint16_t count_seed) {
    uint8_t* area = vorx::state().page_text;
    const size_t area_size = vorx::page_text_size;
    int32_t count = int32_t(count_seed % (area_size - 2 * guard));
    std::memset(area, fill, area_size);
    int32_t before = h.position;
    int32_t got = vorx::read_entry(h, area + guard, count);
    check(got <= count || count < 0, "result above the count");
    for (size_t i = 0; i < guard; ++i) check(area[i] == fill, "write before the destination");
    for (size_t i = guard + size_t(count > 0 ? count : 0); i < area_size; ++i)
        check(area[i] == fill, "write past the count");
    if (h.size > 0 && before >= 0 && before < h.size)
        check(h.position >= 0 && h.position < h.size, "position left the entry");
}

void program() {
    // The archive is read in the graphics modes too. In mode 13h with the screen switched off
    // (sequencer clocking mode, bit 5) the machine's frames are the cheapest to make, and the
    // beeps of the reports let many frames pass.
    machine::Registers mode;
    mode.ax = 0x0013;
    machine::interrupt(0x10, mode);
    machine::out8(0x3C4, 0x01);
    machine::out8(0x3C5, uint8_t(machine::in8(0x3C5) | 0x20));
    const char* fixed = "fnt.fnt";
    int lookups = input_size > 0 && (input[input_size - 1] & 1) ? 2 : 1;
    std::string first;
    if (input_size >= 3) {
        size_t n = input[2] > 12 ? 12 : input[2];
        if (input_size >= 3 + n) first.assign(reinterpret_cast<const char*>(input + 3), n);
    }
    size_t cursor = input_size > 23 ? 23 : input_size;
    auto next16 = [&] {
        uint16_t v = 0;
        if (cursor + 1 < input_size) v = uint16_t(input[cursor] | (input[cursor + 1] << 8));
        cursor += 2;
        return v;
    };
    for (int k = 0; k < lookups; ++k) {
        vorx::ArchiveHandle h{};
        auto name = vorx::pascal(fixed);
        if (k == 0) {  // the name as stored, with its bytes (NULs included)
            name.length = uint8_t(first.size());
            std::memcpy(name.chars, first.data(), first.size());
        }
        int32_t r = vorx::open_entry(h, name, vorx::pascal("vorx"));
        check(r == 1 || r == -2 || r == -3, "open_entry result");
        for (int i = 0; i < 4; ++i) read_some(h, next16());
    }
    machine::exit_program(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The archive is a packed file held in memory: no folder is made (nothing is written).
    auto files = std::make_shared<machine::FilesInMemory>();
    files->add("vorx.AVD", std::vector<uint8_t>(data, data + size));
    input = data;
    input_size = size;

    harness::Run run;
    machine::MachineOptions& options = run.options;
    options.directory = "/nonexistent/vorx-fuzz-archive";
    options.packed = files;
    options.mouse = false;
    options.player = false;
    options.sound = false;
    check(run.start(&program) == 0, "the program did not end with 0");
    return 0;
}

// Fuzz target for packed pictures: the input is decoded straight from memory (its first two
// bytes give the destination) and loaded as the archive entry "mag.adp" through the loader.
// Neither may write outside picture memory or the heap buffer, nor read past the input.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/formats/archive_writer.h"
#include "machine/host_interface.h"
#include "machine/machine.h"
#include "machine/magazine_files.h"
#include "program/intro/intro.h"
#include "program/state.h"
#include "support/harness.h"

namespace {

const std::vector<uint8_t>* g_input;

void program() {
    vorx::reset_state();
    machine::Registers regs;
    regs.ax = 0x0013;
    machine::interrupt(0x10, regs);
    const std::vector<uint8_t>& in = *g_input;
    if (in.size() >= 2) {
        uint16_t destination = uint16_t(in[0] | in[1] << 8);
        size_t count = in.size() - 2;
        // The packed bytes in a heap block of exactly their size, so a read past them is caught.
        machine::FarPtr block = machine::heap_allocate(uint32_t(count ? count : 1), machine::call_site(99, 1));
        uint8_t* packed = machine::memory(block);
        std::copy(in.begin() + 2, in.end(), packed);
        vorx::decode_packed(packed, uint16_t(count), destination);
        machine::heap_release(block, uint32_t(count ? count : 1));
    }
    vorx::load_packed_picture("mag", 0);
    machine::exit_program(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    std::vector<uint8_t> input(data, data + size);
    g_input = &input;
    // The archive is a packed file held in memory: no folder is made (nothing is written).
    auto files = std::make_shared<machine::FilesInMemory>();
    files->add("vorx.AVD", kit::build_archive({{"mag.adp", input}}));

    harness::Run run;
    machine::MachineOptions& options = run.options;
    options.directory = "/nonexistent/vorx-fuzz-packed";
    options.packed = files;
    options.sound = false;
    run.start(program);
    return 0;
}

// Fuzz target for packed pictures: the input is decoded straight from memory (its first two
// bytes give the destination) and loaded as the archive entry "mag.adp" through the loader.
// Neither may write outside picture memory or the heap buffer, nor read past the input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "kit/archive_writer.h"
#include "platform/host_interface.h"
#include "platform/machine.h"
#include "shell/state.h"

namespace {

class QuietHost : public pc::Host {
public:
    void frame(pc::Machine&) override {}
    void console(const uint8_t*, size_t) override {}
};

const std::vector<uint8_t>* g_input;

void program() {
    vorx::reset_state();
    pc::Registers regs;
    regs.ax = 0x0013;
    pc::interrupt(0x10, regs);
    const std::vector<uint8_t>& in = *g_input;
    if (in.size() >= 2) {
        uint16_t destination = uint16_t(in[0] | in[1] << 8);
        size_t count = in.size() - 2;
        // The packed bytes in a heap block of exactly their size, so a read past them is caught.
        pc::FarPtr block = pc::heap_allocate(uint32_t(count ? count : 1), pc::call_site(99, 1));
        uint8_t* packed = pc::memory(block);
        std::copy(in.begin() + 2, in.end(), packed);
        vorx::decode_packed(packed, uint16_t(count), destination);
        pc::heap_release(block, uint32_t(count ? count : 1));
    }
    vorx::load_packed_picture("mag", 0);
    pc::exit_program(0);
}

std::filesystem::path magazine_dir() {
    static std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorx-fuzz-packed-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    std::vector<uint8_t> input(data, data + size);
    g_input = &input;
    std::filesystem::path dir = magazine_dir();
    kit::write_file_atomic(dir / "vorx.AVD", kit::build_archive({{"mag.adp", input}}));

    QuietHost host;
    pc::MachineOptions options;
    options.directory = dir.string();
    options.sound = false;
    pc::MachinePtr machine = pc::create_machine(options, host);
    pc::run(*machine, program);
    return 0;
}

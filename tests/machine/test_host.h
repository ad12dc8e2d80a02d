// A tiny host for the machine's tests: records console bytes, counts frames, and lets a test
// act at frame boundaries (press keys, move the mouse, close the machine).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "machine/host_interface.h"
#include "machine/machine.h"
#include "machine/machine_core.h"

namespace machine_test {

class TestHost : public machine::Host {
public:
    void frame(machine::Machine& m) override {
        ++frames;
        if (on_frame) on_frame(m, frames);
    }
    void console(const uint8_t* bytes, size_t count) override { output.append(reinterpret_cast<const char*>(bytes), count); }

    std::string output;
    uint64_t frames = 0;
    std::function<void(machine::Machine&, uint64_t)> on_frame;
};

// A fresh empty directory under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorx-machine-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string path;
};

// A machine with a test host; the program runs through run().
struct Rig {
    explicit Rig(machine::MachineOptions options = {}) : machine(machine::create_machine(options, host)) {}
    int run(void (*program)()) { return machine::run(*machine, program); }
    machine::Machine& m() { return *machine; }

    TestHost host;
    machine::MachinePtr machine;
};

// Spends `dots` of virtual time in interrupt points (reads of a port nothing answers).
inline void spend(uint64_t dots) {
    machine::Machine& m = machine::current_machine();
    const uint64_t end = m.clock.now + dots;
    while (m.clock.now < end) machine::in8(0x80);
}

inline machine::MachineOptions options_in(const std::string& directory) {
    machine::MachineOptions o;
    o.directory = directory;
    return o;
}

// Places a string in the data segment at `offset` and returns its far address.
inline machine::FarPtr put_string(uint16_t offset, const std::string& text, bool terminate = true) {
    uint8_t* ds = machine::data_segment();
    std::copy(text.begin(), text.end(), ds + offset);
    if (terminate) ds[offset + text.size()] = 0;
    return machine::FarPtr{offset, machine::data_segment_selector()};
}

// int 21h with the given AX, DS:DX = the string, other registers as given.
inline machine::Registers dos(uint16_t ax, machine::FarPtr name, uint16_t bx = 0, uint16_t cx = 0) {
    machine::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds = name.segment;
    r.dx = name.offset;
    machine::interrupt(0x21, r);
    return r;
}

// Reads a trace written to a temporary file back as lines.
class TraceFile {
public:
    TraceFile() : file(std::tmpfile()) {}
    ~TraceFile() { std::fclose(file); }
    std::vector<std::string> lines() const {
        std::fflush(file);
        std::rewind(file);
        std::vector<std::string> out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file)) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    std::FILE* file;
};

}  // namespace machine_test

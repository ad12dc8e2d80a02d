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

#include "platform/host_interface.h"
#include "platform/machine.h"
#include "platform/machine_core.h"

namespace machine_test {

class TestHost : public pc::Host {
public:
    void frame(pc::Machine& m) override {
        ++frames;
        if (on_frame) on_frame(m, frames);
    }
    void console(const uint8_t* bytes, size_t count) override { output.append(reinterpret_cast<const char*>(bytes), count); }

    std::string output;
    uint64_t frames = 0;
    std::function<void(pc::Machine&, uint64_t)> on_frame;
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
    explicit Rig(pc::MachineOptions options = {}) : machine(pc::create_machine(options, host)) {}
    int run(void (*program)()) { return pc::run(*machine, program); }
    pc::Machine& m() { return *machine; }

    TestHost host;
    pc::MachinePtr machine;
};

// Spends `dots` of virtual time in interrupt points (reads of a port nothing answers).
inline void spend(uint64_t dots) {
    pc::Machine& m = pc::current_machine();
    const uint64_t end = m.clock.now + dots;
    while (m.clock.now < end) pc::in8(0x80);
}

inline pc::MachineOptions options_in(const std::string& directory) {
    pc::MachineOptions o;
    o.directory = directory;
    return o;
}

// Places a string in the data segment at `offset` and returns its far address.
inline pc::FarPtr put_string(uint16_t offset, const std::string& text, bool terminate = true) {
    uint8_t* ds = pc::data_segment();
    std::copy(text.begin(), text.end(), ds + offset);
    if (terminate) ds[offset + text.size()] = 0;
    return pc::FarPtr{offset, pc::data_segment_selector()};
}

// int 21h with the given AX, DS:DX = the string, other registers as given.
inline pc::Registers dos(uint16_t ax, pc::FarPtr name, uint16_t bx = 0, uint16_t cx = 0) {
    pc::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds = name.segment;
    r.dx = name.offset;
    pc::interrupt(0x21, r);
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

// Helpers of the machine's tests, which run their programs through harness::Run: virtual time
// spent in interrupt points, DOS calls on strings in the data segment, a trace file read back.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "machine/core/machine_core.h"
#include "machine/host_interface.h"
#include "machine/machine.h"
#include "support/harness.h"

namespace machine_test {

// Spends `dots` of virtual time in interrupt points (reads of a port nothing answers).
inline void spend(uint64_t dots) {
    machine::Machine& m = machine::current_machine();
    const uint64_t end = m.clock.now + dots;
    while (m.clock.now < end) machine::in8(0x80);
}

// Spends the rest of the frame in interrupt points: the next call is the first of a new frame,
// after the host's turn at the boundary (where a host changes the magazine's files).
inline void to_next_frame() {
    machine::Machine& m = machine::current_machine();
    spend(m.clock.next_frame - m.clock.now);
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

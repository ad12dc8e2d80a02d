// Running program code on a machine inside the test process, with a host that hands every frame
// to the test. The program is a plain function (a lambda without captures); it talks to the
// test through globals.
#pragma once

#include <functional>
#include <string>

#include "machine/host_interface.h"

namespace intro_test {

class FrameHost : public machine::Host {
public:
    // Called at every frame boundary with the frame that has just been completed.
    std::function<void(machine::Machine&)> on_frame;
    std::string console_bytes;

    void frame(machine::Machine& machine) override {
        if (on_frame) on_frame(machine);
    }
    void console(const uint8_t* bytes, size_t count) override {
        console_bytes.append(reinterpret_cast<const char*>(bytes), count);
    }
};

inline int run_program(void (*program)(), FrameHost& host, machine::MachineOptions options = {}) {
    machine::MachinePtr machine = machine::create_machine(options, host);
    return machine::run(*machine, program);
}

}  // namespace intro_test

// The DOS console as the hosts pass it on: the program's bytes in code page 852, written to
// standard output raw, or converted to UTF-8 when standard output is a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace host {

class ConsoleOutput {
public:
    // utf8: convert (for a terminal); otherwise the bytes go out unchanged.
    ConsoleOutput(std::FILE* out, bool utf8) : out_(out), utf8_(utf8) {}
    void write(const uint8_t* bytes, size_t count);
    // Passes on what was written since the last flush (the window host does so every frame, so
    // that a pipe sees the dialog's lines while the reader runs).
    void flush();

private:
    std::FILE* out_;
    bool utf8_;
    bool pending_ = false;
};

}  // namespace host

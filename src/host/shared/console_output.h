// The DOS console as the hosts pass it on: the program's bytes in code page 852, written to
// standard output raw, or converted to UTF-8 when standard output is a terminal; or converted to
// UTF-8 and handed to a function of the host's (the web page's console).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace host {

class ConsoleOutput {
public:
    // utf8: convert (for a terminal); otherwise the bytes go out unchanged.
    ConsoleOutput(std::FILE* out, bool utf8) : out_(out), utf8_(utf8) {}
    // The text, converted, to `show` as it comes.
    using Shower = void (*)(const char* text, size_t length);
    explicit ConsoleOutput(Shower show) : show_(show), utf8_(true) {}
    void write(const uint8_t* bytes, size_t count);
    // Passes on what was written since the last flush (the window host does so every frame, so
    // that a pipe sees the dialog's lines while the reader runs).
    void flush();

private:
    std::FILE* out_ = nullptr;
    Shower show_ = nullptr;
    bool utf8_;
    bool pending_ = false;
};

}  // namespace host

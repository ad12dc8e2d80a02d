// The machine's sound as a WAV file (PCM, 16-bit, stereo, 44,100 Hz), written as the run goes:
// gathered in blocks that a worker thread of the writer's own writes in order. A block that
// cannot be written fails a later write(), when a block after the next is handed over (at the
// same point of every run), or else close(). The header's sizes are filled in by close(); until
// then they stand at zero.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/shared/background_writes.h"

namespace host {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, std::string& error);
    bool is_open() const { return file_ != nullptr; }
    // Interleaved stereo samples (count is the number of int16 values, left and right).
    bool write(const int16_t* samples, size_t count, std::string& error);
    // Fixes the header and closes the file.
    bool close(std::string& error);

    uint64_t data_bytes() const { return data_bytes_; }

private:
    // Hands the block gathered so far to the worker; false with the error of an earlier one.
    bool hand_over(std::string& error);

    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t data_bytes_ = 0;
    std::vector<uint8_t> block_;  // the header, then little-endian samples, on their way out
    BackgroundWrites writes_{1};  // one thread: the blocks are written in their order
};

}  // namespace host

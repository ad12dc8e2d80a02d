// The machine's sound as a WAV file (PCM, 16-bit, stereo, 44,100 Hz), written as the run goes.
// The header's sizes are filled in by close(); until then they stand at zero.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t data_bytes_ = 0;
    std::vector<uint8_t> buffer_;  // little-endian samples on their way out
};

}  // namespace host

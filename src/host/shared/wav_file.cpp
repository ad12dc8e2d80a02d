/*
 * Gathers samples in memory and writes them to a WAV file through a background queue. open() puts
 * a header with a zero data size at the front of the first block, write() appends samples and
 * passes full blocks to hand_over(), and close() sends the rest, takes every outcome and only then
 * rewrites the header with the real sizes.
 */
#include "host/shared/wav_file.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include "host/files/rewritten_file.h"
#include "machine/host_interface.h"

namespace host {

namespace {

constexpr uint32_t channels = 2;
constexpr uint32_t bits = 16;
constexpr uint32_t block_align = channels * bits / 8;
constexpr size_t header_size = 44;
// The largest data size the 32-bit RIFF sizes can state.
constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - (header_size - 8);

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

std::array<uint8_t, header_size> header(uint64_t data_bytes) {
    // Held at the maximum before 36 is added for the RIFF size: 4,294,967,259 + 36 is exactly
    // 0xFFFFFFFF, and one more would wrap to 0.
    uint32_t data = uint32_t(data_bytes > max_data_bytes ? max_data_bytes : data_bytes);
    std::array<uint8_t, header_size> h{};
    std::memcpy(&h[0], "RIFF", 4);
    put32(&h[4], uint32_t(header_size - 8) + data);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);  // fmt chunk size
    put16(&h[20], 1);   // PCM
    put16(&h[22], channels);
    put32(&h[24], uint32_t(machine::audio_rate_hz));
    put32(&h[28], uint32_t(machine::audio_rate_hz) * block_align);
    put16(&h[32], block_align);
    put16(&h[34], bits);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], data);
    return h;
}

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

// A block handed to the worker: some 0.37 s of sound.
constexpr size_t block_bytes = 64 * 1024;

}  // namespace

WavWriter::~WavWriter() {
    std::string ignored;
    close(ignored);
}

bool WavWriter::open(const std::string& path, std::string& error) {
    std::string ignored;
    // A file still open is finished first, and its error is dropped; a caller who needs it calls
    // close() before.
    close(ignored);
    path_ = path;
    data_bytes_ = 0;
    file_ = open_rewritten(path);
    if (!file_) {
        error = reason(path);
        return false;
    }
    // The header goes out with the first samples.
    auto h = header(0);
    // These 44 bytes count towards the block's size but not towards data_bytes_; close() adds them
    // to get the file's length.
    block_.assign(h.begin(), h.end());
    return true;
}

bool WavWriter::hand_over(std::string& error) {
    // Two blocks on their way at most: the oldest is waited for, and its outcome taken.
    while (writes_.pending() >= 2) {
        if (std::string failure = writes_.take_oldest(); !failure.empty()) {
            error = failure;
            return false;
        }
    }
    if (block_.empty()) return true;
    // The job holds its own copies of the file pointer and path and owns the block, so the members
    // can change while it waits. The reason is worded inside the job because errno belongs to the
    // thread that failed.
    writes_.add([file = file_, path = path_, block = std::move(block_)] {
        return std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0
                   ? std::string()
                   : reason(path);
    });
    // A moved-from vector has no promised content, so it is emptied before reuse. The spare eighth
    // leaves room for the write that crosses the block size.
    block_.clear();
    block_.reserve(block_bytes + block_bytes / 8);
    return true;
}

bool WavWriter::write(const int16_t* samples, size_t count, std::string& error) {
    if (!file_ || count == 0) return true;
    // The file's samples are little-endian: on a little-endian host they are the bytes the
    // machine gave, taken as they stand.
    const size_t size = count * 2;
    const size_t at = block_.size();
    block_.resize(at + size);
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&block_[at], samples, size);
    else
        for (size_t i = 0; i < count; ++i) put16(&block_[at + 2 * i], uint16_t(samples[i]));
    data_bytes_ += size;
    // A block is handed over whole once it reaches 65,536 bytes, so it may be longer; a write is
    // never split between two.
    return block_.size() < block_bytes || hand_over(error);
}

bool WavWriter::close(std::string& error) {
    if (!file_) return true;
    bool ok = hand_over(error);
    // Outcomes are taken even when hand_over() failed, since the jobs use the same FILE that is
    // sought and closed below. The first error is the one kept.
    if (std::string failure = writes_.take_all(); ok && !failure.empty()) {
        error = failure;
        ok = false;
    }
    if (ok) {
        auto h = header(data_bytes_);
        ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file_) == h.size() &&
             finish_rewritten(file_, long(h.size() + data_bytes_));
        if (!ok) error = reason(path_);
    }
    // Closed on every path, so a failed run does not leak the file; a close error is told only if
    // nothing failed before.
    if (std::fclose(file_) != 0 && ok) {
        error = reason(path_);
        ok = false;
    }
    // data_bytes_ is left alone, so data_bytes() still answers until the next open().
    file_ = nullptr;
    block_.clear();
    return ok;
}

}  // namespace host

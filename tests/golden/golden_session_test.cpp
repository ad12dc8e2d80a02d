// The golden session: session.script read on the sample magazine in this process, every frame's
// picture made, the sound produced and the trace written, and their digests compared with the
// ones kept in session.digests. What the program sees and what the machine shows and plays may
// only change on purpose: a change of the machine's inside leaves every digest as it was.
//
// The pictures' digests are of the colours each pixel shows (8-bit red, green, blue, row after
// row), so they do not depend on how a picture is held. The file lists the digest of frame 1 and
// then of every frame whose picture differs from the one before.
//
// To write the file anew after a change that is meant to change what is shown or heard:
//   VORX_GOLDEN_WRITE=1 build/tests/test_golden
// and read the difference before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "kit/formats/kit_files.h"
#include "machine/host_interface.h"
#include "program/shell/shell.h"
#include "support/harness.h"
#include "support/magazine.h"
#include "support/sample_copy.h"

namespace {

namespace fs = std::filesystem;

fs::path source_dir() { return fs::path(VORX_SOURCE_DIR); }

// A 64-bit digest of a byte stream, fed in pieces of any size (the same bytes give the same digest
// however they are cut).
class Digest {
public:
    void add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            word_ |= uint64_t(p[i]) << (8 * filled_);
            if (++filled_ == 8) mix();
        }
        bytes_ += size;
    }
    uint64_t value() const {
        Digest d = *this;
        d.word_ ^= uint64_t(d.bytes_) << 1 | 1;  // the length, and any bytes still waiting
        d.mix();
        uint64_t h = d.state_;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    }
    uint64_t bytes() const { return bytes_; }

private:
    void mix() {
        state_ ^= word_ * 0x87C37B91114253D5ull;
        state_ = (state_ << 31 | state_ >> 33) * 0x4CF5AD432745937Full + 0x52DCE729;
        word_ = 0;
        filled_ = 0;
    }
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
    uint64_t word_ = 0;
    int filled_ = 0;
    uint64_t bytes_ = 0;
};

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The colours a picture shows, as 8-bit red, green, blue, row after row.
uint64_t picture_digest(const machine::Picture& picture) {
    Digest d;
    const int size[2] = {picture.width, picture.height};
    d.add(size, sizeof size);
    const std::vector<uint8_t> rgb = machine::picture_rgb(picture);
    d.add(rgb.data(), rgb.size());
    return d.value();
}

// The digests of the session, as the golden file holds them.
std::string session_digests() {
    test_support::TempDir magazine("vorx-golden");
    test_support::copy_sample(magazine.path());

    const kit::Bytes script = kit::read_file(source_dir() / "tests/golden/session.script");
    host::ParsedScript parsed = host::parse_script(std::string(script.begin(), script.end()));
    if (parsed.error) throw std::runtime_error("session.script line " + std::to_string(parsed.error->line));
    harness::Run golden;
    golden.steps = std::move(parsed.steps);
    golden.keep_sound = true;
    std::vector<std::string> pictures;  // each picture that differs from the frame before
    uint64_t last_picture = 0;
    golden.on_frame = [&](machine::Machine& m, uint64_t frame) {
        const uint64_t d = picture_digest(machine::picture(m));
        if (pictures.empty() || d != last_picture)
            pictures.push_back("picture " + std::to_string(frame) + " " + hex(d));
        last_picture = d;
    };

    std::FILE* trace = std::tmpfile();
    if (!trace) throw std::runtime_error("no temporary file for the trace");
    golden.options.directory = magazine.path().string();
    golden.options.trace = trace;
    golden.options.sound = true;
    const int exit_code = golden.start(vorx::program_main);
    Digest console_digest, sound;
    console_digest.add(golden.output.data(), golden.output.size());
    sound.add(golden.sound.data(), golden.sound.size() * sizeof(int16_t));  // as the WAV file holds them

    Digest trace_digest;
    std::fflush(trace);
    std::rewind(trace);
    std::vector<char> buffer(1 << 16);
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), trace)) > 0;) trace_digest.add(buffer.data(), n);
    std::fclose(trace);

    std::ostringstream out;
    out << "# The digests of session.script on the sample magazine (golden_session_test.cpp).\n";
    out << "exit " << exit_code << "\n";
    out << "frames " << golden.frames << "\n";
    out << "console " << hex(console_digest.value()) << " " << console_digest.bytes() << "\n";
    out << "trace " << hex(trace_digest.value()) << " " << trace_digest.bytes() << "\n";
    out << "sound " << hex(sound.value()) << " " << sound.bytes() << "\n";
    for (const std::string& line : pictures) out << line << "\n";
    return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(GoldenSession, EveryPictureTheSoundTheTraceAndTheConsoleAreAsKept) {
    const fs::path golden_file = source_dir() / "tests/golden/session.digests";
    const std::string digests = session_digests();
    if (const char* w = std::getenv("VORX_GOLDEN_WRITE"); w && *w) {
        std::ofstream(golden_file, std::ios::binary) << digests;
        GTEST_SKIP() << "written " << golden_file;
    }
    const kit::Bytes kept_bytes = kit::read_file(golden_file);
    const std::vector<std::string> kept = lines_of(std::string(kept_bytes.begin(), kept_bytes.end()));
    const std::vector<std::string> now = lines_of(digests);
    // The first line that differs says where the session went another way.
    for (size_t i = 0; i < std::max(kept.size(), now.size()); ++i) {
        const std::string a = i < kept.size() ? kept[i] : "(nothing)";
        const std::string b = i < now.size() ? now[i] : "(nothing)";
        ASSERT_EQ(a, b) << "line " << i + 1 << " of " << golden_file;
    }
}

}  // namespace

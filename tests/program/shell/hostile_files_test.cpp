// Magazines whose files are not what they seem, read by build/vorx as a user starts it: a named
// pipe under each of the three names, a module packed by a compressor. Each run ends within its
// script, with what the program reports.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kit/formats/config_writer.h"
#include "kit/formats/kit_files.h"
#include "support/build_folder.h"
#include "support/magazine.h"
#include "support/run_vorx.h"
#include "support/scoped_env.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using kit::Bytes;

using test_support::sample_dir;

// The sample's archive and module, with vorx.cfg for the wavetable card.
class SampleCopy : public test_support::TempDir {
public:
    SampleCopy() : TempDir("vorx-hostile") {
        fs::copy_file(sample_dir() / "vorx.AVD", path() / "vorx.AVD");
        fs::copy_file(sample_dir() / "simply.mod", path() / "simply.mod");
        test_support::write_config(path(), {.sound_device = 7, .rate_value = 44000});
    }
};

const char* const read_through = "press n\nidle\nwait 70\npress esc\n";

// The loudest sample of a WAV file written by --audio-out.
int loudest(const fs::path& wav) {
    const Bytes b = kit::read_file(wav);
    int peak = 0;
    for (size_t i = 44; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(b[i] | (b[i + 1] << 8)))));
    return peak;
}

// A named pipe (with no one writing) in place of each file: never waited on, DOS answers
// "access denied". Without vorx.cfg the program stops with its report; without the archive it
// reports every entry and reads on; without the module it is silent.
TEST(HostileFiles, ANamedPipeUnderEachNameEndsTheRunWithinItsScript) {
    struct Case {
        const char* name;
        int exit_code;
        const char* console;  // the start of what the program wrote
        bool music;
    };
    const Case cases[] = {
        {"vorx.cfg", 5, "Runtime error 005 at 1001:0001.\r\n", false},
        {"vorx.AVD", 0, "Chcesz namieszac w setupie czy nie (t/n)?\r\nDysk wirtualny nie istnieje\r\n", true},
        {"simply.mod", 0, "Chcesz namieszac w setupie czy nie (t/n)?\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleCopy mag;
        fs::remove(mag / c.name);
        ASSERT_EQ(::mkfifo((mag / c.name).c_str(), 0644), 0);
        const fs::path wav = mag / "out.wav";
        test_support::VorxRun r = test_support::run_headless(mag.path(), read_through, {"--audio-out", wav.string()});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_EQ(r.out.substr(0, std::string(c.console).size()), c.console);
        if (c.exit_code == 0) {
            EXPECT_EQ(loudest(wav) > 0, c.music);
        }
        EXPECT_EQ(fs::status(mag / c.name).type(), fs::file_type::fifo);
    }
}

// `data` as a gzip file of stored deflate blocks.
Bytes gzip_stored(const Bytes& data) {
    Bytes out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
    for (size_t at = 0; at < data.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, data.size() - at);
        const bool last = at + n == data.size();
        out.push_back(last ? 1 : 0);
        out.insert(out.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
        if (last) break;
    }
    const uint32_t crc = test_support::crc32(data), size = uint32_t(data.size());
    for (uint32_t v : {crc, size})
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
    return out;
}

// The sample's module packed by gzip: the module library would unpack it into a temporary file
// of its own; the player refuses it as unplayable and stays silent, and no file appears in the
// temporary folder or beside the magazine.
TEST(HostileFiles, ACompressedModuleIsSilenceAndWritesNothing) {
    SampleCopy mag;
    const Bytes module = kit::read_file(mag / "simply.mod");
    kit::write_file_atomic(mag / "simply.mod", gzip_stored(module));
    test_support::TempDir tmp("vorx-tmpdir");
    const fs::path wav = tmp.path().parent_path() / (tmp.path().filename().string() + ".wav");
    test_support::VorxRun r;
    {
        const test_support::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
        r = test_support::run_headless(mag.path(), read_through, {"--audio-out", wav.string()});
    }
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(loudest(wav), 0);
    fs::remove(wav);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(mag.path()), fs::directory_iterator()), 3);

    // The same module unpacked plays.
    kit::write_file_atomic(mag / "simply.mod", module);
    r = test_support::run_headless(mag.path(), read_through, {"--audio-out", (mag / "out.wav").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_GT(loudest(mag / "out.wav"), 0);
}

}  // namespace

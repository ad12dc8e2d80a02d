// Fuzzes a whole magazine: the input is spread over a magazine folder, and a fixed session runs
// on it in the machine: the setup completed (the wavetable card, so that the module is played),
// the titles, moves on the contents, an article turned, back, Esc. A frame budget ends a run
// in which the program never waits for input.
//
// The input, in parts cut at each "VXFZ":
//   part 0            vorx.cfg as it stands (12 bytes for a good one; any length)
//   part 1.. : a first byte saying what the rest is
//     0x00-0xFD       the bytes of the sample archive's entry (that number modulo the entry
//                     count), in place of its own
//     0xFE            simply.mod
//     0xFF            bytes written over the start of the archive as built (its directory)
// The archive is the sample's (read from the build tree) with the entries replaced. Absent
// parts leave the sample's archive and module as they are.
//
// The seeds are made from the sample (VORX_FUZZ_WRITE_SEEDS=DIR fuzz_magazine writes them into
// DIR and exits; the build does this into its fuzz-seeds/ folder): the sample as it is, each
// entry replaced by its own bytes, the module, the directory.
//
// Beyond the sanitizers, a run must leave the folder holding the three files and, when the
// setup was saved, vorx.cfg exactly as the dialog wrote it: no temporary file, no half record.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/formats/archive_writer.h"
#include "kit/formats/kit_files.h"
#include "machine/host_interface.h"
#include "machine/machine.h"
#include "program/shell/shell.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr char separator[] = "VXFZ";
constexpr uint64_t frame_budget = 1500;  // 21 s of the PC's time; the sample's session takes 485

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_magazine: %s\n", what);
        std::abort();
    }
}

struct Sample {
    std::vector<kit::Entry> entries;
    kit::Bytes config, module;
};

const Sample& sample() {
    static const Sample s = [] {
        const fs::path dir = fs::path(VORX_BUILD_DIR) / "sample";
        Sample out;
        const kit::Bytes archive = kit::read_file(dir / "vorx.AVD");
        for (const kit::DirectoryRecord& r : kit::read_directory(archive))
            out.entries.push_back({r.name, kit::entry_data(archive, r)});
        out.config = kit::read_file(dir / "vorx.cfg");
        out.module = kit::read_file(dir / "simply.mod");
        return out;
    }();
    return s;
}

// The session: each key pressed once the program waits for input (the setup's keys through the
// BIOS, the rest through the program's handler).
struct Key {
    uint8_t scan;
    bool extended;
};
constexpr Key session[] = {
    {0x14, false},                                               // t: change the setup
    {0x07, false}, {0x0A, false}, {0x02, false}, {0x04, false},  // 6 (wavetable), port 9, IRQ 1, DMA 3
    {0x03, false},                                               // colour 2
    {0x50, true},  {0x50, true},  {0x4D, true},  {0x4B, true},   // contents: down, down, right, left
    {0x1C, false},                                               // Enter: the article
    {0x4D, true},  {0x4D, true},  {0x4B, true},                  // its pages: right, right, left
    {0x01, false},                                               // Esc: back to the contents
    {0x48, true},  {0x01, false},                                // up, Esc: the end
};
const uint8_t saved_record[12] = {7, 0, 0xE0, 0xAB, 3, 0, 1, 0, 0x90, 0x02, 2, 0};

// The session's keys, each pressed once the program waits for input (the script's idle).
std::vector<harness::Step> session_steps() {
    std::vector<harness::Step> steps;
    for (const Key& k : session) harness::press_when_idle(steps, {k.scan, k.extended});
    return steps;
}

std::vector<kit::Bytes> parts_of(const uint8_t* data, size_t size) {
    std::vector<kit::Bytes> parts(1);
    for (size_t i = 0; i < size;) {
        if (i + 4 <= size && std::memcmp(data + i, separator, 4) == 0) {
            parts.emplace_back();
            i += 4;
        } else {
            parts.back().push_back(data[i++]);
        }
    }
    return parts;
}

void write(const fs::path& file, const kit::Bytes& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    check(f != nullptr, "cannot write the magazine");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void write_seeds(const fs::path& dir) {
    fs::create_directories(dir);
    const Sample& s = sample();
    auto seed = [&](const std::string& name, int what, const kit::Bytes& bytes) {
        kit::Bytes b = s.config;
        if (what >= 0) {
            b.insert(b.end(), separator, separator + 4);
            b.push_back(uint8_t(what));
            b.insert(b.end(), bytes.begin(), bytes.end());
        }
        write(dir / name, b);
    };
    seed("sample", -1, {});
    for (size_t i = 0; i < s.entries.size(); ++i) seed("entry-" + s.entries[i].name, int(i), s.entries[i].data);
    seed("module", 0xFE, s.module);
    const kit::Bytes archive = kit::build_archive(s.entries);
    seed("directory", 0xFF,
         kit::Bytes(archive.begin(), archive.begin() + long(std::min<size_t>(archive.size(), 2 + 21 * 8))));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("VORX_FUZZ_WRITE_SEEDS")) {
        write_seeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Sample& s = sample();
    std::vector<kit::Bytes> parts = parts_of(data, size);
    std::vector<kit::Entry> entries = s.entries;
    kit::Bytes module = s.module, head;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        const uint8_t what = parts[i][0];
        kit::Bytes rest(parts[i].begin() + 1, parts[i].end());
        if (what == 0xFE)
            module = std::move(rest);
        else if (what == 0xFF)
            head = std::move(rest);
        else
            entries[what % entries.size()].data = std::move(rest);
    }
    kit::Bytes archive = kit::build_archive(entries);
    std::copy_n(head.begin(), std::min(head.size(), archive.size()), archive.begin());

    // The folder of this run's magazine, removed after it (libFuzzer ends a process without
    // running exit handlers, so nothing is kept for the process).
    const harness::TempDir folder("vorx-fuzz-magazine");
    const fs::path& dir = folder.path();
    write(dir / "vorx.cfg", parts[0]);
    write(dir / "vorx.AVD", archive);
    write(dir / "simply.mod", module);

    {
        harness::Run run;
        run.options.directory = dir.string();
        run.options.sound = true;  // the module is played and its sound made
        run.keep_sound = true;
        run.steps = session_steps();
        run.on_frame = [](machine::Machine& m, uint64_t frame) {
            if (frame > frame_budget) machine::request_close(m, 125);
        };
        run.start(&vorx::program_main);
    }

    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        ++files;
        const std::string name = e.path().filename().string();
        check(name == "vorx.cfg" || name == "vorx.AVD" || name == "simply.mod", "a file left in the folder");
    }
    check(files == 3, "a file of the magazine went");
    const kit::Bytes config = kit::read_file(dir / "vorx.cfg");
    check(config == parts[0] || config == kit::Bytes(saved_record, saved_record + 12), "vorx.cfg neither old nor new");
    return 0;
}

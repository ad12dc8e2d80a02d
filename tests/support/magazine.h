// Test magazines: a temporary directory holding vorx.cfg and vorx.AVD, written with the kit.
//
//   test_support::Magazine mag({.sound_device = 3, .colour_scheme = 2},
//                              {{"fnt.fnt", font_bytes}, {"ega.pal", palette_bytes}});
//   machine options: .directory = mag.path().string()
//
// Entry names are given as the reader asks for them ("fnt.fnt"); the kit stores them upper-cased
// and refuses names the reader could never find (over 12 characters, non-ASCII, duplicates).
// For directories the kit refuses on purpose (lower-case names, bad offsets) write the bytes of
// kit::build_raw_archive with write_bytes(). The directory is removed when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/formats/archive_writer.h"
#include "kit/formats/config_writer.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace test_support {

namespace fs = std::filesystem;

using harness::TempDir;

inline void write_config(const fs::path& dir, const kit::Config& config = {}) {
    auto b = kit::config_bytes(config);
    write_bytes(dir / "vorx.cfg", kit::Bytes(b.begin(), b.end()));
}

inline void write_archive(const fs::path& dir, const std::vector<kit::Entry>& entries) {
    write_bytes(dir / "vorx.AVD", kit::build_archive(entries));
}

// A magazine directory: vorx.cfg from config, vorx.AVD from entries (at least one entry).
class Magazine : public TempDir {
public:
    Magazine(const kit::Config& config, const std::vector<kit::Entry>& entries, const std::string& tag = "vorx-mag")
        : TempDir(tag) {
        write_config(path(), config);
        write_archive(path(), entries);
    }
    fs::path config_file() const { return path() / "vorx.cfg"; }
    fs::path archive_file() const { return path() / "vorx.AVD"; }
};

}  // namespace test_support

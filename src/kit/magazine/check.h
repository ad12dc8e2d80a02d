// Everything a reader would trip over in a magazine folder (vorx.cfg, vorx.AVD, simply.mod).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/archive_reader.h"
#include "kit/formats/kit_files.h"

namespace kit {

struct Problem {
    std::string entry;     // the file or entry it concerns: "vorx.cfg", "LOGO.RAW", "artspis.dat"
    std::string message;   // what is wrong and what the reader then does
    bool warning = false;  // read as it stands, only not as meant: does not fail a check
    std::string line() const { return entry + ": " + (warning ? "warning: " : "") + message; }
};

// The entries the reader loads, with the sizes it reads.
struct RequiredEntry {
    const char* name;
    size_t size;
};
extern const RequiredEntry required_entries[7];  // fnt.fnt ega.pal logo.raw szp.raw dol.raw dzial.raw artspis.dat
extern const char* const title_entries[2];       // mag.adp vorx.adp

// What a magazine that passes holds, for the closing line of a check.
struct MagazineSummary {
    int articles = 0;    // distinct article entries the contents name
    int pages = 0;       // their pages, as the reader counts them (a last partial page too)
    int lines_used = 0;  // contents records that show something or open an article
    std::string music;   // the module's format, channels and length, or "no music"
    std::string line() const;
};

// Problems (and warnings) in the order: the folder's files, configuration, module, archive,
// entries, contents table, articles. The folder's files are read only when they are plain files
// (a link to one is read through, and mentioned); of the archive only its directory and the
// entries checked are read.
std::vector<Problem> check_magazine(const std::filesystem::path& folder, MagazineSummary* summary = nullptr);

// The same on a folder's files as loaded: absent files are empty optionals.
struct MagazineFolder {
    std::optional<Bytes> config;
    bool config_read_only = false;
    std::optional<ArchiveReader> archive;
    std::optional<Bytes> module;  // simply.mod, or its start when it is larger than the player loads
    uint64_t module_size = 0;     // simply.mod's size (0: module->size())
};
std::vector<Problem> check_magazine(const MagazineFolder& folder, MagazineSummary* summary = nullptr);

// True when any of the problems is not a warning.
bool has_fault(const std::vector<Problem>& problems);

}  // namespace kit

// Everything a reader would trip over in a magazine folder (vorx.cfg, vorx.AVD, simply.mod).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit_files.h"

namespace kit {

struct Problem {
    std::string entry;    // the file or entry it concerns: "vorx.cfg", "LOGO.RAW", "artspis.dat"
    std::string message;  // what is wrong and what the reader then does
    std::string line() const { return entry + ": " + message; }
};

// The entries the reader loads, with the sizes it reads.
struct RequiredEntry {
    const char* name;
    size_t size;
};
extern const RequiredEntry required_entries[7];  // fnt.fnt ega.pal logo.raw szp.raw dol.raw dzial.raw artspis.dat
extern const char* const title_entries[2];        // mag.adp vorx.adp

// Problems in the order: configuration, module, archive, entries, contents table, articles.
std::vector<Problem> check_magazine(const std::filesystem::path& folder);

// The same on a folder's files as bytes: absent files are empty optionals.
struct MagazineFolder {
    std::optional<Bytes> config;
    bool config_read_only = false;
    std::optional<Bytes> archive;
    bool module = false;  // simply.mod is there
};
std::vector<Problem> check_magazine(const MagazineFolder& folder);

}  // namespace kit

// vorxkit pack ARCHIVE FILE...: an archive whose entries are the files, named by their base names.
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "kit/commands/commands.h"
#include "kit/formats/archive_writer.h"

namespace kit {

namespace {

const char* const pack_help =
    "usage: vorxkit pack ARCHIVE FILE...\n"
    "\n"
    "Writes ARCHIVE (a magazine's vorx.AVD) with one entry per FILE, in the order given.\n"
    "Each entry is named by its file's base name in upper case (fnt.fnt is stored as FNT.FNT,\n"
    "which is how the reader looks it up). A name must have 1 to 12 printable ASCII characters,\n"
    "no path separator, no leading '.' and no '..'; two files may not give the same name.\n"
    "On any error nothing is written and an existing ARCHIVE is left as it was.\n";

}  // namespace

int pack_command(const Args& args) {
    if (wants_help(args, pack_help)) return vorxkit_exit::done;
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
    if (args.size() < 2) throw UsageError("needs an archive and at least one file");
    std::vector<Entry> entries;
    for (size_t i = 1; i < args.size(); ++i) {
        std::filesystem::path file = args[i];
        std::string base = file.filename().string();
        try {
            stored_name(base);
        } catch (const KitError& e) {
            throw KitError(args[i] + ": " + e.what());
        }
        // An entry may be as large as the archive's 32-bit offsets allow.
        entries.push_back({base, read_file(file, uint64_t(INT32_MAX))});
    }
    write_file_atomic(args[0], build_archive(entries));
    return vorxkit_exit::done;
}

}  // namespace kit

// vorxkit list ARCHIVE: the directory, one entry a line.
#include <cinttypes>
#include <cstdio>

#include "common/archive_reader.h"
#include "common/shown_text.h"
#include "kit/commands/commands.h"

namespace kit {

namespace {

const char* const list_help =
    "usage: vorxkit list ARCHIVE\n"
    "\n"
    "Prints the directory of ARCHIVE: each record's stored name, the offset of its data in the\n"
    "file and its size in bytes, in directory order. Fails (exit code 1) when the directory is\n"
    "truncated or when an entry's data lies outside the file; such entries are marked.\n";

}  // namespace

// Prints every record first and fails afterwards, so that a damaged archive still gives its full
// listing with the bad entries marked. Opening the archive is the one step that can end the
// command before the first line.
int list_command(const Args& args) {
    if (wants_help(args, list_help)) return vorxkit_exit::done;
    // A lone "-" is let through as an archive name, as it is shorter than two characters; anything
    // longer with a leading dash is refused.
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) throw UsageError("needs exactly one archive");
    ArchiveReader archive = [&] {
        try {
            return ArchiveReader::open(args[0]);
        } catch (const KitError& e) {
            throw KitError(args[0] + ": " + e.what());
        }
    }();
    const auto& dir = archive.directory();
    // The widths 14, 10 and 10 are those of the rows below and must change with them.
    std::printf("%-14s %10s %10s\n", "name", "offset", "size");
    int outside = 0;
    for (const DirectoryRecord& r : dir) {
        bool inside = archive.inside(r);
        // The dots mark a name whose recorded length is over the limit.
        std::string name = r.name_length <= max_entry_name ? r.name : r.name + "...";
        std::printf("%-14s %10" PRId32 " %10" PRId32 "%s\n", vorx::shown_text(name).c_str(), r.offset, r.size,
                    inside ? "" : "  (outside the archive)");
        if (!inside) ++outside;
    }
    // Left until after the loop, so that the count covers the whole directory.
    if (outside)
        throw KitError(std::to_string(outside) + " entries lie outside the archive's " +
                       std::to_string(archive.size()) + " bytes");
    return vorxkit_exit::done;
}

}  // namespace kit

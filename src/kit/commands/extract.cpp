// vorxkit extract ARCHIVE [NAME...] [-C DIR]: entries as files in DIR, never anywhere else.
#include <cstdio>
#include <filesystem>
#include <set>

#include <sys/stat.h>

#include "common/archive_reader.h"
#include "kit/commands/commands.h"

namespace kit {

namespace {

const char* const extract_help =
    "usage: vorxkit extract ARCHIVE [NAME...] [-C DIR]\n"
    "\n"
    "Writes entries of ARCHIVE as files named by their stored names into DIR (default: the\n"
    "current directory, created when missing). Without NAMEs every entry is written; a NAME is\n"
    "looked up as the reader does (upper-cased, the first matching record). Stored names that\n"
    "are not plain file names (empty, or holding '/', '\\', '..', a NUL byte, or beginning with\n"
    "'.') are refused, as are entries whose data lies outside the archive and targets that\n"
    "exist as anything but a plain file (a symbolic link, a folder, a device); everything is\n"
    "checked before the first file is written. Only the directory and the entries written are\n"
    "read from ARCHIVE.\n";

// A stored name that is safe as a file name inside the target folder.
void check_safe(const DirectoryRecord& r) {
    // The first reason found is the one reported: "a/../b" is refused for its separator, not for
    // the dots. The empty name has to be ruled out before n[0] is looked at. Two dots anywhere are
    // enough, so "A..B" is refused as well.
    const std::string& n = r.name;
    std::string why;
    if (r.name_length > max_entry_name)
        why = "a name length over 12";
    else if (n.empty())
        why = "an empty name";
    else if (n.find('\0') != std::string::npos)
        why = "a NUL byte";
    else if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos)
        why = "a path separator";
    else if (n.find("..") != std::string::npos)
        why = "'..'";
    else if (n[0] == '.')
        why = "a leading '.'";
    if (!why.empty()) throw KitError("refusing entry " + quoted_text(n) + ": its stored name has " + why);
}

}  // namespace

// Runs in phases that must not be mixed: sort the arguments, open the archive, choose the records,
// check all of them, then write. Because the check loop ends before the write loop begins, one bad
// entry stops the command with no file written, not with half of them.
int extract_command(const Args& args) {
    if (wants_help(args, extract_help)) return vorxkit_exit::done;
    std::filesystem::path target = ".";
    Args positional;
    for (size_t i = 0; i < args.size(); ++i) {
        // The folder must be a word of its own: "-Cdir" falls to the next branch as an unknown
        // option. The last -C counts.
        if (args[i] == "-C") {
            if (++i == args.size()) throw UsageError("-C needs a directory");
            target = args[i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError("unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.empty()) throw UsageError("needs an archive");
    // Called on the spot, so that archive is initialised directly from open while the try covers
    // nothing else; an error in opening gets the archive's path in front.
    ArchiveReader archive = [&] {
        try {
            return ArchiveReader::open(positional[0]);
        } catch (const KitError& e) {
            throw KitError(positional[0] + ": " + e.what());
        }
    }();
    const auto& dir = archive.directory();

    // Holds pointers to records, not copies. Those taken from dir below are good only as long as
    // archive lives and its directory is left unchanged.
    std::vector<const DirectoryRecord*> chosen;
    // One positional argument is the archive alone, which means every entry; anything after it is
    // a NAME.
    if (positional.size() == 1) {
        std::set<std::string> seen;
        for (const DirectoryRecord& r : dir) {
            // Of two records named "A.TXT" the first is chosen and the second is announced and
            // skipped, since writing it would replace the first one's file. A record with an
            // over-long name is not compared at all: it is always chosen, and check_safe then
            // refuses the whole run.
            if (r.name_length <= max_entry_name && !seen.insert(r.name).second) {
                std::fprintf(stderr, "vorxkit extract: skipping a second entry %s (the reader finds only the first)\n",
                             quoted_text(r.name).c_str());
                continue;
            }
            chosen.push_back(&r);
        }
    } else {
        for (size_t i = 1; i < positional.size(); ++i) {
            // An unknown name ends the command here, before any checking or writing. A name given
            // twice is chosen twice and its file simply written twice.
            const DirectoryRecord* r = find_entry(dir, positional[i]);
            if (!r) throw KitError("no entry " + quoted_text(positional[i]) + " in " + positional[0]);
            chosen.push_back(r);
        }
    }
    // Everything is checked before the first file is written: each name, each entry's place in
    // the archive, and each target, which must be absent or a plain file (never a link, which
    // the write would follow out of the folder, nor a folder or a device).
    std::error_code ec;
    // The two tests differ on purpose: symlink_status sees a link itself, while is_directory
    // follows it. So a link to a folder is accepted as DIR, a link that leads nowhere is refused,
    // and a missing folder passes to be made later.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)) && !std::filesystem::is_directory(target))
        throw KitError(target.string() + ": not a folder");
    for (const DirectoryRecord* r : chosen) {
        check_safe(*r);
        if (!archive.inside(*r)) (void)archive.read(*r, 0);  // throws, naming the entry
        const std::string what = kind_of_special(target / r->name);
        if (!what.empty())
            throw KitError((target / r->name).string() + ": is " + what +
                           ", not a plain file; refusing to write entry " + r->name + " there (nothing written)");
    }
    // Made only after all the checks, so a refused run does not leave a new folder behind. The
    // error code is not looked at, because the next line tests what matters: whether a folder is
    // there now.
    std::filesystem::create_directories(target, ec);
    if (!std::filesystem::is_directory(target)) throw KitError(target.string() + ": not a folder and cannot be made");
    // Each entry goes to its file in pieces as read_pieces delivers them, so this loop never holds
    // a whole entry. If a write fails, the files finished before it stay.
    for (const DirectoryRecord* r : chosen)
        write_file_atomic(target / r->name, [&](const PieceWriter& write) { archive.read_pieces(*r, write); });
    return vorxkit_exit::done;
}

}  // namespace kit

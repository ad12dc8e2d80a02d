// vorxkit extract ARCHIVE [NAME...] [-C DIR]: entries as files in DIR, never anywhere else.
#include <cstdio>
#include <filesystem>
#include <set>

#include "kit/archive_writer.h"
#include "kit/commands.h"

namespace kit {

namespace {

const char* const extract_help =
    "usage: vorxkit extract ARCHIVE [NAME...] [-C DIR]\n"
    "\n"
    "Writes entries of ARCHIVE as files named by their stored names into DIR (default: the\n"
    "current directory, created when missing). Without NAMEs every entry is written; a NAME is\n"
    "looked up as the reader does (upper-cased, the first matching record). Stored names that\n"
    "are not plain file names (empty, or holding '/', '\\', '..', a NUL byte, or beginning with\n"
    "'.') are refused, as are entries whose data lies outside the archive; everything is checked\n"
    "before the first file is written.\n";

// A stored name that is safe as a file name inside the target folder.
void check_safe(const DirectoryRecord& r) {
    const std::string& n = r.name;
    std::string why;
    // The length byte is tested ahead of the name itself because read_directory cuts r.name to 12
    // bytes: a record announcing 13 would otherwise pass with a shortened name.
    if (r.name_length > max_entry_name) why = "a name length over 12";
    else if (n.empty()) why = "an empty name";
    else if (n.find('\0') != std::string::npos) why = "a NUL byte";
    else if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos) why = "a path separator";
    else if (n.find("..") != std::string::npos) why = "'..'";
    else if (n[0] == '.') why = "a leading '.'";
    if (!why.empty()) throw KitError("refusing entry " + printable(n) + ": its stored name has " + why);
}

}  // namespace

int extract_command(const Args& args) {
    if (wants_help(args)) {
        std::fputs(extract_help, stdout);
        return 0;
    }
    std::filesystem::path target = ".";
    Args positional;
    // Options and names may come in any order. -C takes the next argument whatever it looks like,
    // the last -C counts, and a lone "-" is taken as a name, not an option.
    for (size_t i = 0; i < args.size(); ++i) {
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
    Bytes archive = read_file(positional[0]);
    // chosen keeps pointers into dir, so dir must not grow or be moved from here on.
    auto dir = read_directory(archive);

    std::vector<const DirectoryRecord*> chosen;
    if (positional.size() == 1) {
        std::set<std::string> seen;
        for (const DirectoryRecord& r : dir) {
            // Two equal stored names would go to the same path, so the later one is dropped with a
            // warning. Records with an overlong length byte bypass this test and go on to
            // check_safe, which refuses them.
            if (r.name_length <= max_entry_name && !seen.insert(r.name).second) {
                std::fprintf(stderr, "vorxkit extract: skipping a second entry %s (the reader finds only the first)\n",
                             printable(r.name).c_str());
                continue;
            }
            chosen.push_back(&r);
        }
    } else {
        for (size_t i = 1; i < positional.size(); ++i) {
            // Index 0 is the archive itself, so the names start at 1. A name that is not found
            // ends the command before anything is written.
            const DirectoryRecord* r = find_entry(dir, positional[i]);
            if (!r) throw KitError("no entry " + printable(positional[i]) + " in " + positional[0]);
            chosen.push_back(r);
        }
    }
    // data[i] belongs to chosen[i]. Checking and copying the whole selection here means that one
    // bad entry stops the command before the folder is created.
    std::vector<Bytes> data;
    for (const DirectoryRecord* r : chosen) {
        check_safe(*r);
        data.push_back(entry_data(archive, *r));
    }
    std::error_code ec;
    // The error_code form keeps a failure from throwing; the is_directory test below decides,
    // whether the folder was there already or has just been made.
    std::filesystem::create_directories(target, ec);
    if (!std::filesystem::is_directory(target))
        throw KitError(target.string() + ": not a directory and cannot be created");
    for (size_t i = 0; i < chosen.size(); ++i) write_file_atomic(target / chosen[i]->name, data[i]);
    return 0;
}

}  // namespace kit

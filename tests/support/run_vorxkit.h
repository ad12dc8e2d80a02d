// Running the kit, build/vorxkit, from end-to-end tests, and what else the build made for them:
// the sample magazine and its sources.
//
//   test_support::KitRun r = test_support::vorxkit({"build", src.string(), "-o", out.string()});
//   EXPECT_EQ(r.exit_code, 0) << r.err;
//
// The build folder is build_dir() of support/build_folder.h.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/formats/archive_writer.h"
#include "support/build_folder.h"
#include "support/magazine.h"

namespace test_support {

namespace fs = std::filesystem;
using kit::Bytes;

struct KitRun {
    int exit_code;
    std::string out, err;
};

// text in single quotes for the shell, a quote within it closed, escaped and opened again.
inline std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// vorxkit with arguments, its output captured.
inline KitRun vorxkit(const std::vector<std::string>& args) {
    test_support::TempDir capture("vorxkit-run");
    std::string cmd = shell_quote((build_dir() / "vorxkit").string());
    for (const std::string& a : args) cmd += " " + shell_quote(a);
    cmd += " >" + shell_quote((capture / "out").string()) + " 2>" + shell_quote((capture / "err").string());
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(capture / "out"), read_text(capture / "err")};
}

// The sample's archive as entries, to break and write again.
inline std::vector<kit::Entry> sample_entries() {
    Bytes archive = kit::read_file(sample_dir() / "vorx.AVD");
    std::vector<kit::Entry> entries;
    for (const kit::DirectoryRecord& r : kit::read_directory(archive))
        entries.push_back({r.name, kit::entry_data(archive, r)});
    return entries;
}

inline kit::Entry& entry_named(std::vector<kit::Entry>& entries, const std::string& name) {
    for (kit::Entry& e : entries)
        if (e.name == name) return e;
    throw std::runtime_error("no entry " + name);
}

}  // namespace test_support

// Shared by the sample tests: where the build put things, and running vorxkit.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/formats/archive_writer.h"
#include "support/magazine.h"

namespace sample_test {

namespace fs = std::filesystem;
using kit::Bytes;

inline fs::path build_dir() {
    const char* d = std::getenv("VORX_BUILD_DIR");
    return d && *d ? fs::path(d) : fs::path(VORX_BUILD_DIR);
}
inline fs::path sample_dir() { return build_dir() / "sample"; }

struct KitRun {
    int exit_code;
    std::string out, err;
};

inline std::string slurp(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// vorxkit with arguments (each single-quoted for the shell), its output captured.
inline KitRun vorxkit(const std::vector<std::string>& args) {
    test_support::TempDir capture("vorxkit-run");
    std::string cmd = '\'' + (build_dir() / "vorxkit").string() + '\'';
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (capture / "out").string() + "' 2>'" + (capture / "err").string() + "'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(capture / "out"), slurp(capture / "err")};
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

}  // namespace sample_test

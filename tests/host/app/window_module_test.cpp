// The window host as a module: a headless reader loads no SDL, a window reader loads the module
// from beside the program or from its installation's folder of modules, and without it says so
// as without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "host/files/installation.h"
#include "support/magazine.h"
#include "support/run_vorx.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

struct Outcome {
    int exit_code = -1;
    std::string err;
};

// Runs `program` with the arguments and environment, standard input from /dev/null.
Outcome run(const fs::path& program, const std::vector<std::string>& args, const test_support::Environment& env,
            const fs::path& work) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path err = work / "stderr";
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Outcome r;
    r.exit_code = test_support::wait_process(test_support::start_process(argv, {in, out, error}, work, env));
    ::close(in);
    ::close(out);
    ::close(error);
    r.err = test_support::read_text(err);
    return r;
}

// A copy of the reader in bin/ of a folder of its own, as an installation under another prefix.
struct CopiedReader : TempDir {
    fs::path program = path() / "bin" / "vorx";
    fs::path magazine = path() / "magazine";
    CopiedReader() {
        fs::create_directories(program.parent_path());
        fs::copy_file(test_support::vorx_path(), program);
        fs::create_directories(magazine);
        test_support::write_config(magazine);
        test_support::write_bytes(magazine / "vorx.AVD", {});
    }
};

const test_support::Environment no_display = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};

// What the dynamic linker loads (LD_DEBUG=files) for a headless run: the reader's own libraries,
// none of SDL's.
TEST(WindowModule, AHeadlessRunLoadsNoSdl) {
    TempDir work;
    test_support::write_config(work.path());
    test_support::write_bytes(work / "vorx.AVD", {});
    test_support::write_bytes(work / "s", {'i', 'd', 'l', 'e', '\n'});
    Outcome r = run(test_support::vorx_path(), {"--headless", "--dir", work.path().string(), "--script", "s"},
                    {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", (work / "loaded").string()}}, work.path());
    EXPECT_EQ(r.exit_code, 130) << r.err;
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(work.path()))
        if (entry.path().filename().string().rfind("loaded", 0) == 0) loaded += test_support::read_text(entry.path());
    EXPECT_NE(loaded.find("libxmp"), std::string::npos) << loaded;  // the list is the run's
    EXPECT_EQ(loaded.find("SDL"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("vorx-window"), std::string::npos) << loaded;
}

// The module beside the program (a build folder), in the installation's folder of modules, or
// missing: without a display the window says "no display" once the module is loaded; without a
// module it says that in one line; exit code 3 either way. The headless reader needs no module.
TEST(WindowModule, FoundBesideTheProgramOrInstalledAndMissingSaysSo) {
    struct Case {
        const char* where;  // "beside", "installed", "none", "not a module"
        const char* said;   // the start of the one line on standard error
    };
    const Case cases[] = {
        {"beside", "vorx: no display"},
        {"installed", "vorx: no display"},
        {"none", "vorx: no window: its module cannot be loaded ("},
        {"not a module", "vorx: no window: its module cannot be loaded ("},
    };
    const fs::path module = test_support::build_dir() / "vorx-window.so";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        CopiedReader reader;
        const std::string where = c.where;
        const fs::path installed = fs::path(host::module_folder_beside(reader.program.string())) / "vorx-window.so";
        if (where == "beside") fs::copy_file(module, reader.program.parent_path() / "vorx-window.so");
        if (where == "installed") {
            fs::create_directories(installed.parent_path());
            fs::copy_file(module, installed);
        }
        if (where == "not a module") test_support::write_bytes(reader.program.parent_path() / "vorx-window.so", {1, 2});
        Outcome r = run(reader.program, {"--dir", reader.magazine.string()}, no_display, reader.path());
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

        test_support::write_bytes(reader / "s", {'i', 'd', 'l', 'e', '\n'});
        Outcome headless =
            run(reader.program, {"--headless", "--dir", reader.magazine.string(), "--script", "s"}, {}, reader.path());
        EXPECT_EQ(headless.exit_code, 130) << headless.err;
        EXPECT_EQ(headless.err, "");
    }
}

}  // namespace

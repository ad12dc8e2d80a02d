#include "kit/reader/reader_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "kit/formats/kit_files.h"

extern char** environ;

namespace kit {

namespace fs = std::filesystem;

namespace {

size_t files_in(const fs::path& folder) {
    std::error_code ec;
    size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

}  // namespace

ReaderRun run_reader_headless(const fs::path& reader, const fs::path& magazine, const fs::path& script,
                              const fs::path& work, const std::function<void(size_t files)>& watch) {
    ReaderRun run;
    const fs::path errors = work.parent_path() / "reader-errors.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    std::vector<std::string> args = {reader.string(), "--headless",      "--no-mouse", "--no-player",
                                     "--dir",         magazine.string(), "--script",   script.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        run.error = reader.string() + ": cannot start it: " + std::strerror(started);
        return run;
    }
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (watch) watch(files_in(work));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (watch) watch(files_in(work));
    run.exit_code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    try {
        Bytes e = read_file(errors, 64 << 10);
        run.error.assign(e.begin(), e.end());
    } catch (const KitError&) {}
    return run;
}

}  // namespace kit

/*
 * Starts the reader as a child process and collects its exit code and error output. start_reader
 * puts the process id, or the reason for failing, into a StartedReader together with the call, and
 * wait_reader needs both to follow the working folder and read the error file. A started reader
 * has to be waited for once, since waiting also releases its process entry. Splitting the two lets
 * a caller do other work while the reader runs.
 */
#include "kit/reader/reader_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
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

constexpr uint64_t error_limit = 64 << 10;
constexpr auto watch_period = std::chrono::milliseconds(20);

// Folders usually pass the X_OK test too, so the file type is checked first.
bool executable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Counts entries of every kind, subfolders included but not entered. A folder that cannot be
// opened, or an empty path, gives 0.
size_t files_in(const fs::path& folder) {
    std::error_code ec;
    size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// The "--" keeps a magazine path beginning with a dash from being read as an option.
std::vector<std::string> arguments(const ReaderCall& call) {
    std::vector<std::string> args = {call.reader.string(), "--headless"};
    if (!call.mouse) args.push_back("--no-mouse");
    if (!call.player) args.push_back("--no-player");
    for (const std::string& a :
         {std::string("--script"), call.script.string(), std::string("--"), call.magazine.string()})
        args.push_back(a);
    return args;
}

// The exit code of a process waited for, or reader_not_ended.
int exit_code_of(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : reader_not_ended; }

// The reader's environment: ours, but for its state folder (XDG_STATE_HOME), which is the
// kit's own folder beside the script: a run of the kit is no reading of the user's, and keeps
// neither a place nor a zip's setup where the user's reader would find them.
std::vector<std::string> reader_environment(const ReaderCall& call) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_STATE_HOME=", 15) != 0) env.emplace_back(*e);
    // Made absolute here because the child may change to call.work, where a relative path would
    // mean another folder. The inherited entry is left out above, so the name occurs once.
    env.push_back("XDG_STATE_HOME=" + fs::absolute(call.script.parent_path() / "reader-state").string());
    return env;
}

}  // namespace

fs::path find_reader() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && executable(exe.parent_path() / "vorx")) return exe.parent_path() / "vorx";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // With "/a:/b" this tries /a/vorx, then /b/vorx, and ends when from reaches 6, past the size
    // of 5. Empty entries are skipped, not taken as the current folder.
    for (size_t from = 0; from <= dirs.size();) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        fs::path dir = dirs.substr(from, to - from);
        if (!dir.empty() && executable(dir / "vorx")) return dir / "vorx";
        from = to + 1;
    }
    return {};
}

StartedReader start_reader(const ReaderCall& call) {
    StartedReader started;
    started.call = call;
    const std::string errors = call.errors.empty() ? std::string("/dev/null") : call.errors.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Truncated, so that messages of an earlier run are not read as this one's.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order added: the error file is opened before the folder changes, so
    // its relative path means the same file here and in wait_reader. The program itself is started
    // after the change, so a relative reader path is looked up from the work folder.
    if (!call.work.empty()) posix_spawn_file_actions_addchdir_np(&actions, call.work.c_str());
    std::vector<std::string> args = arguments(call);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn;
    // envp depends on env likewise.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = reader_environment(call);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The error is the return value, not errno, and PATH is not searched.
    const int error = posix_spawn(&pid, call.reader.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        started.why_not = call.reader.string() + ": cannot start it: " + std::strerror(error);
    else
        started.pid = pid;
    return started;
}

ReaderRun wait_reader(const StartedReader& started, const std::function<void(size_t files)>& watch) {
    ReaderRun run;
    if (started.pid < 0) {
        run.error = started.why_not;
        return run;
    }
    int status = 0;
    for (;;) {
        // Without watch this blocks until the reader ends; with it, 0 comes back while the reader
        // runs, and the loop counts files and sleeps 20 ms.
        const pid_t done = waitpid(started.pid, &status, watch ? WNOHANG : 0);
        if (done == started.pid) break;
        // An interrupted wait is tried again; any other failure becomes reader_not_ended through
        // the status of -1.
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (done == 0) {
            watch(files_in(started.call.work));
            std::this_thread::sleep_for(watch_period);
        }
    }
    // Once more after the end, for files written since the last count.
    if (watch) watch(files_in(started.call.work));
    run.exit_code = exit_code_of(status);
    if (!started.call.errors.empty()) {
        try {
            run.error = read_reader_file(started.call.errors, error_limit).value_or(std::string());
        } catch (const KitError&) {
            // More than a host writes: left out.
        }
    }
    return run;
}

// A failed start needs no check here: wait_reader returns its reason as the run's error.
ReaderRun run_reader(const ReaderCall& call, const std::function<void(size_t files)>& watch) {
    return wait_reader(start_reader(call), watch);
}

std::optional<std::string> read_reader_file(const fs::path& file, uint64_t limit) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    const Bytes b = read_file(file, limit);
    return std::string(b.begin(), b.end());
}

}  // namespace kit

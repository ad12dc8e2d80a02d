// Running the reader, build/vorx, from end-to-end tests.
//
//   test_support::Magazine mag({.colour_scheme = 2}, {{"fnt.fnt", font}});   // support/magazine.h
//   test_support::VorxRun r = test_support::run_headless(mag.path(), "press n\nidle\nshot a.png\n");
//   EXPECT_EQ(r.exit_code, 130);        // the script ended and the host closed the machine
//   EXPECT_EQ(r.out, "...");            // the DOS console's bytes, raw (code page 852)
//   r.err                               // the host's messages (and the --stats line)
//
//   run_headless(dir, script, {"--no-mouse", "--stats"})   extra options after the fixed ones
//   run_vorx({"--help"})                                    any command line, no standard input
//   run_vorx(args, input, working_directory)                standard input text, a working directory
//
// run_headless passes `--headless --dir DIR --script -` and the script through standard input;
// relative file names in the script (shot, record) are then relative to the working directory,
// which is the test's own unless given. The executable is vorx in build_dir() (support/build_folder.h). A run killed by a signal gives
// exit_code 128 + the signal's number. Everything is captured in memory; there is no time limit.
//
// For other ways of running a program (output read as it comes, a terminal, another environment):
//   pid_t pid = start_process({vorx_path(), "--dir", dir}, {0, out_fd, err_fd}, cwd, {{"DISPLAY", ":5"}});
//   int code = wait_process(pid);
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/build_folder.h"

namespace test_support {

struct VorxRun {
    int exit_code = -1;
    std::string out;  // standard output: the DOS console's bytes
    std::string err;  // standard error
};

inline std::string vorx_path() { return (build_dir() / "vorx").string(); }

// Environment changes for a child: a value to set, or nothing to unset.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Starts argv[0] (looked up in PATH when it has no slash) with standard input, output and error
// on the three descriptors (the caller keeps and closes its own), in working_directory when given,
// with the environment changed as asked. The child is killed should the test end before it.
inline pid_t start_process(const std::vector<std::string>& argv, const int (&stdio)[3],
                           const std::filesystem::path& working_directory = {}, const Environment& env = {}) {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        int fds[3];
        for (int i = 0; i < 3; ++i) fds[i] = dup(stdio[i]);  // out of the way of 0..2 first
        for (int i = 0; i < 3; ++i) dup2(fds[i], i);
        closefrom(3);
        if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for the child's end: its exit code, or 128 + the signal that killed it.
inline int wait_process(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

inline VorxRun run_vorx(const std::vector<std::string>& args, const std::string& input = "",
                        const std::filesystem::path& working_directory = {}) {
    std::vector<std::string> argv = {vorx_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = start_process(argv, {in[0], out[1], err[1]}, working_directory);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A child that ends without reading its input must not kill the test with SIGPIPE.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    VorxRun run;
    size_t written = 0;
    int to_child = in[1];
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    int from[2] = {out[0], err[0]};
    std::string* into[2] = {&run.out, &run.err};
    while (from[0] >= 0 || from[1] >= 0) {
        pollfd fds[3];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (from[i] >= 0) fds[n++] = {from[i], POLLIN, 0};
        if (to_child >= 0) fds[n++] = {to_child, POLLOUT, 0};
        if (poll(fds, nfds_t(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            if (!fds[k].revents) continue;
            if (fds[k].fd == to_child) {
                ssize_t w = write(to_child, input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                if (w < 0 || written == input.size()) {
                    close(to_child);
                    to_child = -1;
                }
                continue;
            }
            int i = fds[k].fd == from[0] ? 0 : 1;
            char buffer[65536];
            ssize_t r = read(from[i], buffer, sizeof buffer);
            if (r > 0) {
                into[i]->append(buffer, size_t(r));
            } else if (r == 0 || errno != EINTR) {
                close(from[i]);
                from[i] = -1;
            }
        }
    }
    if (to_child >= 0) close(to_child);
    sigaction(SIGPIPE, &previous, nullptr);

    run.exit_code = wait_process(pid);
    return run;
}

inline VorxRun run_headless(const std::filesystem::path& dir, const std::string& script,
                            const std::vector<std::string>& extra = {},
                            const std::filesystem::path& working_directory = {}) {
    std::vector<std::string> args = {"--headless", "--dir", dir.string(), "--script", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_vorx(args, script, working_directory);
}

}  // namespace test_support

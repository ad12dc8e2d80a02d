// The reader (vorx) run headless on a magazine with a script, as a user runs it:
// `vorx --headless [--no-mouse] [--no-player] --script SCRIPT -- MAGAZINE`. Its standard input
// and output (the DOS console) are nothing; its standard error goes to a file or nowhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kit {

// The reader to run: `vorx` beside the running vorxkit, else on PATH; empty when there is none.
std::filesystem::path find_reader();

struct ReaderCall {
    std::filesystem::path reader;    // the executable
    std::filesystem::path magazine;  // its folder, or a zip
    std::filesystem::path script;
    std::filesystem::path work;    // its working folder, where the script's relative names land; empty: ours
    std::filesystem::path errors;  // the file its standard error goes to; empty: nowhere
    bool mouse = true;             // false: --no-mouse
    bool player = true;            // false: --no-player
};

// The exit code of a reader that could not be started or was killed.
constexpr int reader_not_ended = -1;

struct ReaderRun {
    int exit_code = reader_not_ended;  // the reader's (common/reader_exit_codes.h)
    std::string error;                 // its standard error (the host's messages), up to 64 KiB
};

// A reader started and not yet waited for.
struct StartedReader {
    int pid = -1;         // -1: not started
    std::string why_not;  // then why
    ReaderCall call;
};

StartedReader start_reader(const ReaderCall& call);

// Waits for it to end. When watch is given, it is called now and then with the number of files
// in the call's working folder, so that a caller can tell how far the reader has come.
ReaderRun wait_reader(const StartedReader& started,
                      const std::function<void(size_t files)>& watch = std::function<void(size_t)>());

// start_reader and wait_reader at once.
ReaderRun run_reader(const ReaderCall& call,
                     const std::function<void(size_t files)>& watch = std::function<void(size_t)>());

// What the reader wrote to a file, read up to `limit` bytes: nothing when it wrote no such file,
// KitError when the file is longer.
std::optional<std::string> read_reader_file(const std::filesystem::path& file, uint64_t limit);

}  // namespace kit

// The reader run headless on a magazine with a script, as a user runs it: `vorx --headless
// --no-mouse --no-player --dir MAGAZINE --script SCRIPT`, in a working folder that takes its
// pictures; its standard output (the DOS console) is thrown away.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kit {

struct ReaderRun {
    int exit_code = -1;  // the reader's, or -1 when it could not be started or was killed
    std::string error;   // its standard error (the host's messages)
};

// Runs reader on the magazine folder with the script file, in folder work. While it runs, watch
// is called now and then with the number of files in work, so that a caller can tell how far
// the pictures have come.
ReaderRun run_reader_headless(const std::filesystem::path& reader, const std::filesystem::path& magazine,
                              const std::filesystem::path& script, const std::filesystem::path& work,
                              const std::function<void(size_t files)>& watch);

}  // namespace kit

// The reader's command line, `vorx [OPTIONS] [MAGAZINE]`. The program itself takes no
// arguments: these are the host's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/shared/link.h"

namespace host {

struct Options {
    std::string directory = ".";
    bool headless = false;
    std::optional<std::string> script;  // "-" for standard input
    bool mouse = true;
    bool player = true;
    std::optional<std::string> audio_out;
    std::optional<std::string> trace;
    bool stats = false;
    int scale = 2;
    bool fullscreen = false;
    std::optional<Link> at;  // --at: the screen to open at
    bool resume = false;     // --resume: open at the place kept for the magazine
    int volume = 100;        // --volume: the sound's level in the window, in percent
    bool help = false;
    bool version = false;  // --version: say it and end
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was good
};

// Options as `--name value` or `--name=value`, and the magazine's folder as the one positional
// argument (the same as --dir; both at once is an error). `--` ends the options.
ParsedOptions parse_options(const std::vector<std::string>& args);

extern const char usage_text[];

}  // namespace host

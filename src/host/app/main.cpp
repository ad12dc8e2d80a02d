// The reader: `vorx [options]`, see host/options.cpp for the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "common/reader_exit_codes.h"
#include "common/shown_text.h"
#include "host/app/options.h"
#include "host/app/reader.h"
#include "program/shell/shell.h"
#include "vorx_version.h"

int main(int argc, char** argv) {
    host::ParsedOptions parsed = host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vorx: %s\nTry 'vorx --help'.\n", vorx::shown_text(parsed.error).c_str());
        return vorx::reader_exit::usage;
    }
    if (parsed.options.version) {
        std::puts("vorx " VORX_VERSION);
        return 0;
    }
    if (parsed.options.help) {
        std::fputs("vorx " VORX_VERSION "\n", stdout);
        std::fputs(host::usage_text, stdout);
        return 0;
    }
    return host::run_reader(parsed.options, &vorx::program_main);
}

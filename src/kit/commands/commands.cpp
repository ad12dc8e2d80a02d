/*
 * Remembers the help text of the running subcommand, so that a later usage error can quote its
 * opening lines.
 */
#include "kit/commands/commands.h"

#include <cstdio>

namespace kit {

namespace {

const char* current_help = nullptr;

}  // namespace

bool wants_help(const Args& args, const char* help) {
    // Only the pointer is kept, so the text must outlive this call, as a string literal does.
    current_help = help;
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") {
            std::fputs(help, stdout);
            return true;
        }
    return false;
}

std::string usage_lines() {
    if (!current_help) return {};
    const std::string help = current_help;
    const size_t end = help.find("\n\n");
    // The + 1 keeps the newline that ends the last usage line.
    return end == std::string::npos ? help : help.substr(0, end + 1);
}

}  // namespace kit

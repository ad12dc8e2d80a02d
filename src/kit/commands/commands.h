// The kit's subcommands. Each takes the arguments after its name, prints its own --help, writes
// its messages to standard error and returns the exit code (vorxkit_exit_codes.h): done, failed
// (KitError), usage (UsageError). main.cpp dispatches to them by name.
#pragma once

#include <string>
#include <vector>

#include "kit/commands/vorxkit_exit_codes.h"
#include "kit/formats/kit_files.h"

namespace kit {

using Args = std::vector<std::string>;

// A command line the subcommand cannot make sense of; main prints it with a pointer to --help.
struct UsageError : KitError {
    using KitError::KitError;
};

int pack_command(const Args& args);
int list_command(const Args& args);
int extract_command(const Args& args);
int config_command(const Args& args);

// True when args ask for help (-h or --help anywhere), and then help is printed on standard
// output. Every subcommand calls it first: the lines of help up to its first empty line are the
// usage lines that main prints with a usage error (usage_lines).
bool wants_help(const Args& args, const char* help);
// The usage lines of the help that the last call of wants_help was given; empty before one.
std::string usage_lines();

}  // namespace kit

// The kit's subcommands. Each takes the arguments after its name, prints its own --help, writes
// its messages to standard error and returns the exit code: 0 done, 1 failed (KitError), 2 bad
// usage (UsageError). main.cpp dispatches to them by name.
#pragma once

#include <string>
#include <vector>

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

// True when args ask for help (-h or --help anywhere).
bool wants_help(const Args& args);

}  // namespace kit

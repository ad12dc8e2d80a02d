// The kit's subcommands for the web: one magazine as a static site, a shelf of issues, a live
// preview in the web reader.
#pragma once

#include "kit/commands/commands.h"

namespace kit {

int export_command(const Args& args);
int site_command(const Args& args);
int serve_command(const Args& args);

}  // namespace kit

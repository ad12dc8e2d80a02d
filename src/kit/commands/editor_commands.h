// The editor's subcommands beside pack, list, extract and config: picture, text and contents
// conversions, building a whole magazine and checking one. Same conventions as commands.h.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "kit/commands/commands.h"

namespace kit {

int pictures_command(const Args& args);
int text_command(const Args& args);
int contents_command(const Args& args);
int build_command(const Args& args);
int check_command(const Args& args);
int font_command(const Args& args);
int palette_command(const Args& args);
int new_command(const Args& args);
int preview_command(const Args& args);

// Writes a command's result: "-" is standard output; any other target is replaced whole (see
// write_file_atomic), and refused when it exists as something else than a file, such as a
// device or a link to one, which replacing would destroy.
void write_output(const std::string& target, const Bytes& bytes);

// `vorxkit NAME [--back] SOURCE TARGET`: reads SOURCE (a text or an entry: at most
// text_source_limit bytes), converts it forth (or back with --back)
// and writes TARGET with write_output; a KitError of the conversion is reported as the source's.
struct Converted {
    std::string target;
    Bytes bytes;
    bool back = false;
};
Converted convert_file(const Args& args, const std::function<Bytes(const Bytes&)>& forth,
                       const std::function<Bytes(const Bytes&)>& back);

// Options ("--name VALUE" or "--name=VALUE" for those in with_value, "--name" for the flags) and
// the other arguments in order. UsageError for an unknown option or a missing value.
struct ParsedArgs {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> positional;
};
ParsedArgs parse_args(const Args& args, const std::set<std::string>& with_value, const std::set<std::string>& flags);

// The code page --code-page names (852 when it is not given); UsageError for another name.
CodePage code_page_option(const ParsedArgs& args);

}  // namespace kit

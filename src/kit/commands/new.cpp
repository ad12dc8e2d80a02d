// vorxkit new DIR: a magazine source folder that builds as it is.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/magazine/new_magazine.h"

namespace kit {

namespace {

const char* const new_help =
    "usage: vorxkit new FOLDER\n"
    "\n"
    "Makes FOLDER (absent or empty) a magazine source folder that 'vorxkit build' turns into a\n"
    "magazine at once: magazine.txt (the manifest), palette.txt, fnt.fnt (made from console-data's\n"
    "8 x 12 console fonts), the pictures at their sizes in the palette's colours with their\n"
    "margins marked (logo.png, page.png with the section pictures' area, panel.png with the\n"
    "page marker rows, sections.png, title1.png and title2.png), contents.txt with a heading and\n"
    "two articles, articles/, a short module simply.mod, and README.txt, which gives the\n"
    "commands to build, preview and read it and says what to change first.\n";

}  // namespace

int new_command(const Args& args) {
    if (wants_help(args, new_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {}, {});
    if (p.positional.size() != 1) throw UsageError("needs one FOLDER");
    // DIR/ names the folder DIR, as a shell's completion writes it.
    std::string folder = p.positional[0];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    write_new_magazine(folder);
    // The commands as this one was run: the program's name as typed (build/vorxkit in a checkout).
    const std::string program =
        vorx::shown_text(std::strchr(program_invocation_name, '/') ? program_invocation_name : "vorxkit");
    const std::string shown = vorx::shown_text(folder);
    std::printf(
        "%s: a new magazine; build it with '%s build %s -o ISSUE', see every page with '%s preview %s -o "
        "PAGES', then read %s/README.txt\n",
        shown.c_str(), program.c_str(), shown.c_str(), program.c_str(), shown.c_str(), shown.c_str());
    return vorxkit_exit::done;
}

}  // namespace kit

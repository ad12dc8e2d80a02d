// vorxkit check: everything a reader would trip over in a magazine folder.
#include <cstdio>

#include "kit/editor_commands.h"
#include "kit/magazine_check.h"

namespace kit {

namespace {

// Checks one folder and turns the result into printed lines and an exit code. check_command
// answers a request for help first, then hands the folder to check_magazine, prints what comes
// back on standard output and sends the count to standard error. Apart from help, only an empty
// list of problems gives exit code 0.
const char* const check_help =
    "usage: vorxkit check FOLDER\n"
    "\n"
    "Checks a magazine folder and prints each problem on its own line, beginning with the file\n"
    "or entry it concerns: vorx.cfg missing, not 12 bytes, read-only, or an unknown colour\n"
    "scheme; music configured and no simply.mod; vorx.AVD missing or its directory broken\n"
    "(names the reader never finds, data outside the file, names stored twice); the font,\n"
    "palette, pictures and contents table missing or of the wrong size; packed title pictures\n"
    "that do not decode to 64,768 bytes; contents records with titles or names too long;\n"
    "articles named in the contents and absent from the archive, or longer than 30001 bytes.\n"
    "\n"
    "Exit code 0 when there is no problem, 1 when there is any.\n";

}  // namespace

int check_command(const Args& args) {
    if (wants_help(args)) {
        std::fputs(check_help, stdout);
        return 0;
    }
    // Both sets are empty, so an argument of two or more characters that begins with a dash is
    // refused.
    ParsedArgs p = parse_args(args, {}, {});
    if (p.positional.size() != 1) throw UsageError("needs one FOLDER");
    std::vector<Problem> problems = check_magazine(p.positional[0]);
    for (const Problem& pr : problems) std::printf("%s\n", pr.line().c_str());
    // The count stays off standard output, which then holds problem lines alone.
    if (!problems.empty()) std::fprintf(stderr, "vorxkit check: %zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
}

}  // namespace kit

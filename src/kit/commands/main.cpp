// vorxkit: the editor's kit. One subcommand per file; this table names them.
#include <cstdio>
#include <cstring>
#include <exception>

#include "common/shown_text.h"
#include "kit/commands/commands.h"
#include "kit/commands/editor_commands.h"
#include "kit/commands/site_commands.h"
#include "vorx_version.h"

namespace {

// One row of the command table: "name" is both what the user types and what error messages show,
// and the result of "run" becomes the program's exit code.
struct Command {
    const char* name;
    int (*run)(const kit::Args&);
    const char* summary;
};

// The rows are searched and listed in this order. A new command needs its function declared in one
// of the included headers and a row here; the lookup and the usage text then follow by themselves.
// A row named "help" would never be reached, because main answers that word first.
const Command commands[] = {
    {"pack", kit::pack_command, "pack files into an archive (vorx.AVD)"},
    {"list", kit::list_command, "list an archive's directory"},
    {"extract", kit::extract_command, "write an archive's entries as files"},
    {"new", kit::new_command, "a new magazine source folder that builds as it is"},
    {"config", kit::config_command, "write or show a configuration file (vorx.cfg)"},
    {"font", kit::font_command, "a font (console, X11 or PNG sheet) to the magazine's font and back"},
    {"pictures", kit::pictures_command, "PNG pictures to picture entries and back"},
    {"palette", kit::palette_command, "a palette proposed for a picture, the screens' colours kept"},
    {"text", kit::text_command, "a UTF-8 text to an article entry and back"},
    {"contents", kit::contents_command, "a contents file to the contents table (artspis.dat)"},
    {"build", kit::build_command, "a whole magazine from a source folder"},
    {"check", kit::check_command, "everything a reader would trip over in a magazine folder"},
    {"preview", kit::preview_command, "every page as the reader shows it, PNGs and a contact sheet"},
    {"export", kit::export_command, "one magazine as a static HTML site (a folder or a zip)"},
    {"site", kit::site_command, "a shelf of issues with a search across them"},
    {"serve", kit::serve_command, "a live preview in the web reader, rebuilt on every save"},
};

// The stream is the caller's choice: standard output when help was asked for, standard error when
// the command line was wrong.
void usage(std::FILE* out) {
    std::fputs("usage: vorxkit COMMAND [ARGUMENTS]\n\ncommands:\n", out);
    for (const Command& c : commands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\n'vorxkit COMMAND --help' describes a command; 'vorxkit --version' says the kit's version.\n", out);
}

}  // namespace

// Answers the few words of its own, then looks up argv[1] among the commands and runs the match.
// Commands report trouble by throwing, and the handlers here turn that into a message and an exit
// code, so the codes for failure are settled in one place.
int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return kit::vorxkit_exit::usage;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        // The strings are joined at compile time, so VORX_VERSION has to be a string literal.
        std::fputs("vorxkit " VORX_VERSION "\n", stdout);
        usage(stdout);
        return kit::vorxkit_exit::done;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::puts("vorxkit " VORX_VERSION);
        return 0;
    }
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        try {
            // Passes on only what follows the command's name: "vorxkit list x.AVD" gives
            // list_command the single argument "x.AVD". As argc is at least 2 here, the range is
            // at worst empty.
            return c.run(kit::Args(argv + 2, argv + argc));
        } catch (const kit::UsageError& e) {
            // This handler must stand before the one for std::exception, since handlers are tried
            // in order and the general one would otherwise take usage errors too, losing the hint
            // and the separate exit code.
            std::fprintf(stderr, "vorxkit %s: %s\n%s(see 'vorxkit %s --help')\n", c.name,
                         vorx::shown_lines(e.what()).c_str(), kit::usage_lines().c_str(), c.name);
            return kit::vorxkit_exit::usage;
        } catch (const std::exception& e) {
            // Takes the remaining standard exceptions, those of std::filesystem among them, and
            // not only the kit's own errors.
            std::fprintf(stderr, "vorxkit %s: %s\n", c.name, vorx::shown_lines(e.what()).c_str());
            return kit::vorxkit_exit::failed;
        }
    }
    // Reached only when no row matched, as a match returns from inside the loop. Names are
    // compared whole and by case, so "List" or "ext" end here.
    std::fprintf(stderr, "vorxkit: unknown command %s\n", vorx::quoted_text(argv[1]).c_str());
    usage(stderr);
    return kit::vorxkit_exit::usage;
}

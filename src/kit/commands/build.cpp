// vorxkit build: a whole magazine from a source folder and its manifest.
#include <cstdio>

#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/magazine/build.h"

namespace kit {

namespace {

// Turns a source folder into a finished magazine in two stages, with the help text above the
// command that runs them. The command line is reduced to one source and one output folder,
// build_magazine makes the files in memory without being told the output folder, and
// write_magazine then puts them there. Warnings and waiting messages go to standard error, notes
// and the closing summary to standard output. Failures are not caught here: they leave as
// exceptions.
const char* const build_help =
    "usage: vorxkit build SOURCE -o FOLDER\n"
    "\n"
    "Builds a magazine (vorx.AVD, vorx.cfg and, with music, simply.mod) into FOLDER from SOURCE,\n"
    "a folder holding magazine.txt or the manifest file itself. The manifest has one\n"
    "\"key = value\" a line ('#' starts a comment), paths relative to the manifest:\n"
    "\n"
    "  font = fnt.fnt           the font entry: 256 glyphs of 16 bytes (rows 0..11 drawn), or an\n"
    "                           8 x 12 font to convert (see 'vorxkit font --help')\n"
    "  palette = palette.txt    16 colours (see 'vorxkit pictures --help')\n"
    "  logo = logo.png          640 x 27\n"
    "  background = page.png    320 x 219\n"
    "  panel = panel.png        640 x 100\n"
    "  sections = sections.png  320 x 300, or six PNGs of 320 x 50 separated by spaces\n"
    "  title1 = first.png       320 x 200 in 256 colours, shown first (entry mag.adp)\n"
    "  title2 = second.png      shown second (entry vorx.adp)\n"
    "  contents = contents.txt  the contents file (see 'vorxkit contents --help')\n"
    "  articles = articles      folder of the articles' UTF-8 texts, one file per entry name\n"
    "                           of the contents (see 'vorxkit text --help')\n"
    "  music = song.mod         optional: the module, written as simply.mod\n"
    "  sound_device = 7         vorx.cfg's fields: sound_device, rate_value, dma, irq, port,\n"
    "  colour_scheme = 0        colour_scheme (see 'vorxkit config --help'); default no music;\n"
    "                           rate_value left out is what the setup stores for the device;\n"
    "                           sound_device is 0, 1, 2, 3, 4, 6 or 7, the codes the setup writes\n"
    "  code_page = 852          optional: the code page of the texts, 852 or mazovia (see\n"
    "                           'vorxkit text --help'); Mazovia is recorded in codepage.txt\n"
    "  language = pl            optional: the language of the pages 'vorxkit export' makes of the\n"
    "  language.ENTRY = en      texts (default pl), and an article's own (ENTRY its entry name)\n"
    "  title = Vorx             optional: the magazine's title, the issue's number and its date\n"
    "  number = 12              (YYYY, YYYY-MM or YYYY-MM-DD) for the pages 'vorxkit export' and\n"
    "  date = 1996-05           'vorxkit site' make (kept in issue.txt, which the reader never reads)\n"
    "  font_code_page = 852     optional: the code page a font entry is drawn in, 852 or mazovia;\n"
    "                           when it is not code_page, the build moves its glyphs (one line\n"
    "                           says so) and fails naming any character the texts use that the\n"
    "                           font has no glyph for\n"
    "  typography = polish      optional: a one-letter word (a i o u w z, capitals too) never ends\n"
    "                           a line; plain keeps the lines as the plain wrap sets them\n"
    "  hyphenate = no           optional: yes divides words at lines' ends by the Polish patterns\n"
    "                           (hyphen-pl); a soft hyphen (U+00AD) in a word is the only place\n"
    "                           it is divided, a word joiner (U+2060) keeps it whole\n"
    "  dither = no              optional: yes dithers a picture's colours that the palette lacks\n"
    "                           (and a title's beyond 256) instead of taking the nearest; a\n"
    "                           gradient that would band without it is warned of\n"
    "\n"
    "Every file named lies inside the manifest's folder: an absolute path, \"..\" or a symbolic\n"
    "link that leads out of it is refused. A picture file that is not a PNG is taken as its entry\n"
    "as it stands. Typographic characters the code page lacks are written as their nearest, one\n"
    "warning a text; every other character it lacks is named with its file, line and column, all\n"
    "of them, before the build fails. The result is checked as 'vorxkit check' does before\n"
    "anything is written; on any failure FOLDER is left as it was. FOLDER is neither SOURCE's\n"
    "folder nor inside it nor holding it. The build keeps a record of what it wrote in FOLDER\n"
    "(.vorxkit-built) and removes only that: a simply.mod no build wrote stays, with a warning.\n"
    "A line says what the typesetting did (\"typesetting: 12 one-letter words moved to the next\n"
    "line, 30 words hyphenated\").\n";

}  // namespace

int build_command(const Args& args) {
    // Comes before the parsing so that --help works without SOURCE or -o, and so that a UsageError
    // thrown below is printed with this command's usage lines and not those of an earlier call.
    if (wants_help(args, build_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {"-o", "--output"}, {});
    // None and several are refused alike: "build a b -o out" has two positionals and stops here.
    if (p.positional.size() != 1) throw UsageError("needs one SOURCE");
    // The two spellings are separate keys, so -o wins over --output wherever each stands. The
    // count tests come first because operator[] would add an empty entry for a missing key.
    std::string out = p.values.count("-o") ? p.values["-o"] : p.values.count("--output") ? p.values["--output"] : "";
    // Catches a missing option and an empty value alike; with -o "" and --output x the empty -o is
    // still the one chosen, and the command stops here.
    if (out.empty()) throw UsageError("needs -o FOLDER");
    std::vector<std::string> warnings;
    // An exception from here ends the command before write_magazine is called, so the output
    // folder is untouched by a source that does not build.
    MagazineFiles files = build_magazine(p.positional[0], warnings);
    // Printed ahead of the write, so that these warnings are seen even if write_magazine then
    // waits for another build or throws.
    for (const std::string& w : warnings)
        std::fprintf(stderr, "vorxkit build: warning: %s\n", vorx::shown_lines(w).c_str());
    // The callback only reports the wait. It captures out by reference, which holds because out
    // outlives the call. The strings returned are further warnings, known only once the write has
    // been done.
    const std::vector<std::string> kept = write_magazine(files, out, [&] {
        std::fprintf(stderr, "vorxkit build: waiting for the build in %s to finish\n", vorx::shown_text(out).c_str());
        // Pushes the line out before the wait begins, even if standard error has been given a
        // buffer.
        std::fflush(stderr);
    });
    for (const std::string& w : kept)
        std::fprintf(stderr, "vorxkit build: warning: %s\n", vorx::shown_lines(w).c_str());
    // Notes are results and not warnings, so they carry no prefix and go to standard output.
    for (const std::string& n : files.notes) std::printf("%s\n", vorx::shown_lines(n).c_str());
    // An empty module means a magazine without music: an archive of 5000 bytes then gives "out:
    // vorx.AVD 5000 bytes, vorx.cfg", and ", simply.mod" follows only when there is a module.
    std::printf("%s: vorx.AVD %zu bytes, vorx.cfg%s\n", vorx::shown_text(out).c_str(), files.archive.size(),
                files.module.empty() ? "" : ", simply.mod");
    // Warnings of either kind do not change the exit code.
    return vorxkit_exit::done;
}

}  // namespace kit

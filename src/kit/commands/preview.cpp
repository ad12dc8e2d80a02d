// vorxkit preview: every page of a magazine as the reader shows it, and a contact sheet.
#include "kit/preview/preview.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/reader/reader_process.h"

namespace kit {

namespace {

const char* const preview_help =
    "usage: vorxkit preview SOURCE|MAGAZINE -o FOLDER [--web DIR | --no-reader]\n"
    "\n"
    "Shows every page of a magazine as the reader shows it, before anyone reads it: a PNG of\n"
    "each contents page (contents-0.png .. contents-6.png) and of each article page\n"
    "(NNN-name-P.png: the title's contents record, the entry's name, the page from 1), 320 x 219\n"
    "pixels cut from the reader's own pictures, with the magazine's font, palette and colour\n"
    "scheme; and index.html, a contact sheet of them all in order, each page with the warnings\n"
    "that concern it beside it.\n"
    "\n"
    "SOURCE is a source folder (or its manifest), built as 'vorxkit build' builds it, into a\n"
    "temporary folder; MAGAZINE a magazine folder (vorx.AVD and vorx.cfg), left as it is. The\n"
    "reader is the vorx beside vorxkit, or on PATH, run headless with no mouse and no music.\n"
    "A progress line counts the pages on a terminal.\n"
    "\n"
    "Each page on the sheet links to the web reader at that page: the web reader is copied into\n"
    "FOLDER/reader/ with the magazine in FOLDER/magazine/, and the reader, run headless once more,\n"
    "writes the link of each screen. The web reader comes from --web DIR, else from the\n"
    "installation's share/vorx/web, else from build-web/www beside the build ('make web');\n"
    "without one the sheet says so and links nothing. --no-reader leaves it out.\n"
    "\n"
    "  -o FOLDER   where the pictures and index.html go: absent, empty, or an earlier output\n"
    "              of vorxkit, which is replaced as a whole\n";

}  // namespace

// Checks the command line, fills a PreviewRequest and leaves the work to make_preview, which calls
// back with its progress. What remains here is the terminal: one line that is redrawn in place,
// ended properly on success and on failure, and then the closing counts.
int preview_command(const Args& args) {
    if (wants_help(args, preview_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {"-o", "--output", "--web"}, {"--no-reader"});
    if (p.positional.size() != 1) throw UsageError("needs one SOURCE or MAGAZINE");
    // When both spellings are given, -o wins. An empty value counts the same as no option at all
    // and is refused below.
    const std::string out = p.values.count("-o")         ? p.values["-o"]
                            : p.values.count("--output") ? p.values["--output"]
                                                         : "";
    if (out.empty()) throw UsageError("needs -o FOLDER");
    if (p.flags.count("--no-reader") && p.values.count("--web"))
        throw UsageError("--web and --no-reader go separately");
    // Asks about standard error, where the progress goes; redrawing with a carriage return makes
    // sense only on a terminal, so a log file gets no progress lines.
    const bool terminal = ::isatty(2);
    // A steady clock, so that setting the system's time during a long run does not change the
    // seconds reported.
    const auto start = std::chrono::steady_clock::now();
    PreviewRequest request;
    request.source = p.positional[0];
    request.output = out;
    request.reader = find_reader();
    if (p.values.count("--web")) request.web = p.values["--web"];
    request.no_web_reader = p.flags.count("--no-reader") > 0;
    // The progress line now on the screen, empty while there is none. The callback holds it by
    // reference, so it has to outlive the call of make_preview, and it is read again afterwards to
    // see whether a line needs ending.
    std::string shown;
    request.progress = [&](const char* stage, int done, int of) {
        const std::string line = "vorxkit preview: " + std::string(stage) + " " + std::to_string(done) + " of " +
                                 std::to_string(of) + " pages";
        // Without a terminal the callback returns before it touches shown, and the same text is
        // not drawn twice.
        if (!terminal || line == shown) return;
        // Goes back to the line's start and pads with spaces to the longer of the old and new
        // text. If the new line is 3 characters shorter, 3 spaces cover the old one's tail, which
        // would otherwise stay visible.
        std::fprintf(stderr, "\r%-*s", int(std::max(line.size(), shown.size())), line.c_str());
        std::fflush(stderr);
        shown = line;
    };
    PreviewResult r;
    try {
        r = make_preview(request);
    } catch (...) {
        // Ends the progress line first, so that an error message starts on a line of its own. The
        // bare throw passes on the same exception with its type, which decides between the exit
        // codes for a KitError and a UsageError.
        if (terminal && !shown.empty()) std::fputc('\n', stderr);
        throw;
    }
    if (terminal && !shown.empty()) std::fputc('\n', stderr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d contents pages and %d pages of %d articles, %zu warning%s; index.html (%.1f s)\n",
                vorx::shown_text(out).c_str(), r.contents_pages, r.article_pages, r.articles, r.warnings,
                r.warnings == 1 ? "" : "s", seconds);
    // Trouble with the links is only a note: the exit code stays done.
    if (!r.links_note.empty()) std::fprintf(stderr, "vorxkit preview: %s\n", vorx::shown_text(r.links_note).c_str());
    return vorxkit_exit::done;
}

}  // namespace kit

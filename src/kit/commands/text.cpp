// vorxkit text: UTF-8 text to an article entry, and back.
#include <cstdio>

#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/formats/article_text.h"

namespace kit {

namespace {

const char* const text_help =
    "usage: vorxkit text [--code-page 852|mazovia] SOURCE.txt ENTRY\n"
    "       vorxkit text --back [--code-page 852|mazovia] ENTRY OUT.txt\n"
    "\n"
    "Makes an article entry from a UTF-8 text: code page 852 (the Polish letters included), or\n"
    "Mazovia, lines of 38 characters wrapped at word boundaries, each ended by CR LF, 17 lines a\n"
    "page.\n"
    "\n"
    "  Every line of the source is a paragraph; an empty line stays an empty line. Leading\n"
    "  spaces are kept, a tab is four spaces, a word longer than 38 characters is cut, a\n"
    "  no-break space never breaks a line. A soft hyphen (U+00AD) in a word is where the word\n"
    "  may be divided, with a hyphen at the line's end; a word joiner (U+2060) keeps it whole;\n"
    "  neither is written. (The build adds the Polish rules: see 'vorxkit build --help'.)\n"
    "  A line holding only a form feed, or only the two characters \\f, starts a new page.\n"
    "  An empty line that falls on the top of a page (not after a break) is dropped, and so\n"
    "  are empty lines and page breaks at the end.\n"
    "\n"
    "Typographic characters the code page lacks are written as their nearest, with one warning\n"
    "that counts them: „ ” “ as \", ‘ ’ ‚ as ', the dashes – — and the minus sign as -,\n"
    "… as ... . Every other character the code page lacks is named with its line and column,\n"
    "all of them in one run, and nothing is written. Refused when the article would exceed the\n"
    "30001 bytes the reader holds (750 lines, 44 pages).\n"
    "\n"
    "  --code-page 852|mazovia  the code page of the entry (default 852; a magazine in Mazovia\n"
    "                           says code_page = mazovia in its manifest)\n"
    "  --back                   turn an article entry back into UTF-8 text (pages separated by\n"
    "                           form feeds)\n";

}  // namespace

// Works in two directions over the same pair of names. With --back the source is an entry and the
// target gets UTF-8 text; without it the source is the text and the target gets the entry. Both
// read the whole source first and write only after the conversion has succeeded.
int text_command(const Args& args) {
    if (wants_help(args, text_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {"--code-page"}, {"--back"});
    const CodePage page = code_page_option(p);
    if (p.positional.size() != 2) throw UsageError("needs a SOURCE and a TARGET");
    const std::string& source = p.positional[0];
    const std::string& target = p.positional[1];
    // The same size limit holds in both directions, for a text and for an entry.
    const Bytes in = read_file(source, text_source_limit);
    if (p.flags.count("--back")) {
        std::string text;
        try {
            text = article_to_text(in, page);
        } catch (const KitError& e) {
            // The source's name is put in front of the error, so that the message says which file
            // could not be converted.
            throw KitError(source + ": " + e.what());
        }
        write_output(target, Bytes(text.begin(), text.end()));
        return vorxkit_exit::done;
    }
    // Gathers what the conversion finds about characters the code page lacks: those replaced by a
    // near one, which are a warning, and those with no replacement, which are an error.
    // make_article fills it in, and the steps below read it.
    EncodeReport report(source);
    Bytes entry;
    try {
        entry = make_article(std::string(in.begin(), in.end()), page, report);
    } catch (const KitError& e) {
        throw KitError(source + ": " + e.what());
    }
    // Comes before the check for unmapped characters, so that the substitutions are told even when
    // that check ends the command.
    if (auto w = report.substitutes_warning(page))
        std::fprintf(stderr, "vorxkit text: warning: %s\n", vorx::shown_text(*w).c_str());
    // Has to stand before the writing: an exception here leaves the target as it was, and an entry
    // with characters missing is not written.
    throw_if_unmapped({report});
    write_output(target, entry);
    // A line takes 40 bytes, 38 characters and CR LF. Adding 2 before the division gives the right
    // count whether or not the last line has its CR LF: 118 and 120 bytes both make 3 lines. An
    // empty entry makes none.
    size_t lines = (entry.size() + 2) / size_t(article_line_bytes);
    // Left out when the entry itself goes to standard output, where this line would be added to
    // its bytes. The pages are rounded up: at 17 lines a page, 17 lines are 1 page and 18 are 2.
    if (target != "-")
        std::printf("%s: %zu lines, %zu pages, %zu bytes\n", vorx::shown_text(target).c_str(), lines,
                    (lines + article_page_lines - 1) / article_page_lines, entry.size());
    return vorxkit_exit::done;
}

}  // namespace kit

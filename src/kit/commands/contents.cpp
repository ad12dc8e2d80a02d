// vorxkit contents: a plain contents file to the contents table artspis.dat, and back.
#include <cstdio>

#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/formats/contents_table.h"

namespace kit {

namespace {

// The text is printed as it stands, so its figures must be kept in step with the format by hand.
// With 17 records a page, 111 records make pages 0 to 6, and page 6 starts at record 17*6+1 = 103
// and holds only 9.
const char* const contents_help =
    "usage: vorxkit contents [--code-page 852|mazovia] SOURCE.txt artspis.dat\n"
    "       vorxkit contents --back [--code-page 852|mazovia] artspis.dat OUT.txt\n"
    "\n"
    "Makes the contents table (111 records of 78 bytes) from a plain UTF-8 contents file, one\n"
    "record a line:\n"
    "\n"
    "  = Heading                  a section heading (shown, cannot be opened: \"dzial\")\n"
    "  Title | entry.txt          an article: its title (at most 38 characters) and the name of\n"
    "                             its entry in the archive (at most 12 characters)\n"
    "  (an empty line)            a blank contents line (\"empty\")\n"
    "  \\f                         a page break: the rest of the contents page stays blank and\n"
    "                             the next record starts the next page (a line holding only \\f\n"
    "                             or a form feed; at the top of a page it does nothing)\n"
    "  ; text                     a comment, not a record\n"
    "\n"
    "Titles keep their leading spaces and are padded to 38 characters; the table is filled up\n"
    "to 111 records with blank lines. Contents page p shows records 17p+1 to 17p+17, two pages\n"
    "side by side; pages 0, 1, 3, 4, 5 and 6 carry a section picture (pictures 1, 2, 3, 5, 4, 6)\n"
    "over their lines 0 to 2 wholly (build and check warn of text there) and the top 5 rows of\n"
    "line 3, where a heading overprints the picture's bottom rows (as the sample's do); line 4\n"
    "is the first free. An entry name must not begin with "
    "\"empty\" or \"dzial\" in\n"
    "lower case: the reader would take it for the keyword. Titles are in code page 852 (or\n"
    "Mazovia), typographic characters it lacks written as their nearest, as 'vorxkit text' does.\n"
    "\n"
    "  --code-page 852|mazovia  the code page of the titles (default 852)\n"
    "  --back                   turn a contents table back into a contents file, a page break\n"
    "                           between pages\n";

}  // namespace

// Reads the source once, then goes one of two ways. With --back the table becomes text and is
// written at once. Otherwise parse_contents turns the text into records, build_contents_table
// makes the table of them, and what the report gathered decides on a warning or a refusal before
// anything is written.
int contents_command(const Args& args) {
    if (wants_help(args, contents_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {"--code-page"}, {"--back"});
    // Comes before the file is read, so a wrong code page name ends as a usage error whatever the
    // source holds.
    const CodePage page = code_page_option(p);
    if (p.positional.size() != 2) throw UsageError("needs a SOURCE and a TARGET");
    const std::string& source = p.positional[0];
    const std::string& target = p.positional[1];
    const Bytes in = read_file(source, text_source_limit);
    if (p.flags.count("--back")) {
        // Only the exact size is accepted, 111 * 78 = 8658 bytes, before any record is looked at.
        // The message spells the number out, so it has to change together with
        // contents_table_size.
        if (in.size() != contents_table_size)
            throw KitError(source + ": " + std::to_string(in.size()) + " bytes, a contents table is 8658");
        std::string text = contents_table_to_text(in, page);
        write_output(target, Bytes(text.begin(), text.end()));
        return vorxkit_exit::done;
    }
    // Handed to parse_contents below and read only after it has run; asked earlier it would have
    // nothing to tell.
    EncodeReport report(source);
    Bytes table;
    try {
        table = build_contents_table(parse_contents(std::string(in.begin(), in.end()), page, report));
    } catch (const KitError& e) {
        // Errors from parsing and building do not get the file's name from here otherwise, so it
        // is put in front, as the size check above does itself.
        throw KitError(source + ": " + e.what());
    }
    if (auto w = report.substitutes_warning(page))
        std::fprintf(stderr, "vorxkit contents: warning: %s\n", vorx::shown_text(*w).c_str());
    // Stands after the warning and before write_output: when it throws, the substitutes have
    // already been named and the target is left as it was.
    throw_if_unmapped({report});
    write_output(target, table);
    return vorxkit_exit::done;
}

}  // namespace kit

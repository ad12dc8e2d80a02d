// vorxkit contents: a plain contents file to the contents table artspis.dat, and back.
#include <cstdio>

#include "kit/commands/editor_commands.h"
#include "kit/formats/contents_table.h"

namespace kit {

namespace {

const char* const contents_help =
    "usage: vorxkit contents SOURCE.txt artspis.dat\n"
    "       vorxkit contents --back artspis.dat OUT.txt\n"
    "\n"
    "Makes the contents table (111 records of 78 bytes) from a plain UTF-8 contents file, one\n"
    "record a line:\n"
    "\n"
    "  = Heading                  a section heading (shown, cannot be opened: \"dzial\")\n"
    "  Title | entry.txt          an article: its title (at most 38 characters) and the name of\n"
    "                             its entry in the archive (at most 12 characters)\n"
    "  (an empty line)            a blank contents line (\"empty\")\n"
    "  ; text                     a comment, not a record\n"
    "\n"
    "Titles keep their leading spaces and are padded to 38 characters; the table is filled up\n"
    "to 111 records with blank lines. Contents page p shows records 17p+1 to 17p+17, two pages\n"
    "side by side; pages 0, 1, 3, 4, 5 and 6 carry a section picture (pictures 1, 2, 3, 5, 4, 6)\n"
    "under their first four lines. An entry name must not begin with \"empty\" or \"dzial\" in\n"
    "lower case: the reader would take it for the keyword.\n"
    "\n"
    "  --back   turn a contents table back into a contents file\n";

}  // namespace

int contents_command(const Args& args) {
    if (wants_help(args)) {
        std::fputs(contents_help, stdout);
        return 0;
    }
    convert_file(
        args, [](const Bytes& in) { return build_contents_table(parse_contents(std::string(in.begin(), in.end()))); },
        [](const Bytes& in) {
            if (in.size() != contents_table_size)
                throw KitError(std::to_string(in.size()) + " bytes, a contents table is 8658");
            std::string text = contents_table_to_text(in);
            return Bytes(text.begin(), text.end());
        });
    return 0;
}

}  // namespace kit

// vorxkit text: UTF-8 text to an article entry, and back.
#include <cstdio>

#include "kit/commands/editor_commands.h"
#include "kit/formats/article_text.h"

namespace kit {

namespace {

const char* const text_help =
    "usage: vorxkit text SOURCE.txt ENTRY\n"
    "       vorxkit text --back ENTRY OUT.txt\n"
    "\n"
    "Makes an article entry from a UTF-8 text: code page 852 (the Polish letters included),\n"
    "lines of 38 characters wrapped at word boundaries, each ended by CR LF, 17 lines a page.\n"
    "\n"
    "  Every line of the source is a paragraph; an empty line stays an empty line. Leading\n"
    "  spaces are kept, a tab is four spaces, a word longer than 38 characters is cut.\n"
    "  A line holding only a form feed, or only the two characters \\f, starts a new page.\n"
    "  An empty line that falls on the top of a page (not after a break) is dropped, and so\n"
    "  are empty lines and page breaks at the end.\n"
    "\n"
    "Refused, with the line number, when a character has no code in code page 852; refused when\n"
    "the article would exceed the 30001 bytes the reader holds (750 lines, 44 pages).\n"
    "\n"
    "  --back   turn an article entry back into UTF-8 text (pages separated by form feeds)\n";

}  // namespace

int text_command(const Args& args) {
    if (wants_help(args)) {
        std::fputs(text_help, stdout);
        return 0;
    }
    const Converted c = convert_file(
        args, [](const Bytes& in) { return make_article(std::string(in.begin(), in.end())); },
        [](const Bytes& in) {
            std::string text = article_to_text(in);
            return Bytes(text.begin(), text.end());
        });
    if (!c.back) {
        size_t lines = (c.bytes.size() + 2) / size_t(article_line_bytes);
        std::printf("%s: %zu lines, %zu pages, %zu bytes\n", c.target.c_str(), lines,
                    (lines + article_page_lines - 1) / article_page_lines, c.bytes.size());
    }
    return 0;
}

}  // namespace kit

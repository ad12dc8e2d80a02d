// vorxkit site MAG... -o DIR: a shelf of issues with a search across them.
#include <cstdio>

#include "common/shown_text.h"

#include "kit/commands/site_commands.h"
#include "kit/site/shelf_site.h"
#include "kit/site/web_text.h"

namespace kit {

namespace {

const char* const site_help =
    "usage: vorxkit site MAGAZINE... -o DIR [--title TEXT] [--language pl|en] [-j N]\n"
    "                    [--base-url URL] [--web DIR]\n"
    "\n"
    "Writes a shelf of the magazines (folders holding vorx.AVD, archives, or zips of folders)\n"
    "into DIR: pages of covers (each issue's first title picture, loaded as it comes into view)\n"
    "with the issues' names, sorted by the manifests' title, date and number (the folder's name\n"
    "where none is given), a page of 60 at a time; a search box; the web reader in reader/;\n"
    "each issue's export in issues/NAME/. The search runs in the page over the text of every\n"
    "article of every issue, ignoring letter case and Polish diacritics (\"blyskaly\" finds\n"
    "\"błyskały\"), a word's beginning finding the word; each hit opens the article in the web\n"
    "reader at its page. Its index is made here and split by the words' first letters, so that a\n"
    "query fetches only the parts it needs however many issues the shelf holds. Nothing is\n"
    "fetched from the network, and nothing runs on the server: the site works from any static\n"
    "web server (see the kit's documentation for publishing one).\n"
    "\n"
    "The issues are made N at a time, one line of progress each on standard error in the order\n"
    "given. An issue that cannot be read is named and skipped, the rest are made, and the exit\n"
    "code is 1. Given the shelf it made before, vorxkit site makes again only the issues whose\n"
    "magazine changed, keeps the files of the others as they stand (\"unchanged\"), adds the new\n"
    "ones and drops those no longer named.\n"
    "\n"
    "  -o DIR          the shelf's folder: new, empty, or an earlier shelf, which is replaced\n"
    "                  as a whole once the new one is complete\n"
    "  --title TEXT    the shelf's heading (default: Magazines, or Czasopisma)\n"
    "  --language L    the site's own words, pl or en (default: the issues' language)\n"
    "  -j N            issues made at once (default: one a core)\n"
    "  --base-url URL  where the shelf will be read, for the absolute links of the articles'\n"
    "                  Open Graph and citation tags\n"
    "  --web DIR       the web build (default: the installation's share/vorx/web, else\n"
    "                  build-web/www beside the build)\n";

}  // namespace

// Reads the command line, has make_shelf build the whole shelf, then goes through the issues it
// returns three times: to count the skipped ones, to explain missing links, and to list what was
// skipped. All its messages go to standard error.
int site_command(const Args& args) {
    if (wants_help(args, site_help)) return vorxkit_exit::done;
    std::string out_path;
    ShelfOptions options;
    std::vector<std::string> magazines;
    for (size_t i = 0; i < args.size(); ++i) {
        // Steps the loop's index on to the value, so that "-o shelf" is used up as a pair and
        // "shelf" is not taken for a magazine. If the option is the last argument, the index
        // reaches the end and the error names the option just before it.
        auto value = [&](const char* what) -> std::string {
            if (++i == args.size()) throw UsageError(args[i - 1] + " needs " + what);
            return args[i];
        };
        if (args[i] == "-o")
            out_path = value("a folder");
        else if (args[i] == "--title")
            options.title = value("a text");
        else if (args[i] == "--web")
            options.web = value("a folder");
        else if (args[i] == "--language") {
            options.language = value("pl or en");
            // Checked as soon as it is read, so only the two languages the help names get through.
            // Without the option the field keeps its default, which leaves the choice to the
            // issues.
            if (options.language != "pl" && options.language != "en") throw UsageError("--language takes pl or en");
        } else if (args[i] == "--base-url") {
            options.base_url = value("an address");
            // Refused here, before any issue is made, since the address goes into the absolute
            // links of the articles' pages.
            if (!is_base_url(options.base_url))
                throw UsageError("--base-url takes an address beginning with http:// or https://");
        } else if (args[i] == "-j" || args[i] == "--jobs") {
            const std::string n = value("a number");
            // The order of the tests matters: std::stoi is reached only with one to four digits,
            // so it can neither throw nor overflow. "0" passes the first tests and fails the last;
            // "0008" is 8; "12x" and "10000" are refused before the conversion.
            if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1)
                throw UsageError("-j takes a number of issues, 1 or more");
            options.jobs = size_t(std::stoi(n));
        } else if (args[i].size() > 1 && args[i][0] == '-')
            throw UsageError("unknown option " + args[i]);
        else
            magazines.push_back(args[i]);
    }
    // Both checks come after the loop because the options and the magazines may stand in any
    // order.
    if (magazines.empty()) throw UsageError("needs at least one magazine");
    if (out_path.empty()) throw UsageError("needs -o DIR");
    // Each line of progress is flushed as it comes, so that it shows while the remaining issues
    // are still being made.
    ShelfSummary summary = make_shelf(magazines, out_path, options, [](const std::string& line) {
        std::fprintf(stderr, "vorxkit site: %s\n", vorx::shown_text(line).c_str());
        std::fflush(stderr);
    });
    // Refers into summary, which therefore has to stay alive to the end of the function.
    const std::vector<ShelfIssue>& issues = summary.issues;
    // An issue not made is one that was skipped. The count serves the closing message, the list of
    // names and the exit code.
    int skipped = 0;
    for (const ShelfIssue& issue : issues)
        if (!issue.made) ++skipped;
    // Looks for an issue that was made but has fewer articles placed than it holds, say 18 of 20,
    // and that gives a reason. The loop stops at the first, so at most one such line is printed
    // however many issues are concerned.
    for (const ShelfIssue& issue : issues)
        if (issue.made && issue.placed < issue.articles && !issue.links_note.empty()) {
            std::fprintf(stderr, "vorxkit site: %s: links to the reader open the magazine at its start: %s\n",
                         issue.name.c_str(), vorx::shown_text(issue.links_note).c_str());
            break;
        }
    // With 12 issues and 2 of them skipped this says "10 of 12". The skipped ones were counted
    // from the same list, so the unsigned subtraction cannot go below zero.
    std::fprintf(stderr, "vorxkit site: %zu of %zu issues on the shelf in %s\n", issues.size() - size_t(skipped),
                 issues.size(), vorx::shown_text(out_path).c_str());
    // Skipped issues are named by the path they were given with, all on one line, so that they can
    // be found and tried again.
    if (skipped) {
        std::fprintf(stderr, "vorxkit site: skipped:");
        for (const ShelfIssue& issue : issues)
            if (!issue.made) std::fprintf(stderr, " %s", vorx::shown_text(issue.path).c_str());
        std::fprintf(stderr, "\n");
    }
    // One skipped issue is enough for the failure code although the others are on the shelf, so a
    // script must not read that code as "no shelf was written".
    return skipped ? vorxkit_exit::failed : vorxkit_exit::done;
}

}  // namespace kit

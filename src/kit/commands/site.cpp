// vorxkit site MAG... -o DIR: a shelf of issues with a search across them.
#include <cstdio>

#include "common/shown_text.h"

#include "kit/commands/site_commands.h"
#include "kit/site/shelf_site.h"

namespace kit {

namespace {

const char* const site_help =
    "usage: vorxkit site MAGAZINE... -o DIR [--title TEXT] [--web DIR]\n"
    "\n"
    "Writes a shelf of the magazines (folders holding vorx.AVD, archives, or zips of folders)\n"
    "into DIR: index.html with each issue's cover (its first title picture) and name and a search\n"
    "box, the web reader in reader/, each issue's export in issues/NAME/. The search runs in the\n"
    "page over the text of every article of every issue, ignoring letter case and Polish\n"
    "diacritics (\"blyskaly\" finds \"błyskały\"); each hit opens the article in the web reader.\n"
    "Nothing is fetched from the network: the site works from any static web server.\n"
    "\n"
    "The issues are made one at a time, one line of progress each on standard error. An issue\n"
    "that cannot be read is named and skipped, the rest are made, and the exit code is 1.\n"
    "\n"
    "  -o DIR          the shelf's folder: new, empty, or an earlier shelf, which is replaced\n"
    "                  as a whole once the new one is complete\n"
    "  --title TEXT    the shelf's heading (default: Magazines)\n"
    "  --web DIR       the web build (default: the installation's share/vorx/web, else\n"
    "                  build-web/www beside the build)\n";

}  // namespace

int site_command(const Args& args) {
    if (wants_help(args, site_help)) return vorxkit_exit::done;
    std::string out_path;
    ShelfOptions options;
    std::vector<std::string> magazines;
    for (size_t i = 0; i < args.size(); ++i) {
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
        else if (args[i].size() > 1 && args[i][0] == '-')
            throw UsageError("unknown option " + args[i]);
        else
            magazines.push_back(args[i]);
    }
    if (magazines.empty()) throw UsageError("needs at least one magazine");
    if (out_path.empty()) throw UsageError("needs -o DIR");
    std::vector<ShelfIssue> issues = make_shelf(magazines, out_path, options, [](const std::string& line) {
        std::fprintf(stderr, "vorxkit site: %s\n", vorx::shown_text(line).c_str());
        std::fflush(stderr);
    });
    int skipped = 0;
    for (const ShelfIssue& issue : issues)
        if (!issue.made) ++skipped;
    for (const ShelfIssue& issue : issues)
        if (issue.made && issue.placed < issue.articles && !issue.links_note.empty()) {
            std::fprintf(stderr, "vorxkit site: %s: links to the reader open the magazine at its start: %s\n",
                         issue.name.c_str(), vorx::shown_text(issue.links_note).c_str());
            break;
        }
    std::fprintf(stderr, "vorxkit site: %zu of %zu issues on the shelf in %s\n", issues.size() - size_t(skipped),
                 issues.size(), vorx::shown_text(out_path).c_str());
    if (skipped) {
        std::fprintf(stderr, "vorxkit site: skipped:");
        for (const ShelfIssue& issue : issues)
            if (!issue.made) std::fprintf(stderr, " %s", vorx::shown_text(issue.path).c_str());
        std::fprintf(stderr, "\n");
    }
    return skipped ? vorxkit_exit::failed : vorxkit_exit::done;
}

}  // namespace kit

// vorxkit export MAG -o DIR: one magazine as a static HTML site, a folder or a zip.
#include <cstdio>

#include "common/shown_text.h"

#include "kit/commands/site_commands.h"
#include "kit/formats/page_language.h"
#include "kit/site/export_site.h"
#include "kit/site/magazine_input.h"
#include "kit/site/shelf_site.h"
#include "kit/site/site_output.h"
#include "kit/site/web_text.h"

namespace kit {

namespace {

const char* const export_help =
    "usage: vorxkit export MAGAZINE -o OUT [--web DIR | --no-reader] [--language CODE]\n"
    "                      [--base-url URL]\n"
    "\n"
    "Writes the magazine (a folder holding vorx.AVD, the archive itself, or a zip of the folder)\n"
    "as a static site into OUT, a folder, or a zip when OUT ends in .zip: index.html with the\n"
    "contents pages and their section pictures (PNG), every title linked to its article's page,\n"
    "one page per article with all its text in UTF-8 (decoded from the magazine's code page, 852\n"
    "or the Mazovia its archive records) and its page breaks marked, links back and forth. The\n"
    "pages read without JavaScript.\n"
    "\n"
    "The web reader is copied into OUT/reader/ with the magazine's own files in OUT/magazine/,\n"
    "and every page links to the same place in it: the reader, run headless on the magazine,\n"
    "writes the link of each page (without a reader that writes links, they open the magazine\n"
    "at its start). The web reader comes from --web DIR, else from the installation's\n"
    "share/vorx/web, else from build-web/www beside the build ('make web'); --no-reader leaves\n"
    "it out.\n"
    "\n"
    "Each article's page carries Open Graph tags with a picture of its first screen as the\n"
    "reader draws it (pictures/article-N.png, from the same run of the reader), the citation\n"
    "tags reference managers read (citation_title, citation_journal_title, citation_issue,\n"
    "citation_date) and a \"Cite\" line; the manifest's title, number and date name the issue\n"
    "(its folder's name where none is given). Opened as a file, a page says in one line that it\n"
    "must be served, and how.\n"
    "\n"
    "  -o OUT            the site's folder or zip: new, empty, or an earlier output of vorxkit,\n"
    "                    which is replaced as a whole once the new one is complete\n"
    "  --language CODE   the magazine's language (default: the one its manifest gave, else pl;\n"
    "                    articles of another language keep theirs)\n"
    "  --base-url URL    where the site will be read (https://example.org/vorx/12/): the Open\n"
    "                    Graph and citation tags then carry absolute links\n";

}  // namespace

// Works in a fixed order: the whole command line is checked, the magazine opened, the web reader
// found, the output opened and filled, and only then committed. An exception anywhere before the
// commit leaves through main without reaching it. The counts in the summary are printed afterwards
// and do not change the exit code.
int export_command(const Args& args) {
    if (wants_help(args, export_help)) return vorxkit_exit::done;
    // An empty string stands for "not given" in all of these, so an option with an empty value is
    // the same as no option. A repeated option takes its last value, while a second magazine is
    // refused.
    std::string out_path, web, language, magazine, base_url;
    bool no_reader = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // Takes the word after the current option and moves the loop's own i onto it, so the loop
        // does not read the value again as an argument. With the arguments "mag -o", i goes from 1
        // to 2, which is the end, and args[i - 1] still names "-o" in the error.
        auto value = [&](const char* what) -> std::string {
            if (++i == args.size()) throw UsageError(args[i - 1] + " needs " + what);
            return args[i];
        };
        if (args[i] == "-o")
            out_path = value("a folder or a .zip");
        else if (args[i] == "--web")
            web = value("a folder");
        else if (args[i] == "--language")
            language = value("a language code");
        else if (args[i] == "--base-url")
            base_url = value("an address");
        else if (args[i] == "--no-reader")
            no_reader = true;
        else if (args[i].size() > 1 && args[i][0] == '-')
            throw UsageError("unknown option " + args[i]);
        else if (magazine.empty())
            magazine = args[i];
        else
            throw UsageError("one magazine at a time ('vorxkit site' makes a shelf of many)");
    }
    // The checks from here to the base URL need nothing but the arguments, so a mistake in them is
    // reported before the magazine or the output is touched.
    if (magazine.empty()) throw UsageError("needs a magazine");
    if (out_path.empty()) throw UsageError("needs -o OUT");
    if (no_reader && !web.empty()) throw UsageError("--web and --no-reader go separately");
    // An empty language passes unchecked and goes on empty in the options, which leaves the choice
    // to export_magazine.
    if (!language.empty() && !parse_language_tag(language))
        throw UsageError("--language takes a language tag such as pl or en-GB");

    if (!base_url.empty() && !is_base_url(base_url))
        throw UsageError("--base-url takes an address beginning with http:// or https://");

    MagazineInput input = open_magazine(magazine);
    std::filesystem::path web_dir;
    // With --no-reader web_dir stays empty, and that emptiness is what the later test goes by.
    // Otherwise find_web_build gets the folder of --web, or an empty string when it has to look
    // for one itself.
    if (!no_reader) {
        web_dir = find_web_build(web);
        // Has to come before open_output, so that the output's place is compared with the reader's
        // folder before anything is done to it.
        check_outside_web_build(out_path, web_dir);
    }
    // The pointer owns the output for the rest of the function, so it is destroyed on every way
    // out, committed or not.
    std::unique_ptr<SiteOutput> out = open_output(out_path, "vorxkit export");
    ExportOptions options;
    options.language = language;
    options.base_url = base_url;
    // The copied reader and the two options belong together: the options point at files that exist
    // only when the tree has been put in. Without a reader both keep their defaults.
    if (!web_dir.empty()) {
        out->put_tree(web_dir, "reader/", {"sample", "search", ".vorxkit-output"});
        options.reader = "reader/index.html";
        // Relative to the reader's own page, not to the site's root: from OUT/reader/index.html,
        // "../magazine/" leads to OUT/magazine/. Changing the "reader/" prefix to a deeper folder
        // would need another "../" here.
        options.magazine_from_reader = "../magazine/";
    }
    ExportSummary summary = export_magazine(input, *out, "", options);
    // Must stay the last step on the output, after all files are in. The messages below therefore
    // speak of a site that is already finished.
    out->commit();
    std::fprintf(stderr, "vorxkit export: %s: %d articles to %s\n", input.name.c_str(), summary.articles,
                 vorx::shown_text(out_path).c_str());
    // Said only when some article lacks its place in the reader and there is a reason to give.
    // With 12 articles and 10 placed the note is printed; with 12 placed it is not, even if a note
    // was left.
    if (summary.placed < summary.articles && !summary.links_note.empty())
        std::fprintf(stderr, "vorxkit export: links to the reader open the magazine at its start: %s\n",
                     vorx::shown_text(summary.links_note).c_str());
    // Articles without an entry are only counted in a message; the export still ends as done.
    if (summary.missing)
        std::fprintf(stderr, "vorxkit export: %d articles of the contents have no entry in the archive\n",
                     summary.missing);
    return vorxkit_exit::done;
}

}  // namespace kit

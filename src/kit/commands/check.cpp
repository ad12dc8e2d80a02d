// vorxkit check: everything a reader would trip over in a magazine folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/shown_text.h"
#include "kit/commands/editor_commands.h"
#include "kit/magazine/build.h"
#include "kit/magazine/build_record.h"
#include "kit/magazine/check.h"

namespace kit {

namespace {

// Gathers what is wrong with a magazine folder from three separate scans and prints it as one
// list. A source folder is turned away first; then the folder's lock is taken and held while the
// scans run and their findings are joined. Findings marked as warnings are printed with the rest
// but do not count towards the exit code. The summary that check_magazine fills in is printed only
// when no real problem was found.
const char* const check_help =
    "usage: vorxkit check FOLDER\n"
    "\n"
    "Checks a magazine folder and prints each problem on its own line, beginning with the file\n"
    "or entry it concerns: vorx.cfg, vorx.AVD or simply.mod standing as a named pipe, a device\n"
    "or a folder (a symbolic link to a file is mentioned); vorx.cfg missing, not 12 bytes,\n"
    "read-only, or an unknown colour scheme; simply.mod that the player cannot play (libxmp's\n"
    "reason; compressed, or over 16 MiB), or none while vorx.cfg plays music; vorx.AVD missing\n"
    "or its directory broken\n"
    "(names the reader never finds, data outside the file, names stored twice); the font,\n"
    "palette, pictures and contents table missing or of the wrong size; packed title pictures\n"
    "that do not decode to 64,768 bytes; contents records with titles or names too long;\n"
    "articles named in the contents and absent from the archive, or longer than 30001 bytes;\n"
    "files of two builds (one stopped while it moved its files in), which the build's record\n"
    ".vorxkit-built tells. A source folder (magazine.txt, no vorx.AVD) is named as one.\n"
    "\n"
    "Warnings (lines with \"warning:\") do not count as problems: a symbolic link under a\n"
    "magazine's name; a file or folder beside the magazine's three (staging folders and temporary\n"
    "files of a build or of the reader's setup are named as such: a running one's, or left by one\n"
    "that was stopped); on the contents, a title or heading on lines 0 to 2 of a page with a\n"
    "section picture, line 6 of page 0 (where the selection bar starts) holding no article, a\n"
    "contents page showing no line at all, an article with no text.\n"
    "\n"
    "A build into FOLDER that is running is waited for (check takes the folder's lock as a\n"
    "reader), so the files checked are one build's. Only the archive's directory and the entries\n"
    "checked are read. With no problem, a last line sums the magazine up: articles, pages,\n"
    "contents lines used, the module's format, channels and length. Exit code 0 when there is no\n"
    "problem, 1 when there is any.\n";

}  // namespace

namespace {

// Tells whether a name stands in the folder, whatever kind of thing it is. symlink_status does not
// follow links, so a link whose target is gone still counts as present. A lookup that fails, in a
// missing folder for instance, gives false and does not throw, since the error goes into ec.
bool fs_holds(const std::filesystem::path& folder, const char* name) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(folder / name, ec));
}

}  // namespace

int check_command(const Args& args) {
    if (wants_help(args, check_help)) return vorxkit_exit::done;
    ParsedArgs p = parse_args(args, {}, {});
    if (p.positional.size() != 1) throw UsageError("needs one FOLDER");
    const std::filesystem::path folder = p.positional[0];
    // Both tests are needed: a folder with magazine.txt and vorx.AVD goes on to the full check.
    // This is a KitError and not a UsageError because the command line itself was well formed.
    if (fs_holds(folder, "magazine.txt") && !fs_holds(folder, "vorx.AVD"))
        throw KitError(folder.string() + ": this is an issue's source: build it first (vorxkit build " +
                       folder.string() + " -o DIR)");
    MagazineSummary summary;
    // Not while a build moves its files in: the folder is one build or the other.
    const FolderLock lock(p.positional[0], false, true, [&] {
        std::fprintf(stderr, "vorxkit check: waiting for the build in %s to finish\n",
                     vorx::shown_text(p.positional[0]).c_str());
        // The wait may be long, so the message must be out before it starts.
        std::fflush(stderr);
    });
    // The lock lives until the command returns, so this scan and the two after it look at the same
    // build.
    std::vector<Problem> problems = check_magazine(p.positional[0], &summary);
    const std::vector<Problem> mixed = mixed_build_problems(p.positional[0]);
    // Each later scan is put in front of the list, so the printed order is the reverse of the
    // scanning order: foreign files, then mixed builds, then the magazine's own problems.
    problems.insert(problems.begin(), mixed.begin(), mixed.end());
    const std::vector<Problem> foreign = foreign_files(p.positional[0]);
    problems.insert(problems.begin(), foreign.begin(), foreign.end());
    for (const Problem& pr : problems) std::printf("%s\n", vorx::shown_text(pr.line()).c_str());
    // count_if returns a signed count; the cast makes it fit %zu. Two warnings and one problem
    // give 1 here, hence "1 problem" without the s.
    const size_t faults =
        size_t(std::count_if(problems.begin(), problems.end(), [](const Problem& pr) { return !pr.warning; }));
    if (faults) {
        std::fprintf(stderr, "vorxkit check: %zu problem%s\n", faults, faults == 1 ? "" : "s");
        return vorxkit_exit::failed;
    }
    // Also reached when there were warnings alone; the summary then follows them as the last line.
    std::printf("%s\n", vorx::shown_text(summary.line()).c_str());
    return vorxkit_exit::done;
}

}  // namespace kit

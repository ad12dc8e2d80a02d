// vorxkit serve SOURCE: a live preview of a magazine's source in the web reader.
#include <cstdio>

#include "common/shown_text.h"

#include "kit/commands/site_commands.h"
#include "kit/serve/live_preview.h"

namespace kit {

namespace {

const char* const serve_help =
    "usage: vorxkit serve SOURCE [--port N] [--web DIR]\n"
    "\n"
    "Builds the magazine from SOURCE (a folder holding magazine.txt, or the manifest) as 'vorxkit\n"
    "build' does, into a folder of its own under TMPDIR (never into SOURCE), and serves it in the\n"
    "web reader on 127.0.0.1, printing the page's address on standard output. On every save of\n"
    "a file of the source it builds again; when the magazine changed, the page opens again at\n"
    "the screen it showed (the reader's link, replayed on the new build). A build that fails is\n"
    "said here and shown over the page, which keeps the last build that passed. Hidden files and\n"
    "editors' backup files (NAME~, #NAME#) are no change. Ctrl+C (SIGINT) or SIGTERM ends it,\n"
    "the build folder removed.\n"
    "\n"
    "The server answers GET and HEAD only, the web reader's files and the magazine's, nothing\n"
    "whose real place (links followed) is outside them.\n"
    "\n"
    "  --port N    the port on 127.0.0.1 (default: a free one)\n"
    "  --web DIR   the web build (default: the installation's share/vorx/web, else\n"
    "              build-web/www beside the build)\n";

}  // namespace

// Reads its options in a loop of its own, fills LivePreviewOptions and passes control to
// run_live_preview with two callbacks for what it has to say. The exit code is given once that
// call returns.
int serve_command(const Args& args) {
    if (wants_help(args, serve_help)) return vorxkit_exit::done;
    LivePreviewOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        // Moves the loop's own index on to the option's value, so the loop does not meet the value
        // again as an argument. For "--port 8080 mag" the index goes from 0 to 1 here and the loop
        // goes on at "mag". When the option comes last, the index reaches the end and args[i - 1]
        // is the option to name. A value beginning with '-' is taken as it stands.
        auto value = [&](const char* what) -> std::string {
            if (++i == args.size()) throw UsageError(args[i - 1] + " needs " + what);
            return args[i];
        };
        if (args[i] == "--port") {
            const std::string port = value("a port number");
            int n = 0;
            for (char c : port) {
                // The size is tested before each multiplication, so n never passes 655359 and
                // cannot overflow, however many digits are typed. 700000 is stopped here at its
                // sixth digit; 70000 gets through the loop and is caught by the test after it.
                if (c < '0' || c > '9' || n > 65535) throw UsageError("--port takes a number, 0 to 65535");
                n = n * 10 + (c - '0');
            }
            if (port.empty() || n > 65535) throw UsageError("--port takes a number, 0 to 65535");
            options.port = n;
        } else if (args[i] == "--web") {
            options.web = value("a folder");
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError("unknown option " + args[i]);
        } else if (options.source.empty()) {
            // An empty source means that none was given yet, so an empty argument does not count
            // as one and ends at the check below.
            options.source = args[i];
        } else {
            throw UsageError("one SOURCE at a time");
        }
    }
    if (options.source.empty()) throw UsageError("needs a SOURCE");
    LivePreviewOutput out;
    out.address = [](const std::string& address) {
        std::printf("%s\n", address.c_str());
        // A pipe is buffered in full, so without the flush a program waiting for the address would
        // not get it while the server runs.
        std::fflush(stdout);
    };
    // Progress goes to standard error, which leaves the address alone on standard output for a
    // program to read.
    out.progress = [](const std::string& line) {
        std::fprintf(stderr, "vorxkit serve: %s\n", vorx::shown_lines(line).c_str());
        std::fflush(stderr);
    };
    run_live_preview(options, out);
    return vorxkit_exit::done;
}

}  // namespace kit

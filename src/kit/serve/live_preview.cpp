#include "kit/serve/live_preview.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/formats/kit_files.h"
#include "kit/reader/temporary_folder.h"
#include "kit/serve/live_build.h"
#include "kit/serve/preview_server.h"
#include "kit/serve/preview_site.h"
#include "kit/serve/source_watch.h"
#include "kit/site/shelf_site.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// How long the source stays unchanged before a build starts: an editor's save is often several
// writes and moves in a row.
constexpr int quiet_ms = 30;

// SIGINT and SIGTERM blocked in this thread and in every thread started while it lives (the
// server's), read as a descriptor instead; SIGPIPE ignored (a page gone mid-answer).
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
        fd_ = signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
        if (fd_ < 0) {
            pthread_sigmask(SIG_SETMASK, &old_, nullptr);
            throw KitError(std::string("cannot take the stop signals: ") + std::strerror(errno));
        }
        old_pipe_ = signal(SIGPIPE, SIG_IGN);
    }
    ~StopSignals() {
        // A second Ctrl+C while the preview ends is taken here, not let through to kill it.
        while (take()) {}
        ::close(fd_);
        signal(SIGPIPE, old_pipe_);
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int descriptor() const { return fd_; }
    // The signal read, 0 when none waits.
    int take() {
        signalfd_siginfo info;
        return ::read(fd_, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
    }

private:
    sigset_t set_;
    sigset_t old_;
    int fd_ = -1;
    void (*old_pipe_)(int) = SIG_DFL;
};

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

void report(const BuildReport& r, const LivePreviewOutput& out) {
    for (const std::string& w : r.warnings) out.progress("warning: " + vorx::shown_lines(w));
    if (!r.built) {
        out.progress("the build failed" +
                     std::string(r.number ? ", the page keeps build " + std::to_string(r.number) : std::string()) +
                     ":\n" + r.error);
        return;
    }
    if (!r.changed) {
        out.progress("built in " + seconds_text(r.seconds) + ", nothing changed for the reader");
        return;
    }
    for (const std::string& n : r.notes) out.progress(vorx::shown_lines(n));
    out.progress("build " + std::to_string(r.number) + " in " + seconds_text(r.seconds) +
                 (r.number > 1 ? ", the page reloads at the screen shown" : ""));
}

fs::path source_folder(const fs::path& source) {
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        if (!fs::exists(source / "magazine.txt", ec))
            throw KitError(source.string() + ": no magazine.txt here; 'vorxkit new FOLDER' makes a source");
        return source;
    }
    if (!fs::is_regular_file(source, ec)) throw KitError(source.string() + ": no such folder or manifest");
    return source.parent_path().empty() ? fs::path(".") : source.parent_path();
}

}  // namespace

void run_live_preview(const LivePreviewOptions& options, const LivePreviewOutput& out) {
    const fs::path folder = source_folder(options.source);
    const fs::path web = find_web_build(options.web);
    // Made before the build folder, so that the folder is removed while the signals are still
    // taken by the preview.
    StopSignals signals;
    TemporaryFolder own("serve");
    const fs::path built = own.path() / "magazine";
    SourceWatch watch(folder);
    LiveState state;
    PreviewServer server(web, state, options.port);
    out.progress("building into " + vorx::shown_text(built.string()) + ", the web reader from " +
                 vorx::shown_text(web.string()));
    report(build_and_publish(options.source, built, state), out);
    server.start();
    out.address(preview_address(server.port()));
    out.progress("watching " + vorx::shown_text(folder.string()) + " (Ctrl+C ends)");

    pollfd fds[2] = {{signals.descriptor(), POLLIN, 0}, {watch.descriptor(), POLLIN, 0}};
    int stop_signal = 0;
    while (!stop_signal) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        stop_signal = signals.take();
        if (stop_signal || !watch.changed()) continue;
        // Until the source has been quiet a moment, or a stop is asked.
        for (;;) {
            const int ready = ::poll(fds, 2, quiet_ms);
            stop_signal = signals.take();
            if (stop_signal || ready <= 0) break;
            watch.changed();
        }
        if (!stop_signal) report(build_and_publish(options.source, built, state), out);
    }
    server.stop();
    out.progress(stop_signal == SIGTERM ? "stopped (SIGTERM)" : stop_signal ? "stopped (SIGINT)" : "stopped");
}

}  // namespace kit

/*
 * Keeps one inotify watch on each folder of the source tree and boils the waiting events down to a
 * single yes or no. watch adds a folder and those inside it, and folders_ maps each watch
 * descriptor back to its path, so that changed can watch a folder made later. The caller polls the
 * descriptor and then calls changed, which empties the queue.
 */
#include "kit/serve/source_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/formats/kit_files.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t watched_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

bool SourceWatch::ignored_name(const std::string& name) {
    return name.empty() || name[0] == '.' || name.back() == '~' || (name.size() > 1 && name[0] == '#') ||
           name == "4913";
}

SourceWatch::SourceWatch(const fs::path& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw KitError(std::string("cannot watch the source: ") + std::strerror(errno));
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    try {
        watch(folder);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

SourceWatch::~SourceWatch() { ::close(fd_); }

void SourceWatch::watch(const fs::path& folder) {
    // The watch comes before the listing, so a folder made in between is not missed. If it is then
    // met twice, inotify returns the same descriptor and the map entry is only rewritten.
    const int wd = inotify_add_watch(fd_, folder.c_str(), watched_events | IN_ONLYDIR);
    if (wd < 0) throw KitError(folder.string() + ": cannot watch the folder: " + std::strerror(errno));
    folders_[wd] = folder;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Links to folders are not followed, so a link back up the tree cannot make this recurse
        // without end.
        if (!ignored_name(name) && it->is_directory(ec) && !it->is_symlink(ec)) watch(it->path());
    }
}

bool SourceWatch::changed() {
    bool change = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: the name, with its padding, follows the fixed part and is
            // counted in len.
            at += ssize_t(sizeof(inotify_event) + e->len);
            // The kernel dropped events here, so what they said is unknown and a change is
            // assumed.
            if (e->mask & IN_Q_OVERFLOW) {
                change = true;
                continue;
            }
            if (e->mask & IN_IGNORED) {
                folders_.erase(e->wd);
                continue;
            }
            const std::string name = e->len ? std::string(e->name) : std::string();
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                change = true;
                continue;
            }
            if (ignored_name(name)) continue;
            auto folder = folders_.find(e->wd);
            if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && folder != folders_.end()) {
                try {
                    watch(folder->second / name);
                } catch (const KitError&) {
                    // gone again before it could be watched
                }
            }
            if ((e->mask & IN_CREATE) && !(e->mask & IN_ISDIR)) continue;  // its close-write follows
            change = true;
        }
    }
    return change;
}

}  // namespace kit

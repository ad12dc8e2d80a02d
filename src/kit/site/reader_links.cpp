#include "kit/site/reader_links.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "common/reader_exit_codes.h"
#include "kit/formats/kit_files.h"

extern char** environ;

namespace kit {

namespace {

namespace fs = std::filesystem;

// The first bar stands on line 6 of contents page 0, on the left.
constexpr int first_bar_line = 6;

bool executable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Starts the reader with the script, its output thrown away; the process, or -1.
pid_t start_reader(const fs::path& reader, const fs::path& magazine, const fs::path& script) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {reader.string(), "--headless", "--script", script.string(), magazine.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// The reader's exit code, or -1.
int wait_reader(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Readers run side by side: each is one process on one core.
size_t parallel_readers() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4); }

}  // namespace

std::string article_script(const ArticlePlace& place, const fs::path& link_folder) {
    std::string s = "idle\npress n\nidle\n";
    if (place.record > 0) {
        // Right from the left page shows the next page's line under the bar; from the right page
        // it turns the view one page on and the bar stays on that page: page p takes 2p - 1.
        for (int i = 0; i < 2 * place.contents_page - 1; ++i) s += "press kp6\nidle\n";
        for (int line = first_bar_line; line < place.contents_line; ++line) s += "press kp2\nidle\n";
        for (int line = first_bar_line; line > place.contents_line; --line) s += "press kp8\nidle\n";
        s += "press enter\nidle\n";
    }
    for (int p = 0; p < std::max(place.pages, 1); ++p) {
        if (p) s += "press kp6\nidle\n";
        s += "link " + (link_folder / std::to_string(p)).string() + "\n";
    }
    return s;
}

fs::path find_reader() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && executable(exe.parent_path() / "vorx")) return exe.parent_path() / "vorx";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t from = 0; from <= dirs.size();) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        fs::path dir = dirs.substr(from, to - from);
        if (!dir.empty() && executable(dir / "vorx")) return dir / "vorx";
        from = to + 1;
    }
    return {};
}

std::map<int, std::vector<std::string>> article_links(const fs::path& reader, const fs::path& magazine,
                                                      const std::vector<ArticlePlace>& places, std::string& why_not) {
    std::map<int, std::vector<std::string>> links;
    if (reader.empty()) {
        why_not = "no reader (vorx) beside vorxkit or on PATH";
        return links;
    }
    std::string pattern = (fs::temp_directory_path() / "vorxkit-links-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        why_not = "no temporary folder";
        return links;
    }
    const fs::path work = pattern;
    const size_t jobs = parallel_readers();
    bool stop = false;
    for (size_t from = 0; from < places.size() && !stop; from += jobs) {
        const size_t to = std::min(places.size(), from + jobs);
        std::vector<pid_t> running;
        for (size_t i = from; i < to; ++i) {
            const fs::path folder = work / std::to_string(i);
            std::error_code ec;
            fs::create_directory(folder, ec);
            std::string text = article_script(places[i], folder);
            write_file_atomic(folder / "script", Bytes(text.begin(), text.end()));
            running.push_back(start_reader(reader, magazine, folder / "script"));
        }
        for (size_t i = from; i < to; ++i) {
            const ArticlePlace& place = places[i];
            const fs::path folder = work / std::to_string(i);
            const int code = wait_reader(running[i - from]);
            std::vector<std::string> queries;
            std::error_code ec;
            for (int p = 0; p < std::max(place.pages, 1); ++p) {
                const fs::path link = folder / std::to_string(p);
                if (!fs::is_regular_file(link, ec)) break;
                Bytes b = read_file(link, 1 << 20);
                std::string query(b.begin(), b.end());
                while (!query.empty() && (query.back() == '\n' || query.back() == '\r')) query.pop_back();
                if (!query.empty() && query[0] == '?') query.erase(0, 1);
                if (query.rfind("at=", 0) != 0) break;
                queries.push_back(query);
            }
            if (queries.size() < size_t(std::max(place.pages, 1)) ||
                (code != vorx::reader_exit::finished && code != vorx::reader_exit::host_closed)) {
                if (why_not.empty())
                    why_not = code == vorx::reader_exit::script_failed && place.record == 0
                                  ? reader.string() + " writes no links"
                                  : "the reader did not reach article " + std::to_string(place.record) +
                                        " (exit code " + std::to_string(code) + ")";
                if (code == vorx::reader_exit::script_failed || code == vorx::reader_exit::usage || code < 0)
                    stop = true;  // a reader without links, or none
                continue;
            }
            links[place.record] = std::move(queries);
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return links;
}

}  // namespace kit

#include "host/app/reader.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "common/reader_exit_codes.h"
#include "common/shown_text.h"
#include "host/app/magazine_hints.h"
#include "host/app/window_loader.h"
#include "host/files/folder_files.h"
#include "host/files/installation.h"
#include "host/files/place_file.h"
#include "host/files/state_folder.h"
#include "host/files/zip_files.h"
#include "host/headless/headless_host.h"
#include "host/shared/wav_file.h"

namespace host {

namespace fs = std::filesystem;

namespace {

int usage_error(const std::string& message) {
    std::fprintf(stderr, "vorx: %s\n", vorx::shown_text(message).c_str());
    return vorx::reader_exit::usage;
}

// How long the process has run: the CPU time it had spent when this file's statics were made
// (the exec and the dynamic linker's loading, which wait on nothing) and the wall time since.
struct ProcessStart {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = double(std::clock()) / CLOCKS_PER_SEC;
};
const ProcessStart process_start;
double process_seconds() {
    return process_start.cpu +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - process_start.wall).count();
}

bool read_script(const std::string& name, std::string& text) {
    std::ostringstream buffer;
    if (name == "-") {
        buffer << std::cin.rdbuf();
    } else {
        std::ifstream in(name, std::ios::binary);
        if (!in) return false;
        buffer << in.rdbuf();
        if (in.bad()) return false;
    }
    text = buffer.str();
    return true;
}

// Three magazine folders are read in place as a zip's files are, with what DOS writes there (the
// setup's vorx.cfg) going to the user's state folder for the magazine instead, where DOS finds
// it first next time; the folder itself is never written:
// - a folder inside the installation's own data folder (the installed sample), whoever runs the
//   reader, root included: the package's files stay as the package made them;
// - a folder this user cannot write to (a magazine on a read-only file system, another user's):
//   without this the program would stop at once ("Runtime error 005": vorx.cfg is opened for
//   reading and writing).
// Root may write anywhere else, and so reads and writes every other folder in place.
bool writable_folder(const std::string& directory) { return ::access(directory.c_str(), W_OK) == 0; }

bool installed_magazine(const std::string& directory) {
    const std::string data = installation_data_folder(running_program());
    return !data.empty() && lies_in(directory, data);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void say_from_start(const std::string& why) {
    std::fprintf(stderr, "vorx: the link leads nowhere in this magazine (%s): reading it from its start\n",
                 vorx::shown_text(why).c_str());
}

// The place kept for the magazine (place_file.h), in `folder` (its state folder; "" when there
// is none): what the command line does with it before the run, and the new one kept after.
struct Place {
    std::string folder;
    std::string magazine;  // named as the user named it
    uint64_t archive_hash = 0;
    bool has_archive = false;
    std::optional<PlaceFile> kept;
};

void drop_with_note(Place& place, const std::string& why) {
    std::fprintf(stderr, "vorx: the place kept for %s %s: dropped\n", vorx::shown_text(place.magazine).c_str(),
                 vorx::shown_text(why).c_str());
    drop_place(place.folder);
    place.kept.reset();
}

// Reads the place kept and drops one that is not this magazine's. Returns the link to open at
// for --resume (nothing: the magazine's start).
std::optional<Link> take_place(Place& place, bool resume, bool told_where_to_open) {
    if (!place.folder.empty()) {
        std::string damaged;
        place.kept = read_place(place.folder, damaged);
        if (!damaged.empty()) {
            place.kept = PlaceFile{};
            drop_with_note(place, "cannot be read (" + damaged + ")");
        }
    }
    std::optional<Link> link;
    if (place.kept && (!place.has_archive || place.kept->magazine != place.archive_hash))
        drop_with_note(place, "was made on another version of the magazine");
    if (place.kept) {
        std::string why;
        link = decode_link(place.kept->link, why);
        if (!link) drop_with_note(place, "cannot be read (" + why + ")");
    }
    if (resume && !link) {
        std::fprintf(stderr, "vorx: --resume: no place is kept for %s: reading it from its start\n",
                     vorx::shown_text(place.magazine).c_str());
    } else if (!resume && link && !told_where_to_open) {
        std::fprintf(stderr, "vorx: --resume goes on at %s\n", vorx::shown_text(place.kept->words).c_str());
    }
    return resume ? link : std::nullopt;
}

// After the run: the last screen of the magazine at rest, kept as the place.
void keep_place(const Place& place, const ReaderHost& host, StateFolder& state) {
    if (place.folder.empty() || !place.has_archive || !host.place()) return;
    if (state.path.empty()) {
        const std::string refused = open_state_folder(place.folder, state);
        const std::string why = !refused.empty() ? refused : state.not_made;
        if (!why.empty()) {
            std::fprintf(stderr, "vorx: the place is not kept: %s\n", vorx::shown_text(why).c_str());
            return;
        }
    }
    std::string error;
    const PlaceFile file{link_query(host.place()->link), place.archive_hash, host.place()->words};
    if (!write_place(place.folder, file, error))
        std::fprintf(stderr, "vorx: the place is not kept: %s\n", vorx::shown_text(error).c_str());
}

}  // namespace

int run_reader(const Options& options, void (*program)()) {
    std::error_code ec;
    // A magazine packed as a zip is read in place (zip_files.h), its setup kept in the user's
    // state folder; a zip that is no magazine is refused before anything runs.
    std::shared_ptr<ZipFiles> zip;
    if (is_zip_name(options.directory) && !fs::is_directory(options.directory, ec)) {
        if (!fs::exists(fs::symlink_status(options.directory, ec)))
            return usage_error(options.directory + ": no such file");
        std::string error;
        zip = ZipFiles::open(options.directory, error);
        if (!zip) {
            std::fprintf(stderr, "vorx: %s\n", vorx::shown_text(options.directory + " " + error).c_str());
            return vorx::reader_exit::bad_magazine;
        }
    } else if (!fs::is_directory(options.directory, ec)) {
        return usage_error(options.directory + ": not a directory");
    }

    std::optional<ScriptRunner> script;
    if (options.script) {
        std::string text;
        if (!read_script(*options.script, text)) return usage_error("--script " + *options.script + ": cannot be read");
        ParsedScript parsed = parse_script(text);
        if (parsed.error) {
            std::fprintf(stderr, "vorx: script line %d: %s\n", parsed.error->line,
                         vorx::shown_text(parsed.error->message).c_str());
            return vorx::reader_exit::script_failed;
        }
        script.emplace(std::move(parsed.steps));
    }

    std::unique_ptr<std::FILE, FileCloser> trace;
    if (options.trace) {
        trace.reset(std::fopen(options.trace->c_str(), "w"));
        if (!trace) return usage_error("--trace " + *options.trace + ": " + std::strerror(errno));
    }
    WavWriter wav;
    if (options.audio_out) {
        std::string error;
        if (!wav.open(*options.audio_out, error)) return usage_error("--audio-out " + error);
    }

    ConsoleOutput console(stdout, ::isatty(STDOUT_FILENO) == 1);
    std::unique_ptr<ReaderHost> host;
    bool device_sound = false;
    if (options.headless) {
        host = std::make_unique<HeadlessHost>(console, &wav, script);
        if (script) script->picture_only_for_steps();  // nothing else looks at the pictures
    } else {
        OpenedWindow window =
            open_window(console, &wav, script,
                        WindowSettings{options.scale, options.fullscreen, options.directory, options.volume});
        if (!window.host) {
            std::fprintf(stderr, "vorx: %s\n", window.error.c_str());
            return vorx::reader_exit::no_display;
        }
        device_sound = window.sound;
        host = std::move(window.host);
    }

    machine::MachineOptions machine_options;
    machine_options.directory = options.directory;
    StateFolder state;
    const bool installed = !zip && installed_magazine(options.directory);
    const bool read_only = !zip && !installed && !writable_folder(options.directory);
    if (zip || installed || read_only) {
        const std::string folder = state_folder(options.directory);
        if (folder.empty() && !read_only)
            return usage_error(options.directory +
                               ": there is no state folder for its setup (set XDG_STATE_HOME or HOME)");
        if (folder.empty()) {
            std::fprintf(stderr,
                         "vorx: %s cannot be written and there is no state folder for its setup "
                         "(set XDG_STATE_HOME or HOME)\n",
                         vorx::shown_text(options.directory).c_str());
        } else {
            const std::string refused = open_state_folder(folder, state);
            if (!refused.empty()) return usage_error(refused);
            if (!state.not_made.empty()) std::fprintf(stderr, "vorx: %s\n", vorx::shown_text(state.not_made).c_str());
            machine_options.directory = folder;
            if (zip)
                machine_options.packed = zip;
            else
                machine_options.packed = std::make_shared<FolderFiles>(options.directory);
        }
    }
    // Looked at before the run (the program makes neither file), said after its report.
    const std::string hint =
        missing_file_hint(options.directory, machine_options.directory, machine_options.packed.get());
    machine_options.mouse = options.mouse;
    machine_options.player = options.player;
    machine_options.trace = trace.get();
    machine_options.sound = device_sound || wav.is_open();

    // Named as the user named it; the current directory (where the desktop entry starts the
    // reader on the installed sample) by its path.
    const std::string named = options.directory == "." ? fs::current_path(ec).string() : options.directory;

    // The magazine's archive: its font, for the text of its pages (Ctrl+C, `text`), and its hash,
    // which a place kept for it was made on.
    Place place;
    place.folder = !state.path.empty() ? state.path : state_folder(options.directory);
    place.magazine = named;
    std::optional<GlyphMatcher> glyphs;
    if (machine::FileBytes archive = machine::read_magazine_file(
            machine_options.directory, machine_options.packed.get(), "VORX.AVD", machine::memory_file_limit)) {
        place.has_archive = true;
        place.archive_hash = magazine_hash(*archive);
        if (auto font = font_from_archive(*archive)) glyphs.emplace(*font);
    }
    host->read_text_with(glyphs ? &*glyphs : nullptr);
    if (script) {
        script->use_input_log(host->input_log());
        script->read_text_with(glyphs ? &*glyphs : nullptr);
    }
    const std::optional<Link> resume_at = take_place(place, options.resume, bool(options.at));
    std::function<void(const std::string&)> from_start = &say_from_start;
    if (options.at) host->open_at(*options.at);
    if (resume_at) {
        host->open_at(*resume_at);
        from_start = [&place](const std::string& why) {
            drop_with_note(place, "leads nowhere now (" + why + "); reading it from its start");
        };
    }

    auto started = std::chrono::steady_clock::now();
    machine::MachinePtr machine;
    int exit_code = run_program(*host, machine_options, program, machine, from_start);
    host->finish(*machine);
    // The script's pictures still being written (the program ended before the script took them).
    if (script && !script->finish_writes()) exit_code = vorx::reader_exit::script_failed;
    std::fflush(stdout);
    keep_place(place, *host, state);
    std::fputs(vorx::shown_lines(hint).c_str(), stderr);
    std::fputs(vorx::shown_lines(close_state_folder(state, named, !hint.empty())).c_str(), stderr);

    if (wav.is_open()) {
        std::string error;
        if (!wav.close(error)) {
            std::fprintf(stderr, "vorx: --audio-out %s\n", vorx::shown_text(error).c_str());
            exit_code = vorx::reader_exit::script_failed;
        }
    }
    if (options.stats) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double virtual_seconds = double(machine::virtual_dots(*machine)) / double(machine::dot_clock_hz);
        std::fprintf(stderr, "frames %llu virtual %.3f wall %.3f process %.3f\n",
                     static_cast<unsigned long long>(machine::frame_number(*machine)), virtual_seconds, wall,
                     process_seconds());
    }
    return exit_code;
}

}  // namespace host

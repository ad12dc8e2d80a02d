/*
 * Keeps a script's position as an index into its steps and advances it at frame boundaries:
 * frame() calls run_steps(), which resumes after a wait and carries out steps until one must let
 * frames pass. Waiting blocks nothing, since a step that takes time records when to resume and
 * returns. Failures go through fail(), which prints, closes the machine and sets the flags later
 * calls check, so a helper that returns false has already reported its failure and its caller only
 * returns. Picture files are opened here but written by queued jobs, whose outcomes are collected
 * at chosen points and, after the run, by finish_writes().
 */
#include "host/headless/script_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/reader_exit_codes.h"
#include "common/shown_text.h"
#include "host/files/rewritten_file.h"
#include "host/shared/png_file.h"

namespace host {

namespace fs = std::filesystem;

ScriptRunner::ScriptRunner(std::vector<Step> steps, uint64_t idle_limit)
    : steps_(std::move(steps)), idle_limit_(idle_limit) {
    // The end of the script: run on until the program waits for input, then close as `quit` does.
    Step idle;
    idle.kind = Step::Kind::idle;
    Step quit;
    quit.kind = Step::Kind::quit;
    steps_.push_back(idle);
    steps_.push_back(quit);
    // A script that writes pictures has a thread ready for them while the machine starts.
    if (std::any_of(steps_.begin(), steps_.end(),
                    [](const Step& s) { return s.kind == Step::Kind::shot || s.kind == Step::Kind::record; }))
        writes_.start_early();
}

// Once closed_ is set, run_steps() returns before doing any step and fail() stays silent, so
// whatever may still fail has to be settled before this call.
void ScriptRunner::close(machine::Machine& machine, int exit_code) {
    machine::request_close(machine, exit_code);
    closed_ = true;
}

// The first failure wins: after any close, even a plain `quit`, a later message is dropped and the
// exit code stays as requested.
void ScriptRunner::fail(machine::Machine& machine, const std::string& message) {
    if (closed_) return;
    std::fprintf(stderr, "vorx: %s\n", vorx::shown_text(message).c_str());
    closed_failing_ = true;
    close(machine, vorx::reader_exit::script_failed);
}

std::string ScriptRunner::message_start(const Step& step) {
    return step.line > 0 ? "script line " + std::to_string(step.line) + ": " : "after the script: ";
}

void ScriptRunner::fail_step(machine::Machine& machine, const Step& step, const std::string& message) {
    fail(machine, message_start(step) + message);
}

bool ScriptRunner::put_picture(machine::Machine& machine, const std::string& path, const machine::Picture& picture,
                               const std::string& failing) {
    std::string error;
    if (sink_) {
        if (sink_(path, picture, error)) return true;
        fail(machine, failing + error);
        return false;
    }
    // Checked before the file is opened, so a missing picture neither creates nor empties a file.
    if (!writable_picture(picture)) {
        fail(machine, failing + "no picture to write");
        return false;
    }
    // A few pictures on their way at most: a recording waits here for the oldest, whose outcome
    // is taken then.
    constexpr size_t most_pending = 8;
    // Leaves at most seven pending, so the job added below makes eight. A failure taken here
    // belongs to an earlier picture and already carries that picture's own prefix, so it is passed
    // on unchanged.
    while (writes_.pending() >= most_pending) {
        if (std::string failure = writes_.take_oldest(); !failure.empty()) {
            fail(machine, failure);
            return false;
        }
    }
    std::FILE* file = open_rewritten(path);
    if (!file) {
        fail(machine, failing + path + ": " + std::strerror(errno));
        return false;
    }
    // The job outlives this call, so it holds its own copies of the path, the picture and the
    // prefix. The prefix makes a late failure name the step that asked for the picture, not the
    // one at which the outcome is taken. An empty string means success.
    writes_.add([file, path, picture = machine::Picture(picture), failing] {
        std::string error;
        return write_png_file(file, path, picture, error) ? std::string() : failing + error;
    });
    return true;
}

bool ScriptRunner::take_writes(machine::Machine& machine) {
    if (std::string failure = writes_.take_all(); !failure.empty()) {
        fail(machine, failure);
        return false;
    }
    return true;
}

// The outcomes are taken even when the script has already failed, but then no second message is
// printed. The run is over, so nothing is closed here: the caller learns of the failure from the
// result.
bool ScriptRunner::finish_writes() {
    const std::string failure = writes_.take_all();
    if (failure.empty() || closed_failing_) return true;
    std::fprintf(stderr, "vorx: %s\n", vorx::shown_text(failure).c_str());
    closed_failing_ = true;
    return false;
}

bool ScriptRunner::put_text(const std::string& path, const std::string& text, std::string& error) {
    if (text_sink_) return text_sink_(path, text, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes what the stream still buffers, so an error that shows only then is caught by
    // the test below.
    if (out) out.close();
    if (!out) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Keys match by make code and extended flag, buttons by number. A second `down` adds no entry and
// keeps the first one's line; an `up` without a `down` changes nothing.
void ScriptRunner::note_held(const Step& step) {
    const bool key = step.kind == Step::Kind::key_down || step.kind == Step::Kind::key_up;
    const bool down = key ? step.kind == Step::Kind::key_down : step.down;
    auto same = [&](const Held& h) {
        return h.key == key &&
               (key ? h.code.make == step.key.make && h.code.extended == step.key.extended : h.button == step.button);
    };
    auto it = std::find_if(held_.begin(), held_.end(), same);
    if (down && it == held_.end()) held_.push_back({key, step.key, step.button, step.line});
    if (!down && it != held_.end()) held_.erase(it);
}

std::string ScriptRunner::held_down() const {
    if (held_.empty()) return {};
    // Entries stay in the order they went down, so the message names the one held longest.
    const Held& h = held_.front();
    std::string since = h.line > 0 ? " (line " + std::to_string(h.line) + ")" : "";
    if (h.key) {
        Step s;
        s.kind = Step::Kind::key_down;
        s.key = h.code;
        // describe() gives "down E0 48"; dropping its first five characters leaves "E0 48".
        return "the key " + describe(s).substr(5) + " is held down" + since +
               ": a held key repeats, so the program never waits for input; put it up first";
    }
    return std::string(h.button ? "the right" : "the left") + " button is held down" + since +
           ": the program takes a held button at every poll, so it never waits for input; put it up first";
}

void ScriptRunner::frame(machine::Machine& machine) {
    run_steps(machine);
    if (only_for_steps_) machine::set_frames_pictured(machine, next_frame_pictured(machine));
}

bool ScriptRunner::next_frame_pictured(const machine::Machine& machine) const {
    if (closed_ || machine::program_ended(machine) || record_dir_) return true;
    // With `wait 3` met at boundary 10, resume_at_ is 13: the frames ending at 11 and 12 are
    // skipped, and at boundary 12 the steps below decide about the one ending at 13.
    if (frames_ + 1 < resume_at_) return false;
    if (idle_.active && !idle_.was_waiting) return false;  // idle cannot be reached at the next boundary
    // Looks ahead through the steps that would run at the next boundary, so it must stop where
    // run_steps() would. A new kind of step falls to the default, which costs a drawn frame but
    // never loses a picture.
    for (size_t i = next_; i < steps_.size(); ++i) {
        switch (steps_[i].kind) {
        case Step::Kind::key_down:
        case Step::Kind::key_up:
        case Step::Kind::mouse_move:
        case Step::Kind::record_off:
            break;
        case Step::Kind::wait:
            if (steps_[i].frames == 0) break;
            return false;
        case Step::Kind::idle:
            return false;
        default:  // a picture, a record, a button (which may wait a boundary), the end
            return true;
        }
    }
    return true;
}

void ScriptRunner::run_steps(machine::Machine& machine) {
    // Counted before anything else, so the first boundary is 1 and a moved_at_ of 0 can match
    // none.
    ++frames_;
    log_->frame(machine);
    // The machine shows one more frame after the program has ended: the rest of the script is
    // skipped, nothing more is recorded.
    if (closed_ || machine::program_ended(machine)) return;

    // The frame that just ended is written before any step runs, so `record off` at this boundary
    // still keeps it, and `record` starts with the frame after.
    if (record_dir_) {
        char name[32];
        std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(recorded_++));
        if (!put_picture(machine, (fs::path(*record_dir_) / name).string(), machine::picture(machine),
                         "script line " + std::to_string(record_line_) + ": record: "))
            return;
    }

    // Stands below the recording, so frames are still written during a `wait`.
    if (frames_ < resume_at_) return;
    const IdleWaitState idle = idle_wait_frame(idle_, machine, frames_, idle_limit_);
    if (idle == IdleWaitState::waiting) return;
    // The `idle` or the `wait` is over: the pictures written meanwhile are taken first.
    if (take_writes_on_resuming_) {
        // Comes before the idle limit is reported, so a picture that failed meanwhile is the
        // failure shown when both happen at once.
        take_writes_on_resuming_ = false;
        if (!take_writes(machine)) return;
    }
    if (idle == IdleWaitState::too_long) {
        // next_ moved past the `idle` when it began and stands still while it waits, so the step
        // before it is that `idle`.
        fail_step(machine, steps_[next_ - 1],
                  "idle: the program did not wait for input within " + std::to_string(idle_limit_) + " frames");
        return;
    }

    while (next_ < steps_.size()) {
        const Step& step = steps_[next_++];
        switch (step.kind) {
        case Step::Kind::key_down:
            log_->key_down(machine, step.key);
            note_held(step);
            break;
        case Step::Kind::key_up:
            log_->key_up(machine, step.key);
            note_held(step);
            break;
        case Step::Kind::mouse_move:
            log_->mouse_move(machine, step.x, step.y);
            moved_at_ = frames_;
            break;
        // After `mouse` at boundary 10 the button changes at 11. The step is put back and run
        // again, so note_held() sees it once, and a `wait 2` after it counts from 11 and ends at
        // 13.
        case Step::Kind::button:
            if (moved_at_ == frames_) {
                // The pointer moved at this boundary: the button changes at the next one.
                --next_;
                resume_at_ = frames_ + 1;
                return;
            }
            log_->button(machine, step.button, step.down);
            note_held(step);
            break;
        case Step::Kind::wait:
            // A wait of no frames goes straight on at the same boundary, without collecting
            // written pictures.
            if (step.frames == 0) break;
            resume_at_ = frames_ + step.frames;
            if (!step.held) take_writes_on_resuming_ = true;
            return;
        case Step::Kind::idle:
            // Fails at once instead of running up to the idle limit for a wait that cannot end.
            if (std::string held = held_down(); !held.empty()) {
                fail_step(machine, step, "idle: " + held);
                return;
            }
            start_idle_wait(idle_, frames_);
            take_writes_on_resuming_ = true;
            return;
        case Step::Kind::shot:
            if (!put_picture(machine, step.path, machine::picture(machine), message_start(step) + "shot: ")) return;
            break;
        case Step::Kind::record: {
            std::error_code ec;
            // A directory that already exists is no error.
            fs::create_directories(step.path, ec);
            if (ec) {
                fail_step(machine, step, "record: " + step.path + ": " + ec.message());
                return;
            }
            record_dir_ = step.path;
            recorded_ = 0;
            record_line_ = step.line;
            break;
        }
        case Step::Kind::record_off:
            // Pictures already queued are still written; their outcomes are taken later as usual.
            record_dir_.reset();
            break;
        case Step::Kind::text:
        case Step::Kind::link: {
            std::string contents;
            if (step.kind == Step::Kind::text) {
                contents = text_of_lines(screen_lines(machine, glyphs_));
            } else {
                const Link link = log_->link(machine);
                // The line feed is added before the length check, hence the size less one in the
                // message. A link that is too long writes no file.
                contents = link_query(link) + "\n";
                if (!link_fits(link)) {
                    fail_step(machine, step,
                              "link: the way to this screen is too long for a link (" +
                                  std::to_string(contents.size() - 1) + " characters, at most " +
                                  std::to_string(link_length_limit) + ")");
                    return;
                }
            }
            std::string error;
            // Written on the spot, unlike pictures, so a failure stops the script at this very
            // step.
            if (!put_text(step.path, contents, error)) {
                fail_step(machine, step, (step.kind == Step::Kind::text ? "text: " : "link: ") + error);
                return;
            }
            break;
        }
        case Step::Kind::quit:
            // Has to come before close(), after which fail() would drop the message and the run
            // would end as a normal quit.
            if (!take_writes(machine)) return;
            close(machine, vorx::reader_exit::host_closed);
            return;
        }
    }
}

}  // namespace host

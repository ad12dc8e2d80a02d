// Carries out a script's steps on a machine, at its frame boundaries.
//
// Steps run one after another inside Host::frame() until one takes time: `wait N` resumes N
// frames later, `idle` when the program has been waiting for input at two frame boundaries in a row
// (so that the picture shown then is a frame that was made wholly while the program waited).
// After the last step the runner waits the same way and then closes the machine with 130, as a
// window closed by its user. A step that cannot be carried out (`idle` not reached within 100,000
// frames, `idle` while a key or a button the script pressed is still down, a picture that cannot
// be written) closes the machine with 125 after a one-line message on standard error.
//
// Shots and recorded frames are written on worker threads while the run goes on: the file is made
// at the step (a name that cannot be made fails the step at once), its picture compressed and
// written behind. A picture whose writing fails (a full disk) fails the script where it next
// waits for the program: when the next `idle` or `wait` ends (a press's or a click's own frames
// do not count), at `quit`, or, when the program ends first, after the run (finish_writes()) --
// at the same point of the script in every run.
//
// A button that changes at the boundary where the pointer moved waits for the next boundary: the
// program reads the position and the buttons in calls of their own, and a boundary may fall
// between them; a frame at the new place first makes the press land there, as a hand's would.
//
// `record DIR` writes the picture of every frame that ends after it, DIR/000000.png first,
// counting from the record command; a later `record` starts again at 000000 in its directory.
// `text FILE` writes the lines the screen shows (host/shared/screen_text.h) as UTF-8, each ended
// by a line feed; `link FILE` the link that reopens the screen (host/shared/link.h), as its query
// "?at=..." and a line feed; a way too long for a link (link_fits) fails the step. The
// script's input goes to the machine through an input log (the runner's own, or the host's),
// which the link is made of.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "host/shared/background_writes.h"
#include "host/shared/idle_wait.h"
#include "host/shared/input_log.h"
#include "host/shared/png_file.h"
#include "host/shared/screen_text.h"
#include "machine/host_interface.h"

namespace host {

constexpr uint64_t idle_frame_limit = 100'000;

class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<Step> steps, uint64_t idle_limit = idle_frame_limit);

    // Call at every frame boundary.
    void frame(machine::Machine& machine);
    // Stops the script with 125 and the message (for the host's own failures, such as the WAV file).
    void fail(machine::Machine& machine, const std::string& message);
    bool closed() const { return closed_; }
    // After the run: waits for the pictures still being written; false, after the message, when
    // one could not be written and the script had not failed already (the run then ends with 125).
    bool finish_writes();
    // Steps carried out so far (the two the runner adds at the end included).
    size_t steps_done() const { return next_; }

    // Where shots and recorded frames go: PNG files under their names, unless a sink takes them
    // (the tests' harness keeps them in memory). A sink returns false with an error to fail the step.
    using PictureSink = std::function<bool(const std::string& path, const machine::Picture&, std::string& error)>;
    void send_pictures_to(PictureSink sink) { sink_ = std::move(sink); }
    // Where the files of `text` and `link` go: written under their names unless a sink takes them.
    using TextSink = std::function<bool(const std::string& path, const std::string& text, std::string& error)>;
    void send_texts_to(TextSink sink) { text_sink_ = std::move(sink); }
    // The magazine's glyphs, which `text` reads the pages with (without them it reads only the
    // text screen).
    void read_text_with(const GlyphMatcher* glyphs) { glyphs_ = glyphs; }
    // For a host that looks at no picture but the script's: the machine is told at each boundary
    // whether the next frame may be pictured (a shot, a record, `text` or `link` may come at its
    // end, or the end of the run), and makes no scan lines for the others.
    void picture_only_for_steps() { only_for_steps_ = true; }
    // The host's input log, when the host gives the machine input of its own too.
    void use_input_log(InputLog& log) { log_ = &log; }

private:
    void run_steps(machine::Machine& machine);
    // Whether a step at the next boundary may picture the frame that ends there.
    bool next_frame_pictured(const machine::Machine& machine) const;
    // Why `idle` cannot be reached now (a key or a button still down), or empty.
    std::string held_down() const;
    void note_held(const Step& step);
    // The picture to the sink, or to a file written behind; false after failing the script with
    // `failing` and the reason.
    bool put_picture(machine::Machine& machine, const std::string& path, const machine::Picture& picture,
                     const std::string& failing);
    // Takes the outcome of every picture being written; false after failing the script.
    bool take_writes(machine::Machine& machine);
    bool put_text(const std::string& path, const std::string& text, std::string& error);
    // Where a message about the step begins: "script line N: ", or "after the script: ".
    static std::string message_start(const Step& step);
    void fail_step(machine::Machine& machine, const Step& step, const std::string& message);
    void close(machine::Machine& machine, int exit_code);

    std::vector<Step> steps_;
    uint64_t idle_limit_;
    size_t next_ = 0;
    uint64_t frames_ = 0;     // frame boundaries seen
    uint64_t resume_at_ = 0;  // no step runs before this boundary
    IdleWait idle_;
    uint64_t moved_at_ = 0;  // the boundary of the last mouse_move step (0: none yet)
    struct Held {
        bool key;  // a key, or else a button
        machine::KeyCode code;
        int button;
        int line;
    };
    std::vector<Held> held_;  // keys and buttons the script has put down and not up again
    std::optional<std::string> record_dir_;
    uint64_t recorded_ = 0;
    int record_line_ = 0;
    bool closed_ = false;
    bool closed_failing_ = false;  // closed after a failure's message
    bool only_for_steps_ = false;
    bool take_writes_on_resuming_ = false;  // an `idle` or a `wait` runs: writes are taken at its end
    PictureSink sink_;
    TextSink text_sink_;
    const GlyphMatcher* glyphs_ = nullptr;
    InputLog own_log_;
    InputLog* log_ = &own_log_;
    BackgroundWrites writes_{picture_write_threads(), &prepare_png_compressor};
};

}  // namespace host

// A reading session on the test magazine, run in process with the whole program:
//
//   Session s;                 // the dialog declined, the first contents on the screen
//   s.key(harness::right);     // a key pressed when the reader waits, then idle again
//   s.shot("after right");     // the picture shown then
//   s.key(harness::esc);
//   int code = s.run();        // the program's exit code
//   s.pictures["after right"]
#pragma once

#include <map>
#include <memory>
#include <string>

#include "program/navigation/reader_magazine.h"
#include "program/shell/shell.h"
#include "support/harness.h"

namespace reader {

class Session {
public:
    explicit Session(bool mouse = true) : magazine(std::make_unique<TestMagazine>()) {
        run_.options.mouse = mouse;
        run_.options.sound = false;
        run_.keep_trace = true;
        run_.options.directory = magazine->path().string();
        marks["start"] = 0;
        // The setup dialog asks first: decline it.
        harness::press_when_idle(steps(), harness::key_n);
    }

    std::vector<harness::Step>& steps() { return run_.steps; }

    // Frames to stay at rest after every action, once the reader waits again.
    int rest_frames = 0;

    void key(machine::KeyCode k) {
        harness::press_when_idle(steps(), k);
        rest();
    }
    void keys(machine::KeyCode k, int times) {
        for (int i = 0; i < times; ++i) key(k);
    }
    void hold(machine::KeyCode k, int frames) {
        steps().push_back(harness::idle());
        steps().push_back(harness::key_down(k));
        steps().push_back(harness::wait(frames));
        steps().push_back(harness::key_up(k));
        steps().push_back(harness::wait(1));
        steps().push_back(harness::idle());
    }
    // The host's pointer to pixel x, scan line y, then idle again.
    void mouse(int x, int y) {
        steps().push_back(harness::idle());
        steps().push_back(harness::mouse(x, y));
        steps().push_back(harness::wait(2));
        steps().push_back(harness::idle());
        rest();
    }
    void click(int which = 0) {
        steps().push_back(harness::idle());
        harness::click(steps(), which);
        steps().push_back(harness::wait(1));
        steps().push_back(harness::idle());
        rest();
    }
    void hold_button(int which, int frames) {
        steps().push_back(harness::idle());
        steps().push_back(harness::button(which, true));
        steps().push_back(harness::wait(frames));
        steps().push_back(harness::button(which, false));
        steps().push_back(harness::wait(1));
        steps().push_back(harness::idle());
    }
    void shot(const std::string& name) {
        steps().push_back(harness::idle());
        steps().push_back(harness::wait(2));
        steps().push_back(harness::shot(name));
    }
    // A mark in the trace at this point of the script (after the program has gone idle): the
    // moment of a shot, whose picture is not looked at.
    void mark(const std::string& name) {
        steps().push_back(harness::idle());
        steps().push_back(harness::shot("mark " + name));
    }

    void rest() {
        if (rest_frames > 0) steps().push_back(harness::wait(rest_frames));
    }

    // When the script is used up the host closes the machine once the reader waits, as a host does.
    int run() {
        int code = run_.start(&vorx::program_main);
        pictures = run_.shots;
        for (const auto& [name, at] : run_.shot_marks)
            if (name.rfind("mark ", 0) == 0) marks[name.substr(5)] = at;
        return code;
    }

    const std::string& console() const { return run_.output; }
    std::vector<std::string> lines_between(const std::string& from, const std::string& to = "") const {
        return run_.trace_lines(marks.at(from), to.empty() ? std::string::npos : marks.at(to));
    }
    const machine::Picture& end_picture() const { return run_.end_picture; }
    harness::Run& raw() { return run_; }

    std::unique_ptr<TestMagazine> magazine;
    std::map<std::string, machine::Picture> pictures;
    std::map<std::string, size_t> marks;

private:
    harness::Run run_;
};

}  // namespace reader

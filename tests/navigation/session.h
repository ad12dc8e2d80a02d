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

#include "input/harness.h"
#include "navigation/reader_magazine.h"
#include "program/shell/shell.h"

namespace reader {

class Session {
public:
    explicit Session(bool mouse = true) : magazine(std::make_unique<TestMagazine>()) {
        run_.options.mouse = mouse;
        run_.options.directory = magazine->path().string();
        marks["start"] = 0;
        // The setup dialog asks first: decline it.
        harness::press_when_idle(steps(), harness::key_n);
    }

    std::vector<harness::Step>& steps() { return run_.host.steps; }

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
        steps().push_back(harness::shot(pictures[name]));
    }
    // A mark in the trace at this point of the script (after the program has gone idle).
    void mark(const std::string& name) {
        steps().push_back(harness::idle());
        steps().push_back(harness::call([this, name](machine::Machine&) { marks[name] = run_.mark(); }));
    }

    void rest() {
        if (rest_frames > 0) steps().push_back(harness::wait(rest_frames));
    }

    int run() {
        // When the script is used up the host closes the machine, as a host does.
        steps().push_back(harness::idle());
        steps().push_back(harness::call([](machine::Machine& m) { machine::request_close(m, 130); }));
        return run_.start(&vorx::program_main);
    }

    const std::string& console() const { return run_.host.console_bytes; }
    std::vector<std::string> lines_between(const std::string& from, const std::string& to = "") const {
        return run_.lines_between(marks.at(from), to.empty() ? std::string::npos : marks.at(to));
    }
    const machine::Picture& end_picture() const { return run_.end_picture; }
    harness::Runner& raw() { return run_; }

    std::unique_ptr<TestMagazine> magazine;
    std::map<std::string, machine::Picture> pictures;
    std::map<std::string, size_t> marks;

private:
    harness::Runner run_;
};

}  // namespace reader

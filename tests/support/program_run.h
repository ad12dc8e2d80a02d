// Program runs answered key by key, for tests of the setup dialog and the start-up: each key is
// pressed when the program waits for input (the script's `idle`, then `type` or `press`), and
// when the keys are used up and the program waits again the machine is closed with 130.
//
//   test_support::ProgramRun run = test_support::run_program(&vorx::program_main,
//       {.directory = mag.path().string(), .mouse = false}, test_support::keys("t3ba5"));
//   run.exit_code, run.console (the DOS console bytes), run.keys_left (keys never pressed)
//
// Key scripts are script text and add up with +: keys("n") + press("esc").
#pragma once

#include <string>
#include <string_view>

#include "support/harness.h"

namespace test_support {

// A press of the key with this script name, once the program waits for input.
inline std::string press(std::string_view key_name) { return "idle\npress " + std::string(key_name) + "\n"; }

// A press for each character of text (letters, shift held for capitals, and digits), each once
// the program waits for input.
inline std::string keys(std::string_view text) {
    std::string script;
    for (char c : text) script += "idle\ntype " + std::string(1, c) + "\n";
    return script;
}

struct ProgramRun {
    int exit_code = -1;
    std::string console;
    uint64_t frames = 0;
    size_t keys_left = 0;  // keys not pressed (shift aside): the program ended first
};

inline ProgramRun run_program(void (*program)(), const machine::MachineOptions& options, const std::string& keys = "") {
    harness::Run run(options);
    // At least one step, so that a run without keys is closed once the program waits.
    run.steps = harness::steps(keys.empty() ? "idle" : keys);
    ProgramRun r;
    r.exit_code = run.start(program);
    r.console = run.output;
    r.frames = run.frames;
    const std::vector<host::Step>& steps = run.steps;
    for (size_t i = steps.size() - run.steps_left(); i < steps.size(); ++i)
        if (steps[i].kind == host::Step::Kind::key_down && steps[i].key.make != 0x2A) ++r.keys_left;
    return r;
}

}  // namespace test_support

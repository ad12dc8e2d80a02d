// The sample's tour run in this process, headless, as build/vorx --headless runs it (through the
// tests' harness): the program on a machine, the script's steps at frame boundaries, no sound.
// Shots and records are written relative to `working_directory`; with keep_pictures false,
// `shot` and `record` steps are dropped (nothing is written).
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/headless/script.h"
#include "host/headless/script_runner.h"
#include "kit/formats/kit_files.h"
#include "machine/host_interface.h"
#include "program/shell/shell.h"
#include "support/harness.h"

namespace sample_test {

struct TourResult {
    int exit_code = -1;
    uint64_t frames = 0;
    double virtual_seconds = 0;
    double wall_seconds = 0;
    std::string console;  // the DOS console's bytes
};

inline TourResult run_tour(const std::filesystem::path& magazine, const std::string& script, bool keep_pictures,
                           const std::filesystem::path& working_directory = {}) {
    host::ParsedScript parsed = host::parse_script(script);
    if (parsed.error)
        throw std::runtime_error("tour script line " + std::to_string(parsed.error->line) + ": " +
                                 parsed.error->message);
    std::vector<host::Step> steps;
    for (host::Step& s : parsed.steps) {
        bool picture = s.kind == host::Step::Kind::shot || s.kind == host::Step::Kind::record ||
                       s.kind == host::Step::Kind::record_off;
        if (picture && !keep_pictures) continue;
        if (picture && !working_directory.empty() && s.kind != host::Step::Kind::record_off)
            s.path = (working_directory / s.path).string();
        steps.push_back(s);
    }
    harness::Run run;
    run.steps = std::move(steps);
    run.write_pictures = true;
    run.only_pictured_frames = true;
    run.options.directory = std::filesystem::absolute(magazine).string();
    run.options.sound = false;
    auto start = std::chrono::steady_clock::now();
    machine::Machine& machine = run.machine();
    TourResult r;
    r.exit_code = run.start(vorx::program_main);
    r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.frames = machine::frame_number(machine);
    r.virtual_seconds = double(machine::virtual_dots(machine)) / double(machine::dot_clock_hz);
    r.console = run.output;
    return r;
}

}  // namespace sample_test

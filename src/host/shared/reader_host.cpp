#include "host/shared/reader_host.h"

namespace host {

const std::vector<int16_t>& ReaderHost::take_sound(machine::Machine& machine) {
    machine::take_audio(machine, sound_);
    return sound_;
}

void ReaderHost::console(const uint8_t* bytes, size_t count) {
    if (replay_ && replay_->running())
        replay_console_.append(reinterpret_cast<const char*>(bytes), count);
    else if (!link_missed())  // a missed replay's machine is closing: nothing of it is shown
        console_.write(bytes, count);
}

bool ReaderHost::replaying(machine::Machine& machine) {
    log_.frame(machine);
    if (!replay_ || !replay_->running()) return false;
    replay_->frame(machine, log_);
    machine::take_audio(machine, sound_);  // a replay makes no sound
    if (replay_->missed()) {
        replay_console_.clear();
        link_replay_over();
        machine::request_close(machine, vorx::reader_exit::fresh_start);
    } else if (replay_->reached()) {
        link_replay_over();
        console_.write(reinterpret_cast<const uint8_t*>(replay_console_.data()), replay_console_.size());
        replay_console_.clear();
    }
    return replay_->running() || replay_->missed();
}

void ReaderHost::begin_run() {
    log_ = InputLog();
    sound_.clear();
    replay_.reset();
}

int run_program(ReaderHost& host, const machine::MachineOptions& options, void (*program)(),
                machine::MachinePtr& machine, void (*from_start)(const std::string& why)) {
    machine = machine::create_machine(options, host);
    int exit_code = machine::run(*machine, program);
    if (host.link_missed()) {
        // Nothing of the replay was shown: the magazine opens at its start (a script, which had
        // not begun, with it).
        if (from_start) from_start(host.link_miss_reason());
        host.begin_run();
        machine = machine::create_machine(options, host);
        exit_code = machine::run(*machine, program);
    }
    return exit_code;
}

}  // namespace host

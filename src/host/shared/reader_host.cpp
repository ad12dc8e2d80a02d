#include "host/shared/reader_host.h"

namespace host {

const std::vector<int16_t>& ReaderHost::take_sound(machine::Machine& machine) {
    machine::take_audio(machine, sound_);
    return sound_;
}

void ReaderHost::console(const uint8_t* bytes, size_t count) {
    if (replay_ && replay_->running())
        replay_console_.append(reinterpret_cast<const char*>(bytes), count);
    else if (!link_missed() && !(replay_ && replay_->abandoned()))  // that machine is closing: nothing of it is shown
        console_.write(bytes, count);
}

std::string ReaderHost::screen_link(machine::Machine& machine) {
    const Link link = log_.link(machine);
    return link_fits(link) ? link_query(link) : std::string();
}

// At a screen's rest: where it stands, and (but while a replay runs, whose rests are on the
// way) the link to it.
void ReaderHost::watch_place(machine::Machine& machine) {
    if (!log_.at_rest()) return;
    const uint64_t serial = machine::picture_serial(machine);
    if (watched_any_ && serial == watched_serial_ && log_.serial() == watched_log_serial_) return;
    watched_any_ = true;
    watched_serial_ = serial;
    watched_log_serial_ = log_.serial();
    std::optional<ScreenPlace> where = watch_.rest(machine::picture(machine), glyphs_, log_.last_press());
    if (!where || (replay_ && replay_->running())) return;
    Link link = log_.link(machine);
    if (link.picture && link_fits(link)) place_ = KeptPlace{std::move(link), place_words(*where), *where};
}

bool ReaderHost::replaying(machine::Machine& machine) {
    log_.frame(machine);
    watch_place(machine);
    if (!replay_ || !replay_->running()) return false;
    replay_->frame(machine, log_);
    machine::set_frames_pictured(machine, !replay_->unpictured());
    machine::take_audio(machine, sound_);  // a replay makes no sound
    if (replay_->missed()) {
        replay_console_.clear();
        link_replay_over();
        machine::request_close(machine, vorx::reader_exit::fresh_start);
    } else if (replay_->reached()) {
        watched_any_ = false;  // the screen it arrived at is the place now
        watch_place(machine);
        link_replay_over();
        console_.write(reinterpret_cast<const uint8_t*>(replay_console_.data()), replay_console_.size());
        replay_console_.clear();
    }
    return replay_->running() || replay_->missed();
}

void ReaderHost::close_while_replaying(machine::Machine& machine, int exit_code) {
    if (replay_) replay_->abandon();
    replay_console_.clear();
    machine::request_close(machine, exit_code);
}

void ReaderHost::begin_run() {
    log_ = InputLog();
    sound_.clear();
    replay_.reset();
    watch_ = PlaceWatch();
    watched_any_ = false;
    place_.reset();
}

int run_program(ReaderHost& host, const machine::MachineOptions& options, void (*program)(),
                machine::MachinePtr& machine, const std::function<void(const std::string& why)>& from_start) {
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

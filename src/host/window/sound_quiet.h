// Keeping the sound library quiet: without a sound device the window host says so in one line of
// its own, and nothing of what SDL and its back ends would print (ALSA's configuration errors
// when there is no sound card, SDL's log lines on sound).
#pragma once

namespace host {

// Standard error held off while it lasts: file descriptor 2 goes to /dev/null, and back.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// SDL's log lines of its sound category are dropped from now on; the others go where they went.
void drop_sdl_sound_log();

}  // namespace host

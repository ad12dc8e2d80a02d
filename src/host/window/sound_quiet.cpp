/*
 * Silences sound complaints in two ways: a scope object points standard error at /dev/null until
 * it is destroyed, and a filter in front of SDL's log function swallows the audio category and
 * forwards the rest.
 */
#include "host/window/sound_quiet.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace host {

QuietStderr::QuietStderr() {
    // Text buffered earlier must go out before the descriptor changes, or it would be lost.
    std::fflush(stderr);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(null);
}

QuietStderr::~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

namespace {

SDL_LogOutputFunction sdl_log = nullptr;
void* sdl_log_data = nullptr;

void log_without_sound(void* data, int category, SDL_LogPriority priority, const char* message) {
    if (category == SDL_LOG_CATEGORY_AUDIO || !sdl_log) return;
    sdl_log(data, category, priority, message);
}

}  // namespace

void drop_sdl_sound_log() {
    SDL_LogOutputFunction current = nullptr;
    SDL_LogGetOutputFunction(&current, &sdl_log_data);
    // Installed twice, the filter would forward to itself without end.
    if (current == &log_without_sound) return;
    sdl_log = current;
    SDL_LogSetOutputFunction(&log_without_sound, sdl_log_data);
}

}  // namespace host

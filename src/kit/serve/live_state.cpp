/*
 * Holds the build served, its number and the last error behind one mutex, and wakes the waiting
 * streams when any of it moves. publish and fail each raise version_, which wait_past compares
 * with what its caller has seen. build_ rises only when the magazine's files differ, so an
 * identical rebuild clears an error without a new number.
 */
#include "kit/serve/live_state.h"

#include <utility>

#include "kit/site/web_text.h"

namespace kit {

int LiveState::publish(MagazineFiles files) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool same = magazine_ && magazine_->archive == files.archive && magazine_->config == files.config &&
                      magazine_->module == files.module;
    if (!same) {
        magazine_ = std::make_shared<const MagazineFiles>(std::move(files));
        ++build_;
    }
    error_.clear();
    ++version_;
    changed_.notify_all();
    return build_;
}

void LiveState::fail(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
    ++version_;
    changed_.notify_all();
}

void LiveState::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

std::shared_ptr<const MagazineFiles> LiveState::magazine() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return magazine_;
}

int LiveState::build() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return build_;
}

// Takes no lock: the caller must hold mutex_, as wait_past does, because the mutex is not
// recursive.
LiveState::Change LiveState::now() const {
    Change c;
    c.version = version_;
    c.stopped = stopped_;
    c.text = "event: build\ndata: {\"build\":" + std::to_string(build_) + ",\"error\":" + json_string(error_) + "}\n\n";
    return c;
}

LiveState::Change LiveState::wait_past(int seen, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return stopped_ || version_ > seen; });
    return now();
}

}  // namespace kit

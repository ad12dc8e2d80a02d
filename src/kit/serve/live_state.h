// What the preview's builds and its server share: the magazine of the last good build, its
// number, and the error of the last build when it failed. The page learns of each change as an
// event of the stream (event_text); a change of the build number makes it reload.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "kit/magazine/build.h"

namespace kit {

class LiveState {
public:
    // A good build: when it differs from the one served, it is served as the next number. The
    // error goes either way. Returns the number served.
    int publish(MagazineFiles files);
    // A build that failed: the last good one stays served.
    void fail(const std::string& error);
    // Every wait ends at once and from then on.
    void stop();

    // The magazine served (null before the first good build) and its number (0 then).
    std::shared_ptr<const MagazineFiles> magazine() const;
    int build() const;

    struct Change {
        int version = 0;   // grows with every publish and fail
        std::string text;  // the event for the page: "event: build", data {"build":N,"error":"..."}
        bool stopped = false;
    };
    // The state once its version is past `seen`, or as it stands when `timeout` passes first or
    // the state is stopped.
    Change wait_past(int seen, std::chrono::milliseconds timeout) const;

private:
    Change now() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::shared_ptr<const MagazineFiles> magazine_;
    int build_ = 0;
    int version_ = 0;
    std::string error_;
    bool stopped_ = false;
};

}  // namespace kit

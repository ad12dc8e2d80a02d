// Files written on worker threads while the run goes on (shots, recorded frames, the WAV file's
// sound), their outcomes taken back in the order the writes were given, at moments the caller
// chooses, so that a failure is reported at the same point of every run however the threads
// were scheduled. The threads start as writes come (one more only while all are busy), up to the
// number asked for, and end with the object, which waits for every write first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

class BackgroundWrites {
public:
    // A write: "" when it was done, else the whole message saying why not.
    using Write = std::function<std::string()>;

    // Up to `threads` threads, each running `thread_start` first when given (to make what its
    // writes use, such as a compressor).
    explicit BackgroundWrites(unsigned threads, void (*thread_start)() = nullptr);
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    // Starts a thread before the first write comes, when none runs yet: ready by then.
    void start_early();
    void add(Write write);
    // Writes given whose outcome has not been taken.
    size_t pending() const { return outcomes_.size(); }
    // Waits for the oldest write not taken yet; its outcome.
    std::string take_oldest();
    // Waits for every write; the first failure among them in the order given (the others
    // dropped), or "".
    std::string take_all();

private:
    struct Outcome {
        bool done = false;
        std::string failure;
    };
    void work();

    unsigned max_threads_;
    void (*thread_start_)();
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_ready_, write_done_;
    std::deque<std::pair<Write, std::shared_ptr<Outcome>>> queue_;  // not started yet
    unsigned idle_threads_ = 0;
    bool ending_ = false;
    std::deque<std::shared_ptr<Outcome>> outcomes_;  // in the order given; the caller's thread only
};

// The threads for pictures: a few, never more than the processors leave beside the machine's.
unsigned picture_write_threads();

}  // namespace host

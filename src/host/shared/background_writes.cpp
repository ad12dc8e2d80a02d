/*
 * Runs writes on worker threads and hands their results back in the order given. add() puts a
 * write in queue_ for the workers and its Outcome, shared with them, in outcomes_ for the caller;
 * work() fills that Outcome under mutex_, and take_oldest() waits for it. threads_ and outcomes_
 * are also touched without the lock, so add(), start_early() and the take calls belong to one
 * thread.
 */
#include "host/shared/background_writes.h"

#include <algorithm>

namespace host {

BackgroundWrites::BackgroundWrites(unsigned threads, void (*thread_start)())
    : max_threads_(std::max(threads, 1u)), thread_start_(thread_start) {}

void BackgroundWrites::start_early() {
    if (threads_.empty()) threads_.emplace_back([this] { work(); });
}

BackgroundWrites::~BackgroundWrites() {
    {
        // Set under the lock, so that a worker between testing its condition and going to sleep
        // cannot miss it.
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void BackgroundWrites::add(Write write) {
    auto outcome = std::make_shared<Outcome>();
    outcomes_.push_back(outcome);
    bool start_thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.emplace_back(std::move(write), std::move(outcome));
        // A woken thread counts as idle until it runs again, so the queue's length matters: with 1
        // idle and 2 writes queued, another thread starts.
        start_thread = idle_threads_ < queue_.size() && threads_.size() < max_threads_;
    }
    if (start_thread)
        threads_.emplace_back([this] { work(); });
    else
        work_ready_.notify_one();
}

void BackgroundWrites::work() {
    if (thread_start_) thread_start_();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_threads_;
        work_ready_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        --idle_threads_;
        if (queue_.empty()) return;  // ending, and nothing left to write
        auto [write, outcome] = std::move(queue_.front());
        queue_.pop_front();
        // The write runs unlocked, so that add() and the other workers can go on meanwhile.
        lock.unlock();
        std::string failure = write();
        write = nullptr;  // what it holds (a picture) goes before the next one is taken
        lock.lock();
        outcome->failure = std::move(failure);
        outcome->done = true;
        write_done_.notify_all();
    }
}

std::string BackgroundWrites::take_oldest() {
    if (outcomes_.empty()) return {};
    std::shared_ptr<Outcome> oldest = std::move(outcomes_.front());
    outcomes_.pop_front();
    std::unique_lock<std::mutex> lock(mutex_);
    write_done_.wait(lock, [&] { return oldest->done; });
    return std::move(oldest->failure);
}

std::string BackgroundWrites::take_all() {
    std::string first;
    while (!outcomes_.empty()) {
        std::string failure = take_oldest();
        if (first.empty()) first = std::move(failure);
    }
    return first;
}

unsigned picture_write_threads() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, 4u);
}

}  // namespace host

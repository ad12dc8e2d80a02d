#include "host/shared/background_writes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Writes run side by side on threads of their own (the first here waits for the last), and
// their outcomes come back in the order given: take_oldest one by one, take_all the first
// failure among the rest.
TEST(BackgroundWrites, OutcomesComeBackInTheOrderGiven) {
    std::mutex mutex;
    std::condition_variable changed;
    bool last_ran = false;
    host::BackgroundWrites writes(4);
    writes.add([&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return last_ran; });
        return std::string("first failed");
    });
    writes.add([] { return std::string(); });
    writes.add([] { return std::string("third failed"); });
    writes.add([] { return std::string("fourth failed"); });
    writes.add([&] {
        std::lock_guard<std::mutex> lock(mutex);
        last_ran = true;
        changed.notify_all();
        return std::string();
    });
    EXPECT_EQ(writes.pending(), 5u);
    EXPECT_EQ(writes.take_oldest(), "first failed");
    EXPECT_EQ(writes.take_oldest(), "");
    EXPECT_EQ(writes.pending(), 3u);
    EXPECT_EQ(writes.take_all(), "third failed");
    EXPECT_EQ(writes.pending(), 0u);
    EXPECT_EQ(writes.take_all(), "");
}

// The object's end waits for every write given, taken or not.
TEST(BackgroundWrites, EveryWriteIsDoneBeforeTheEnd) {
    std::atomic<int> done{0};
    {
        host::BackgroundWrites writes(2);
        for (int i = 0; i < 50; ++i)
            writes.add([&] {
                ++done;
                return std::string();
            });
        EXPECT_EQ(writes.take_oldest(), "");
    }
    EXPECT_EQ(done.load(), 50);
}

}  // namespace

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quillet/base/channel.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/base/worker_pool.hpp"

using namespace quillet::base;

TEST(WorkerPool, ParallelChunksCoverEveryIndexOnce) {
    for (std::size_t count : {0u, 1u, 255u, 256u, 257u, 100000u}) {
        std::vector<std::atomic<int>> hits(count);
        parallel_for_chunks(count, 256, [&](std::size_t b, std::size_t e) {
            EXPECT_LE(e - b, 256u);
            for (std::size_t i = b; i < e; ++i)
                hits[i].fetch_add(1);
        });
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(hits[i].load(), 1) << i;
    }
}

// Jobs that run parallel loops while holding a lock must not deadlock: a thread
// waiting for its own chunks never runs another job that wants the same lock.
TEST(WorkerPool, NestedLoopsInsideJobsUnderALock) {
    auto [tx, rx] = make_channel<int>();
    std::mutex lock;
    constexpr int kJobs = 16;
    for (int j = 0; j < kJobs; ++j) {
        spawn_job([&lock, tx = tx, j] {
            std::lock_guard guard(lock);
            std::atomic<long> sum{0};
            parallel_for_chunks(10000, 16, [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i)
                    sum += static_cast<long>(i);
            });
            tx.send(sum == 49995000 ? j : -1);
        });
    }
    int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (received < kJobs && std::chrono::steady_clock::now() < deadline) {
        if (auto v = rx.try_receive()) {
            EXPECT_GE(*v, 0);
            ++received;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(received, kJobs);
}

// Waits up to 60 s for `done`; false when it never came.
template <class F>
bool eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Ending the pool right after many jobs were spawned: the running job is
// waited for, every other job has either run to its end or been dropped, and
// every closure is freed either way (each owns a heap block, so LeakSanitizer
// sees any that stays queued). A job spawned while the pool ends is dropped,
// and a dropped job never runs later. CTest runs this case again with the
// process pinned to one and to two cores, where the pool has that many threads.
TEST(WorkerPool, EndingRunsOrDropsEveryJobAndFreesItsClosure) {
    struct Tally {
        std::atomic<int> started{0};
        std::atomic<int> finished{0};
    };
    auto tally = std::make_shared<Tally>();
    std::atomic<bool> long_job_started{false};
    std::atomic<bool> long_job_finished{false};
    spawn_job([&, tally] {
        long_job_started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Spawned while the pool ends (or just before): dropped or run, never lost.
        spawn_job([tally, block = std::make_shared<std::vector<int>>(256, 1)] {
            tally->started += block->front();
            tally->finished += 1;
        });
        long_job_finished = true;
    });
    constexpr int kJobs = 64;
    for (int i = 0; i < kJobs; ++i) {
        spawn_job([tally, block = std::make_shared<std::vector<int>>(256, i)] {
            ++tally->started;
            std::this_thread::sleep_for(std::chrono::microseconds(200 + block->size()));
            ++tally->finished;
        });
    }
    ASSERT_TRUE(eventually([&] { return long_job_started.load(); }));

    EXPECT_TRUE(end_jobs(std::chrono::seconds(30)));
    EXPECT_TRUE(long_job_finished);
    const int started = tally->started;
    EXPECT_EQ(tally->finished.load(), started);
    EXPECT_LE(started, kJobs + 1);
    // Every closure, run or dropped, is gone: only this test holds the tally.
    EXPECT_EQ(tally.use_count(), 1);

    // The pool still runs new jobs, and none of the dropped ones ran meanwhile.
    std::atomic<bool> probe{false};
    spawn_job([&probe] { probe = true; });
    ASSERT_TRUE(eventually([&] { return probe.load(); }));
    EXPECT_EQ(tally->started.load(), started);
}

// An exception never leaves a job: its text goes to the job's failure handler,
// and the pool keeps running jobs afterwards.
TEST(WorkerPool, AThrowingJobReportsItsFailure) {
    auto [tx, rx] = make_channel<std::string>();
    spawn_job([] { throw std::bad_alloc(); },
              [tx = tx](const std::string& text) { tx.send(text); });
    spawn_job([] { throw std::runtime_error("broken table"); },
              [tx = tx](const std::string& text) { tx.send(text); });
    // Without a handler the failure is only logged.
    spawn_job([] { throw 7; });
    spawn_job([tx = tx] { tx.send("still running"); });
    std::vector<std::string> texts;
    ASSERT_TRUE(eventually([&] {
        while (auto text = rx.try_receive())
            texts.push_back(*text);
        return texts.size() == 3;
    }));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Cannot allocate memory",
                                               "Unexpected error: broken table", "still running"}));
    EXPECT_EQ(job_failure_text(std::make_exception_ptr(42)), "Unexpected error");
}

TEST(ResultChannel, ManyProducersOneConsumer) {
    auto [tx, rx] = make_channel<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([tx = tx, p] {
            for (int i = 0; i < 1000; ++i)
                tx.send(p * 1000 + i);
        });
    }
    for (auto& t : producers)
        t.join();
    std::vector<int> seen(4000, 0);
    while (auto v = rx.try_receive())
        ++seen[static_cast<std::size_t>(*v)];
    for (int s : seen)
        ASSERT_EQ(s, 1);
    EXPECT_FALSE(rx.try_receive());
}

TEST(ThreadName, LongNamesAreTruncatedTo15Characters) {
    std::thread t([] {
        set_current_thread_name("quillet-recorder");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        EXPECT_STREQ(name, "quillet-recorde");
    });
    t.join();
}

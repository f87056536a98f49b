#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "quillet/base/log.hpp"
#include "quillet/testing/full_pipe.hpp"

using quillet::base::LogLevel;
using namespace std::chrono_literals;

namespace {

// Standard error pointed elsewhere while the object lives.
class StderrTo {
  public:
    explicit StderrTo(int fd) : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
        ::dup2(fd, STDERR_FILENO);
    }
    ~StderrTo() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrTo(const StderrTo&) = delete;
    StderrTo& operator=(const StderrTo&) = delete;

  private:
    int saved_;
};

// Logs `lines` lines "<thread>:<n> ..." from each of `threads` threads; true when
// every thread was done within ten seconds. Should a write wait on the full
// pipe, the pipe is read until the threads are done, so the test ends.
bool log_from_threads(quillet::testing::FullPipe& pipe, int threads, int lines,
                      std::string* read_meanwhile) {
    auto all = std::async(std::launch::async, [&] {
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t, lines] {
                for (int n = 0; n < lines; ++n)
                    quillet::base::log_write(LogLevel::Info, "quillet_test",
                                             fmt::format("{}:{} {:->60}", t, n, ""));
            });
        }
        for (auto& w : writers)
            w.join();
    });
    if (all.wait_for(10s) == std::future_status::ready)
        return true;
    while (all.wait_for(10ms) != std::future_status::ready)
        *read_meanwhile += pipe.read_now(1 << 16);
    return false;
}

// The lines of each thread that arrived, in the order they arrived.
std::vector<std::vector<int>> arrived_by_thread(const std::string& text, int threads,
                                                std::size_t* notes) {
    std::vector<std::vector<int>> by_thread(static_cast<std::size_t>(threads));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.find("log lines dropped") != std::string::npos) {
            ++*notes;
            continue;
        }
        const std::size_t mark = line.find("quillet_test: ");
        if (mark == std::string::npos)
            continue;
        int t = 0;
        int n = 0;
        if (std::sscanf(line.c_str() + mark + 14, "%d:%d", &t, &n) == 2 && t >= 0 && t < threads)
            by_thread[static_cast<std::size_t>(t)].push_back(n);
    }
    return by_thread;
}

}  // namespace

// Standard error a pipe nobody reads (a terminal closed under `| tee`): no
// thread that logs waits for it, and a flush gives up in its time. Once it is
// read, every line arrives, each thread's in order; lines beyond what the
// logger holds are dropped and said to be.
TEST(LogOutput, AFullStandardErrorHoldsNoThreadUp) {
    struct Case {
        int threads;
        int lines;
        bool all_kept;
    };
    // About 110 bytes a line: 4 x 500 lines fit the queue, 4 x 5000 do not.
    for (const Case c : {Case{1, 1, true}, Case{4, 500, true}, Case{4, 5000, false}}) {
        SCOPED_TRACE(fmt::format("{} threads x {} lines", c.threads, c.lines));
        quillet::testing::FullPipe pipe;
        std::string text;
        bool in_time = false;
        bool flushed_while_full = true;
        std::chrono::steady_clock::duration flush_took{};
        {
            StderrTo redirect(pipe.write_fd());
            in_time = log_from_threads(pipe, c.threads, c.lines, &text);
            const auto before = std::chrono::steady_clock::now();
            flushed_while_full = text.empty() && quillet::base::log_flush(200ms);
            flush_took = std::chrono::steady_clock::now() - before;
            // Read until everything was written.
            for (;;) {
                text += pipe.read_now(1 << 16);
                if (quillet::base::log_flush(10ms))
                    break;
            }
            text += pipe.read_now(1 << 20);
        }
        EXPECT_TRUE(in_time) << "logging waited for the full standard error";
        EXPECT_FALSE(flushed_while_full);
        EXPECT_LT(flush_took, 5s);
        ASSERT_GE(text.size(), pipe.filler());
        std::size_t notes = 0;
        const auto arrived = arrived_by_thread(text.substr(pipe.filler()), c.threads, &notes);
        std::size_t total = 0;
        for (int t = 0; t < c.threads; ++t) {
            const auto& got = arrived[static_cast<std::size_t>(t)];
            total += got.size();
            for (std::size_t i = 1; i < got.size(); ++i)
                ASSERT_LT(got[i - 1], got[i]) << "thread " << t << " out of order";
            if (c.all_kept) {
                EXPECT_EQ(got.size(), static_cast<std::size_t>(c.lines)) << "thread " << t;
            }
        }
        if (c.all_kept) {
            EXPECT_EQ(notes, 0u);
        } else {
            // The logger held 1 MiB of lines: what arrived, a line more or less.
            const std::size_t arrived_bytes = text.size() - pipe.filler();
            EXPECT_GT(arrived_bytes, (1u << 20) - 200);
            EXPECT_LT(arrived_bytes, (1u << 20) + 200);
            EXPECT_LT(total, static_cast<std::size_t>(c.threads * c.lines));
            EXPECT_GE(notes, 1u);
        }
    }
}

// Standard error a pipe whose reader has gone: the logger writes nothing to it,
// so it raises no SIGPIPE (which would end this test program), waits for
// nothing and keeps nothing.
TEST(LogOutput, AStandardErrorWhoseReaderHasGoneTakesNothing) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    {
        StderrTo redirect(fds[1]);
        for (int n = 0; n < 100; ++n)
            quillet::base::log_write(LogLevel::Warn, "quillet_test", "nobody reads this");
        EXPECT_TRUE(quillet::base::log_flush(0ms));
    }
    ::close(fds[1]);
}

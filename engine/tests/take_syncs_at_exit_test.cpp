// Which takes' last syncs the end of the program waits for: only a take whose
// file is still where it was made, which the next start recovers. A take whose
// file was removed (discarded, or saved in "Recovered") or renamed by the save
// of a project that holds it is let go, its sync left to end on its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "audio_test_support.hpp"
#include "quillet/core/take_file_sync.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "take_sync_thread.hpp"

namespace quillet::engine {
namespace {

namespace fs = std::filesystem;
using test::eventually;

struct ExitCase {
    const char* what;
    // What became of the take's file before the end.
    void (*change)(const fs::path& file);
    bool waited;
};

const ExitCase kExitCases[] = {
    {"left where it was made", [](const fs::path&) {}, true},
    {"removed: discarded, or saved in Recovered", [](const fs::path& file) { fs::remove(file); },
     false},
    {"renamed by the save of a project that holds it",
     [](const fs::path& file) { fs::rename(file, file.parent_path() / "held.sf32"); }, false},
};

TEST(TakesToWaitFor, OnlyATakeWhoseFileStaysIsWaitedFor) {
    for (const ExitCase& c : kExitCases) {
        SCOPED_TRACE(c.what);
        const testing::TempDir dir;
        const fs::path file = dir / "a.take-48000-2.sf32";
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "12345678", 8), 8);
        auto file_sync = core::TakeFileSync::open(fd, file);
        ::close(fd);
        ASSERT_TRUE(file_sync);
        auto shared = std::make_shared<RecorderShared>();
        // Longer than the test runs: only the test ends the wait.
        shared->simulated_sync_wait_ms.store(600'000);
        auto syncs = std::make_shared<TakeSyncThread>(shared, *file_sync);
        syncs->finish_apart(1);
        const std::weak_ptr<TakeSyncThread> watched = syncs;
        c.change(file);

        std::vector<SyncingTake> takes;
        takes.push_back({shared, std::move(syncs)});
        // Returns at once either way: the sync still waits.
        std::vector<SyncingTake> waited = takes_to_wait_for(std::move(takes));
        EXPECT_EQ(waited.size(), c.waited ? 1u : 0u);
        EXPECT_EQ(shared->frames_on_disk.load(), 0u);
        // A take let go still ends its sync on its own, and its thread goes
        // with it.
        shared->simulated_sync_wait_ms.store(0);
        waited.clear();
        EXPECT_TRUE(eventually([&] { return shared->frames_on_disk.load() == 1u; }));
        EXPECT_TRUE(eventually([&] { return watched.expired(); }));
    }
}

}  // namespace
}  // namespace quillet::engine

// The lock a sample file's maker holds: a take is always locked by its maker
// before it has a take's name, whatever another program does to the new file
// meanwhile; a start never holds a live program's file; the lock covers one
// byte far past the data, the same byte for the maker and the judge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "assets/sample_file_name.hpp"
#include "assets/sample_file_owner.hpp"
#include "child_watch.hpp"
#include "lock_watched_child.hpp"
#include "project_file_fixtures.hpp"
#include "quillet/core/take_recovery.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/testing/file_lock.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"

using namespace quillet::core;
using namespace std::chrono_literals;
using quillet::core::test::LockWatchedChild;
using quillet::core::test::read_bytes;
using quillet::core::test::write_bytes;
using quillet::testing::locked_by_another;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;
using quillet::core::test::comes_true;
using quillet::core::test::KilledChild;
using quillet::core::test::names_in_folder;

namespace owner_lock_test {

// An owner this machine has no process for, of this boot and namespace.
SampleFileOwner ended_owner() {
    std::uint64_t highest = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> highest;
    SampleFileOwner owner = this_run_owner();
    owner.process.pid = static_cast<pid_t>(highest + 1);
    return owner;
}

// Takes the owner's lock on `path` through a description of this process's
// own; the descriptor, or -1 when the lock was not to be had.
int hold_owner_byte(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kOwnerLockByte;
    lock.l_len = 1;
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The lock another description holds over [start, start + length), as
// F_OFD_GETLK reports it (l_type F_UNLCK when none is).
struct flock lock_over(const fs::path& path, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        lock.l_type = -1;
    if (fd >= 0)
        ::close(fd);
    return lock;
}

std::string samples_bytes() {
    const std::vector<float> samples(2 * 4800, 0.25f);
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
}

}  // namespace owner_lock_test

using namespace owner_lock_test;

// Between the making of a new sample file and its maker's lock, a start
// judging the folder may hold the file's lock for a moment, or (seeing the
// lock free from another namespace) have taken the file away. The maker then
// gives that file up and makes another: the take it records into is locked
// by it under its take's name, and nothing else is left in the folder.
TEST(OwnerLock, ATakeIsLockedByItsMakerWhateverBefellItsFirstFile) {
    if (!LockWatchedChild::kSupported)
        GTEST_SKIP() << "stopping a child at its lock is written for x86-64";
    enum class Meddle { HoldItsLock, RemoveIt };
    for (const Meddle meddle : {Meddle::HoldItsLock, Meddle::RemoveIt}) {
        SCOPED_TRACE(meddle == Meddle::HoldItsLock ? "its lock held" : "removed");
        TempDir tmp;
        TempDir data;
        const fs::path takes = data / "takes";
        fs::create_directories(takes);
        const fs::path ready = tmp / "ready";
        LockWatchedChild maker({QUILLET_TAKE_HOLDER, takes.string(), ready.string()});
        ASSERT_TRUE(maker.started());
        const auto first = maker.next_lock();
        ASSERT_TRUE(first) << "the maker asked for no lock";
        const auto first_name = parse_sample_file_name(first->filename().string());
        ASSERT_TRUE(first_name) << *first;
        EXPECT_FALSE(first_name->take) << "a take's name before its lock";
        EXPECT_EQ(names_in_folder(takes), std::vector<std::string>{first->filename().string()});

        int held = -1;
        if (meddle == Meddle::HoldItsLock) {
            held = hold_owner_byte(*first);
            ASSERT_GE(held, 0);
        } else {
            ASSERT_TRUE(fs::remove(*first));
        }
        maker.let_run();
        ASSERT_TRUE(comes_true([&] { return fs::exists(ready) || !maker.running(); }));
        ASSERT_TRUE(fs::exists(ready)) << "the maker made no take";
        if (held >= 0)
            ::close(held);
        const std::string name = read_bytes(ready);
        const auto parsed = parse_sample_file_name(name);
        ASSERT_TRUE(parsed && parsed->take) << name;
        EXPECT_NE(name, first->filename().string());
        EXPECT_EQ(names_in_folder(takes), std::vector<std::string>{name});
        // Only the maker holds it now.
        EXPECT_TRUE(locked_by_another(takes / name));
    }
}

// A start judging what other runs left never asks for the lock of a file
// whose program this /proc shows running, take or not: even a moment's hold,
// while that program makes the file, would make its own lock fail. The files
// of an ended run are locked while they are judged, and go.
TEST(OwnerLock, AStartNeverHoldsTheFilesOfALiveProgramOfItsNamespace) {
    if (!LockWatchedChild::kSupported)
        GTEST_SKIP() << "stopping a child at its lock is written for x86-64";
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const fs::path takes = data / "takes";
    fs::create_directories(takes);
    const fs::path ready = tmp / "ready";
    KilledChild live({QUILLET_TAKE_HOLDER, takes.string(), ready.string()});
    ASSERT_TRUE(comes_true([&] { return fs::exists(ready) || !live.running(); }));
    ASSERT_TRUE(live.running()) << "the child could not make a take";
    const std::string live_take = read_bytes(ready);
    const auto parsed = parse_sample_file_name(live_take);
    ASSERT_TRUE(parsed && parsed->take) << live_take;
    const std::string live_owner = ".quillet-" + owner_text(parsed->owner);
    const std::string ended = ".quillet-" + owner_text(ended_owner());
    const std::string take_suffix = take_file_suffix({48000, 2});
    const std::string live_plain = ".tmpLive01" + live_owner + ".sf32";
    const std::string live_untaken = ".tmpLive02" + live_owner + take_suffix;
    write_bytes(tmp / live_plain, "x");
    write_bytes(takes / live_untaken, "");
    // An empty take goes without a copy.
    const std::string ended_plain = ".tmpEnded1" + ended + ".sf32";
    const std::string ended_take = ".tmpEnded2" + ended + take_suffix;
    write_bytes(tmp / ended_plain, "x");
    write_bytes(takes / ended_take, "");

    LockWatchedChild start({QUILLET_SAMPLE_FILE_SWEEPER, data.path().string()});
    ASSERT_TRUE(start.started());
    std::vector<std::string> asked;
    while (const auto path = start.next_lock())
        asked.push_back(path->filename().string());
    EXPECT_EQ(start.wait_exit(), 0);
    const auto was_asked = [&](const std::string& name) {
        return std::find(asked.begin(), asked.end(), name) != asked.end();
    };
    for (const std::string& name : {live_take, live_plain, live_untaken})
        EXPECT_FALSE(was_asked(name)) << name;
    EXPECT_TRUE(was_asked(ended_plain));
    EXPECT_TRUE(was_asked(ended_take));
    EXPECT_TRUE(fs::exists(tmp / live_plain));
    std::vector<std::string> live_takes = {live_take, live_untaken};
    std::sort(live_takes.begin(), live_takes.end());
    EXPECT_EQ(names_in_folder(takes), live_takes);
    EXPECT_FALSE(fs::exists(tmp / ended_plain));
    EXPECT_TRUE(locked_by_another(takes / live_take));
}

// The maker's lock covers one byte far past the data, never the data: where
// byte-range locks are enforced (SMB mounts), a lock over the data would
// refuse the take's own writes through its other handles. Another process
// still finds the lock held.
TEST(OwnerLock, TheMakersLockCoversOneByteFarPastTheData) {
    TempDir tmp;
    auto file = TempFile::create_in(tmp.path(), take_file_suffix({48000, 2}).c_str());
    ASSERT_TRUE(file) << file.error().display();
    const auto writer = file->reopen();
    ASSERT_TRUE(writer);
    const std::string samples = samples_bytes();
    EXPECT_EQ(::write(*writer, samples.data(), samples.size()),
              static_cast<ssize_t>(samples.size()));
    ::close(*writer);
    EXPECT_EQ(read_bytes(file->path()), samples);

    const struct flock data = lock_over(file->path(), 0, kOwnerLockByte);
    EXPECT_EQ(data.l_type, F_UNLCK) << "a lock over the data";
    const struct flock owner = lock_over(file->path(), kOwnerLockByte, 1);
    EXPECT_EQ(owner.l_type, F_WRLCK);
    EXPECT_EQ(owner.l_start, kOwnerLockByte);
    EXPECT_EQ(owner.l_len, 1);

    // Another process asks for the byte and is refused; the data it may lock.
    const fs::path ready = tmp / "ready";
    KilledChild refused({QUILLET_LOCK_HOLDER, file->path().string(), std::to_string(kOwnerLockByte),
                         "1", ready.string()});
    EXPECT_EQ(refused.exit_code(), 3);
    KilledChild over_data({QUILLET_LOCK_HOLDER, file->path().string(), "0",
                           std::to_string(samples.size()), ready.string()});
    EXPECT_TRUE(comes_true([&] { return fs::exists(ready) || !over_data.running(); }));
    EXPECT_TRUE(over_data.running());
}

// A start asks for the same byte: a program holding a lock over a file's data
// alone is not its owner, one holding the byte is, for takes and for other
// sample files alike.
TEST(OwnerLock, AStartJudgesByTheSameByte) {
    const std::string ended = ".quillet-" + owner_text(ended_owner());
    struct Case {
        const char* held;
        bool on_the_byte;
    };
    for (const Case c : {Case{"a lock over the data", false}, Case{"the owner's byte", true}}) {
        SCOPED_TRACE(c.held);
        TempDir tmp;
        TempDir data;
        ScopedEnv env("TMPDIR", tmp.path().string());
        const fs::path takes = data / "takes";
        fs::create_directories(takes);
        const fs::path take = takes / (".tmpTake01" + ended + take_file_suffix({48000, 2}));
        const fs::path plain = tmp / (".tmpPlain1" + ended + ".sf32");
        std::vector<std::unique_ptr<KilledChild>> holders;
        for (const fs::path& path : {take, plain}) {
            write_bytes(path, samples_bytes());
            const fs::path ready = tmp / ("ready-" + path.filename().string());
            const std::string start = c.on_the_byte ? std::to_string(kOwnerLockByte) : "0";
            const std::string length = c.on_the_byte ? "1" : std::to_string(samples_bytes().size());
            holders.push_back(std::make_unique<KilledChild>(std::vector<std::string>{
                QUILLET_LOCK_HOLDER, path.string(), start, length, ready.string()}));
            ASSERT_TRUE(
                comes_true([&] { return fs::exists(ready) || !holders.back()->running(); }));
            ASSERT_TRUE(holders.back()->running()) << "no lock on " << path;
        }

        const TakeRecovery r = recover_ended_programs_takes(data.path());
        EXPECT_EQ(r.failed, 0u);
        EXPECT_EQ(r.recovered, c.on_the_byte ? 0u : 1u);
        EXPECT_EQ(remove_ended_programs_sample_files(data.path()), c.on_the_byte ? 0u : 1u);
        EXPECT_EQ(fs::exists(take), c.on_the_byte);
        EXPECT_EQ(fs::exists(plain), c.on_the_byte);
    }
}

// Whose a take is: a take whose program may still run is never taken from it,
// wherever that program runs (a child holds one whose stamp names a process
// this machine has not, or runs in a process namespace of its own); files of
// other users are not the user's to recover; a take a saved project file
// holds is saved work, no take to recover.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include <fmt/format.h>
#include "assets/sample_file_name.hpp"
#include "assets/sample_file_owner.hpp"

#include "child_watch.hpp"
#include "project_file_fixtures.hpp"
#include "quillet/core/held_takes.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/core/recording_sink.hpp"
#include "quillet/core/take_recovery.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/testing/file_lock.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"

using namespace quillet::core;
using namespace std::chrono_literals;
using quillet::core::test::KilledChild;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::string bytes_of(const fs::path& path) {
    return quillet::core::test::read_bytes(path);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::string> files_named_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process id no process of this machine can have.
pid_t pid_beyond_the_highest() {
    std::uint64_t highest = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> highest;
    return static_cast<pid_t>(highest + 1);
}

// The WAV files in `folder`, each as its samples (the 58-byte float header left out).
std::vector<std::string> wav_data_in(const fs::path& folder) {
    std::vector<std::string> data;
    for (const std::string& name : files_named_in(folder)) {
        const std::string bytes = bytes_of(folder / name);
        data.push_back(bytes.size() > 58 ? bytes.substr(58) : std::string());
    }
    return data;
}

const std::string& held_take_samples() {
    // What take_holder writes: a tenth of a second of stereo at 0.25.
    static const std::string bytes = [] {
        const std::vector<float> samples(2 * 4800, 0.25f);
        return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
    }();
    return bytes;
}

}  // namespace

// The one rule: a lock another holds always wins; a process of this machine,
// boot and namespace (or of the earliest versions' names) is looked up;
// another namespace of this boot ended when its lock was free; another boot
// of this machine has ended at once where the file was last written before
// this boot began; a file system without locks in another namespace ended once
// the file went unwritten for a minute; another machine never ends: its take,
// unwritten for a minute, may only be copied.
TEST(SampleFileOwner, TheRuleTakesOnlyFilesWhoseOwnerHasCertainlyEnded) {
    using L = OwnerLock;
    using P = OwnerPlace;
    using V = OwnerVerdict;
    constexpr std::int64_t kLeft = kSecondsUntilAForeignFileIsLeft;
    struct Case {
        OwnerLock lock;
        OwnerPlace place;
        bool process_ended;
        std::int64_t seconds_unwritten;
        OwnerVerdict verdict;
        // How long ago this boot began, where known.
        std::optional<std::int64_t> seconds_since_boot = std::nullopt;
    };
    constexpr std::int64_t kHour = 3600;
    constexpr std::int64_t kSlack = kBootTimeSlackSeconds;
    const Case cases[] = {
        {L::HeldElsewhere, P::Here, true, 10 * kLeft, V::Stays},
        {L::HeldElsewhere, P::EarlierVersion, true, 10 * kLeft, V::Stays},
        {L::HeldElsewhere, P::OtherNamespace, true, 10 * kLeft, V::Stays},
        {L::HeldElsewhere, P::OtherBoot, true, 10 * kLeft, V::Stays, kLeft},
        {L::HeldElsewhere, P::OtherMachine, true, 10 * kLeft, V::Stays},
        {L::Free, P::Here, false, 10 * kLeft, V::Stays},
        {L::Free, P::Here, true, 0, V::Ended},
        {L::Unsupported, P::Here, false, 10 * kLeft, V::Stays},
        {L::Unsupported, P::Here, true, 0, V::Ended},
        {L::Free, P::EarlierVersion, false, 10 * kLeft, V::Stays},
        {L::Free, P::EarlierVersion, true, 0, V::Ended},
        {L::Free, P::OtherNamespace, false, 0, V::Ended},
        {L::Unsupported, P::OtherNamespace, true, kLeft - 1, V::Stays},
        {L::Unsupported, P::OtherNamespace, false, kLeft, V::Ended},
        // Another boot of this machine, the file last written before this
        // boot began: ended, however briefly it went unwritten.
        {L::Free, P::OtherBoot, false, 100 * kLeft, V::Ended, kHour},
        {L::Unsupported, P::OtherBoot, false, kLeft - 1, V::Ended, kLeft - 1 - kSlack},
        {L::Unsupported, P::OtherBoot, false, kHour + kSlack, V::Ended, kHour},
        // Written since this boot began (or within its time's slack, or this
        // boot's time unknown): a twin cloned with this machine's id may be
        // writing it. Judged as another machine's: never ended.
        {L::Free, P::OtherBoot, false, 0, V::Stays, kHour},
        {L::Unsupported, P::OtherBoot, false, kLeft - 1, V::Stays, kHour},
        {L::Unsupported, P::OtherBoot, false, -10 * kLeft, V::Stays, kHour},
        {L::Free, P::OtherBoot, false, kLeft, V::MayBeCopied, kHour},
        {L::Unsupported, P::OtherBoot, false, kHour + kSlack - 1, V::MayBeCopied, kHour},
        {L::Free, P::OtherBoot, false, 100 * kLeft, V::MayBeCopied},
        // Another machine: neither a free lock nor a file's age tells its
        // program has ended; a long unwritten take may be copied.
        {L::Free, P::OtherMachine, true, kLeft - 1, V::Stays},
        {L::Unsupported, P::OtherMachine, true, -10 * kLeft, V::Stays},
        {L::Free, P::OtherMachine, true, kLeft, V::MayBeCopied},
        {L::Unsupported, P::OtherMachine, false, 100 * kLeft, V::MayBeCopied},
        {L::Free, P::OtherMachine, true, 100 * kLeft, V::MayBeCopied, kLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "lock " << static_cast<int>(c.lock) << ", place "
                     << static_cast<int>(c.place) << ", process ended " << c.process_ended
                     << ", unwritten " << c.seconds_unwritten << " s, boot began "
                     << c.seconds_since_boot.value_or(-1) << " s ago");
        const OwnerFacts facts{c.lock, c.place, c.process_ended, c.seconds_unwritten,
                               c.seconds_since_boot};
        EXPECT_EQ(owner_verdict(facts), c.verdict);
        EXPECT_EQ(owner_has_ended(facts), c.verdict == V::Ended);
    }
}

// This boot's time is the "btime" line of /proc/stat; without a number there
// is none (and no file of another boot is ended for it).
TEST(SampleFileOwner, TheBootTimeIsTheBtimeLineOfProcStat) {
    EXPECT_EQ(boot_time_in("cpu  1 2 3\nintr 4 5\nctxt 6\nbtime 1765960000\nprocesses 7\n"),
              1765960000);
    EXPECT_EQ(boot_time_in("ctxt 6\nbtime 17"), 17);
    for (const char* none :
         {"", "cpu  1 2 3\n", "xbtime 17\n", "btime\n", "btime \n", "btime -17\n", "btime 17x\n"})
        EXPECT_FALSE(boot_time_in(none)) << none;
    // This machine's: where the clock since the boot puts it.
    const auto here = boot_time_in(bytes_of("/proc/stat"));
    ASSERT_TRUE(here);
    timespec since_boot{};
    ASSERT_EQ(::clock_gettime(CLOCK_BOOTTIME, &since_boot), 0);
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(*here), static_cast<double>(now - since_boot.tv_sec), 2.0);
}

// The owner in a name names the machine, the boot and the namespace; names of
// earlier versions still read. A stamp of another boot is of this machine only
// when it names this machine; one of an earlier version, which names no
// machine, counts as another machine's.
TEST(SampleFileOwner, NamesTellTheMachineTheBootAndTheNamespace) {
    const SampleFileOwner self = this_run_owner();
    ASSERT_TRUE(self.place);
    std::string boot_id = bytes_of("/proc/sys/kernel/random/boot_id");
    std::erase(boot_id, '-');
    EXPECT_EQ(self.place->boot, boot_id.substr(0, 12));
    if (!fs::exists("/etc/machine-id"))
        GTEST_SKIP() << "no /etc/machine-id here";
    EXPECT_EQ(self.place->machine, bytes_of("/etc/machine-id").substr(0, 12));
    struct stat ns {};
    ASSERT_EQ(::stat("/proc/self/ns/pid", &ns), 0);
    EXPECT_EQ(self.place->pid_namespace, ns.st_ino);
    EXPECT_EQ(self.process, this_process_stamp());
    EXPECT_EQ(parse_owner(owner_text(self)), self);
    EXPECT_EQ(place_of(self), OwnerPlace::Here);

    const SampleFileOwner placed{{12, 34}, RunPlace{"0123456789ab", 4026531836, "fedcba987654"}};
    EXPECT_EQ(owner_text(placed), "12-34-fedcba987654m0123456789abn4026531836");
    EXPECT_EQ(parse_owner("12-34-fedcba987654m0123456789abn4026531836"), placed);
    // Names of earlier versions: no machine, or no place at all.
    EXPECT_EQ(owner_text({{12, 34}, RunPlace{"0123456789ab", 4026531836, ""}}),
              "12-34-0123456789abn4026531836");
    EXPECT_EQ(parse_owner("12-34-0123456789abn4026531836"),
              (SampleFileOwner{{12, 34}, RunPlace{"0123456789ab", 4026531836, ""}}));
    EXPECT_EQ(parse_owner("12-34"), (SampleFileOwner{{12, 34}, std::nullopt}));
    for (const char* bad :
         {"", "12", "12-", "12-34-", "12-34-0123456789ab", "12-34-0123456789abn",
          "12-34-0123456789ABn5", "12-34-0123456789abx5", "12-34-0123456789an5",
          "12-34-0123456789abn5x", "12-34-0123456789abn-5", "12-34-fedcba987654m",
          "12-34-fedcba987654mn5", "12-34-fedcba987654m0123456789ab",
          "12-34-FEDCBA987654m0123456789abn5", "12-34-fedcba98765m0123456789abn5",
          "12-34-fedcba987654m0123456789abm5", "12-34-fedcba987654mfedcba987654m0123456789abn5"}) {
        EXPECT_FALSE(parse_owner(bad)) << bad;
    }

    const std::string elsewhere =
        self.place->boot == "000000000000" ? "111111111111" : "000000000000";
    SampleFileOwner other = self;
    other.place->pid_namespace += 1;
    EXPECT_EQ(place_of(other), OwnerPlace::OtherNamespace);
    // The boot id is the kernel's: this boot is this machine, whatever machine
    // id the stamp names (a container may have one of its own).
    other.place->machine = elsewhere;
    EXPECT_EQ(place_of(other), OwnerPlace::OtherNamespace);
    other.place->machine.clear();
    EXPECT_EQ(place_of(other), OwnerPlace::OtherNamespace);
    other = self;
    other.place->boot = elsewhere;
    EXPECT_EQ(place_of(other), OwnerPlace::OtherBoot);
    other.place->machine = elsewhere;
    EXPECT_EQ(place_of(other), OwnerPlace::OtherMachine);
    other.place->machine.clear();
    EXPECT_EQ(place_of(other), OwnerPlace::OtherMachine);
    EXPECT_EQ(place_of({self.process, std::nullopt}), OwnerPlace::EarlierVersion);

    const std::string take = ".tmpAbC123.quillet-12-34-0123456789abn4026531836.take-48000-2.sf32";
    const auto parsed = parse_sample_file_name(take);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->owner, (SampleFileOwner{{12, 34}, RunPlace{"0123456789ab", 4026531836, ""}}));
    EXPECT_EQ(parsed->take, (TakeFormat{48000, 2}));
    EXPECT_EQ(sample_file_name_without_take(take),
              ".tmpAbC123.quillet-12-34-0123456789abn4026531836.sf32");
    EXPECT_FALSE(sample_file_name_without_take(".tmpAbC123.quillet-12-34.sf32"));
}

// A take held by a child whose stamp names a process id this machine does not
// have (as a program on another machine sharing the folder would): looked up
// here its program seems gone, yet the child still holds the take's lock, so
// the take is left; once the child has ended, it is saved.
TEST(TakeRecovery, ATakeIsLeftWhileItsProgramHoldsItAndSavedOnceItHasEnded) {
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const fs::path takes = data / "takes";
    fs::create_directories(takes);
    const fs::path ready = tmp / "ready";
    const pid_t absent = pid_beyond_the_highest();
    KilledChild child(
        {QUILLET_TAKE_HOLDER, takes.string(), ready.string(), std::to_string(absent)});
    ASSERT_TRUE(eventually([&] { return fs::exists(ready) || !child.running(); }));
    ASSERT_TRUE(child.running()) << "the child could not make a take";
    const std::string name = bytes_of(ready);
    const auto parsed = parse_sample_file_name(name);
    ASSERT_TRUE(parsed && parsed->take) << name;
    EXPECT_EQ(parsed->owner.process.pid, absent);
    EXPECT_EQ(parsed->owner.place, this_run_owner().place);

    TakeRecovery r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_EQ(files_named_in(takes), std::vector<std::string>{name});
    EXPECT_TRUE(files_named_in(data / "Recovered").empty());

    child.end();
    ASSERT_TRUE(eventually([&] { return !quillet::testing::locked_by_another(takes / name); }));
    r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 1u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_TRUE(files_named_in(takes).empty());
    EXPECT_EQ(wav_data_in(data / "Recovered"), std::vector<std::string>{held_take_samples()});
}

// The same for a program in a process namespace of its own (a container on
// the same data folder): its process id means nothing here, and the take is
// still left while it runs and saved once it has ended.
TEST(TakeRecovery, ATakeOfAnotherNamespaceIsLeftWhileItsProgramRuns) {
    if (::geteuid() != 0 || !quillet::testing::have_tool("unshare"))
        GTEST_SKIP() << "a process namespace of its own needs root and unshare";
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const fs::path takes = data / "takes";
    fs::create_directories(takes);
    const fs::path ready = tmp / "ready";
    // --kill-child: the namespace's first process goes with unshare.
    KilledChild child({"unshare", "--pid", "--fork", "--kill-child", "--mount-proc",
                       QUILLET_TAKE_HOLDER, takes.string(), ready.string()});
    ASSERT_TRUE(eventually([&] { return fs::exists(ready) || !child.running(); }));
    if (!fs::exists(ready))
        GTEST_SKIP() << "no process namespace could be made here";
    const std::string name = bytes_of(ready);
    const auto parsed = parse_sample_file_name(name);
    ASSERT_TRUE(parsed && parsed->take) << name;
    ASSERT_TRUE(parsed->owner.place);
    EXPECT_EQ(place_of(parsed->owner), OwnerPlace::OtherNamespace);

    TakeRecovery r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_EQ(files_named_in(takes), std::vector<std::string>{name});

    child.end();
    // The namespace's process is killed as unshare ends, a moment later.
    std::size_t recovered = 0;
    EXPECT_TRUE(eventually([&] {
        r = recover_ended_programs_takes(data.path());
        EXPECT_EQ(r.failed, 0u);
        recovered += r.recovered;
        return recovered > 0;
    }));
    EXPECT_EQ(recovered, 1u);
    EXPECT_TRUE(files_named_in(takes).empty());
    EXPECT_EQ(wav_data_in(data / "Recovered"), std::vector<std::string>{held_take_samples()});
}

namespace {

// Stamps of this run's owner moved elsewhere: to another boot of this machine,
// to another machine, or to another boot in an earlier version's name, which
// names no machine.
SampleFileOwner owner_elsewhere(bool same_machine, bool names_machine = true) {
    SampleFileOwner owner = this_run_owner();
    const auto other_id = [](const std::string& id) {
        return id == "000000000000" ? std::string("111111111111") : std::string("000000000000");
    };
    owner.process.pid = 4242;
    owner.place->boot = other_id(owner.place->boot);
    if (!same_machine)
        owner.place->machine = other_id(owner.place->machine);
    if (!names_machine)
        owner.place->machine.clear();
    return owner;
}

std::string take_name_of(const SampleFileOwner& owner, const char* random = "AbC123") {
    return std::string(".tmp") + random + ".quillet-" + owner_text(owner) +
           take_file_suffix({48000, 2});
}

void written_minutes_ago(const fs::path& path, int minutes) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
}

// When this boot began, as /proc/stat tells it.
std::int64_t this_boot_began() {
    const auto began = boot_time_in(bytes_of("/proc/stat"));
    EXPECT_TRUE(began);
    return began.value_or(0);
}

// Sets the file's time of last write to `seconds` of the wall clock.
void written_at(const fs::path& path, std::int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace

// A take an earlier boot of this machine left (a crash, a quick reboot), last
// written before this boot began, is saved by the first start; a sample file
// of that boot goes with the sweep at once too. A
// file under a stamp alike but written since this boot began may be a twin's,
// cloned with this machine's id, on a share without locks: it is judged as
// another machine's (its take copied once, unwritten for a minute, and left
// where it is; the rest left alone).
TEST(TakeRecovery, ATakeOfAnEarlierBootOfThisMachineIsSavedAtOnce) {
    if (!this_run_owner().place || this_run_owner().place->machine.empty())
        GTEST_SKIP() << "this machine's id cannot be read here";
    const std::int64_t boot = this_boot_began();
    if (std::time(nullptr) - boot < 5 * 60)
        GTEST_SKIP() << "this boot is too young for files written minutes ago within it";
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const fs::path takes = data / "takes";
    fs::create_directories(takes);
    const SampleFileOwner earlier_boot = owner_elsewhere(true);
    ASSERT_EQ(place_of(earlier_boot), OwnerPlace::OtherBoot);
    const std::string take = take_name_of(earlier_boot);
    const std::string plain = *sample_file_name_without_take(take);
    const std::string twins_fresh = take_name_of(earlier_boot, "Twin01");
    const std::string twins_stopped = take_name_of(earlier_boot, "Twin02");
    const std::string twins_plain = *sample_file_name_without_take(twins_stopped);
    for (const std::string& name : {take, plain, twins_fresh, twins_stopped, twins_plain})
        quillet::core::test::write_bytes(takes / name, held_take_samples());
    for (const std::string& name : {take, plain})
        written_at(takes / name, boot - 10);
    for (const std::string& name : {twins_stopped, twins_plain})
        written_minutes_ago(takes / name, 2);

    TakeRecovery r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 2u);
    EXPECT_EQ(r.failed, 0u);
    const std::vector<std::string> twins = files_named_in(takes);
    EXPECT_EQ(twins.size(), 4u);
    EXPECT_EQ(std::count(twins.begin(), twins.end(), take), 0);
    EXPECT_EQ(wav_data_in(data / "Recovered"), std::vector<std::string>(2, held_take_samples()));
    EXPECT_EQ(files_named_in(data / kCopiedTakesFolder), std::vector<std::string>{twins_stopped});
    EXPECT_EQ(remove_ended_programs_sample_files(data.path()), 1u);
    std::vector<std::string> twins_left = {twins_fresh, twins_stopped, twins_plain};
    std::sort(twins_left.begin(), twins_left.end());
    EXPECT_EQ(files_named_in(takes), twins_left);
    for (const std::string& name : twins_left)
        EXPECT_EQ(bytes_of(takes / name), held_take_samples()) << name;

    // The next start copies nothing again.
    r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(files_named_in(takes), twins_left);
    EXPECT_EQ(files_named_in(data / "Recovered").size(), 2u);
}

// The twin at work: a take under this machine's id and another boot, written
// every tenth of a second by a program whose lock cannot reach here (it holds
// none), while a start here recovers takes and sweeps sample files. The take
// stays where it is, whole: after the start, its writer still writes into it
// under its name, and it ends holding every byte written.
TEST(TakeRecovery, ATakeOfThisMachineIdBeingWrittenInAnotherBootIsLeftWhole) {
    if (!this_run_owner().place || this_run_owner().place->machine.empty())
        GTEST_SKIP() << "this machine's id cannot be read here";
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const fs::path takes = data / "takes";
    fs::create_directories(takes);
    const SampleFileOwner twin = owner_elsewhere(true);
    ASSERT_EQ(place_of(twin), OwnerPlace::OtherBoot);
    const fs::path take = takes / take_name_of(twin);
    const fs::path stop = tmp / "stop";
    const fs::path done = tmp / "done";
    constexpr std::uintmax_t kBlock = 2 * 4800 * sizeof(float);
    const auto written = [&] {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(take, ec);
        return ec ? 0 : size;
    };
    KilledChild writer({QUILLET_TAKE_WRITER, take.string(), stop.string(), done.string()});
    ASSERT_TRUE(quillet::core::test::comes_true(
        [&] { return written() >= 2 * kBlock || !writer.running(); }));
    ASSERT_TRUE(writer.running()) << "the writer could not make its take";

    const TakeRecovery r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_EQ(remove_ended_programs_sample_files(data.path()), 0u);
    EXPECT_TRUE(files_named_in(data / "Recovered").empty());
    EXPECT_EQ(files_named_in(takes), std::vector<std::string>{take.filename().string()});
    // Still the file its writer writes: it grows on under its name.
    const std::uintmax_t after_the_start = written();
    ASSERT_GT(after_the_start, 0u) << "the take was taken from its writer";
    EXPECT_TRUE(quillet::core::test::comes_true([&] { return written() > after_the_start; }));

    quillet::core::test::write_bytes(stop, "");
    ASSERT_EQ(writer.exit_code(), 0);
    const std::size_t blocks = std::stoul(bytes_of(done));
    std::string expected;
    for (std::size_t n = 0; n < blocks; ++n) {
        const std::vector<float> block(2 * 4800, static_cast<float>(n + 1));
        expected.append(reinterpret_cast<const char*>(block.data()), kBlock);
    }
    EXPECT_TRUE(bytes_of(take) == expected)
        << "the take holds " << written() << " bytes of the " << expected.size() << " written";
}

// Another machine's files on a shared folder: nothing here can tell whether
// its program still runs (its locks may not reach this machine, and a stopped
// take is not written), so none of them is ever removed or moved. Its take,
// once unwritten for a minute, is copied into "Recovered" once, not at every
// start, and stays where it is; a fresh take, a plain sample file and a
// half-written copy of its own are left alone. A stamp of another boot that
// names no machine (an earlier version's) counts as another machine's.
TEST(TakeRecovery, ATakeOfAnotherMachineIsCopiedOnceAndNeverMovedNorRemoved) {
    if (!this_run_owner().place)
        GTEST_SKIP() << "this run's boot cannot be read here";
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const fs::path takes = data / "takes";
    const fs::path recovered = data / "Recovered";
    fs::create_directories(takes);
    fs::create_directories(recovered);
    const SampleFileOwner other_machine = owner_elsewhere(false);
    const SampleFileOwner unnamed_machine = owner_elsewhere(false, false);
    ASSERT_EQ(place_of(other_machine), OwnerPlace::OtherMachine);
    ASSERT_EQ(place_of(unnamed_machine), OwnerPlace::OtherMachine);

    const std::string fresh = take_name_of(other_machine, "Fresh1");
    const std::string stopped = take_name_of(other_machine, "Stopd1");
    const std::string earlier = take_name_of(unnamed_machine, "Early1");
    const std::string plain = *sample_file_name_without_take(take_name_of(other_machine, "Saved1"));
    const std::string partial = fmt::format(".{}.wav.tmp", take_name_of(other_machine, "Copyn1"));
    for (const std::string& name : {fresh, stopped, earlier, plain})
        quillet::core::test::write_bytes(takes / name, held_take_samples());
    quillet::core::test::write_bytes(recovered / partial, "half a copy");
    for (const fs::path& path :
         {takes / stopped, takes / earlier, takes / plain, recovered / partial})
        written_minutes_ago(path, 2);
    const std::vector<std::string> all_takes = files_named_in(takes);

    TakeRecovery r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 2u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_EQ(remove_ended_programs_sample_files(data.path()), 0u);
    EXPECT_EQ(files_named_in(takes), all_takes);
    for (const std::string& name : all_takes)
        EXPECT_EQ(bytes_of(takes / name), held_take_samples()) << name;
    std::vector<std::string> copies = wav_data_in(recovered);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), held_take_samples()), 2);
    EXPECT_TRUE(fs::exists(recovered / partial));
    const std::size_t files_in_recovered = files_named_in(recovered).size();
    EXPECT_EQ(files_in_recovered, 3u);

    // The next start copies nothing again.
    r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_EQ(files_named_in(takes), all_takes);
    EXPECT_EQ(files_named_in(recovered).size(), files_in_recovered);

    // Once its machine has recovered a take, its note goes too: no note piles
    // up for takes that are gone.
    fs::remove(takes / stopped);
    r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(files_named_in(data / kCopiedTakesFolder), std::vector<std::string>{earlier});
}

// In a shared temporary folder, and wherever else: a take or a sample file the
// user does not own, or anything under such a name that is not a regular file,
// is not the user's to recover or remove, and nothing is said of it.
TEST(TakeRecovery, TheFilesOfOtherUsersAreLeftWithoutAWord) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const fs::path takes = data / "takes";
    fs::create_directories(takes);
    SampleFileOwner ended = this_run_owner();
    ended.process.pid = pid_beyond_the_highest();
    const std::string stamp = ".quillet-" + owner_text(ended);
    const std::string take_suffix = take_file_suffix({48000, 2});

    const std::vector<fs::path> others = {
        tmp / (".tmpOther1" + stamp + take_suffix),
        takes / (".tmpOther2" + stamp + take_suffix),
        tmp / (".tmpOther3" + stamp + ".sf32"),
    };
    for (const fs::path& path : others) {
        quillet::core::test::write_bytes(path, held_take_samples());
        ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    }
    const fs::path folder = tmp / (".tmpFoldr1" + stamp + take_suffix);
    fs::create_directories(folder);
    const fs::path own = data / "own.raw";
    quillet::core::test::write_bytes(own, held_take_samples());
    const fs::path link = takes / (".tmpLink01" + stamp + take_suffix);
    fs::create_symlink(own, link);

    const TakeRecovery r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(remove_ended_programs_sample_files(data.path()), 0u);
    for (const fs::path& path : others) {
        EXPECT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(bytes_of(path), held_take_samples());
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytes_of(own), held_take_samples());
    EXPECT_TRUE(files_named_in(data / "Recovered").empty());
}

// A take a saved project file holds is saved work: an end by a signal does not
// copy it to "Recovered", and the start after the run gives it to the sweep
// of sample files, not to recovery. Once no saved file holds it any more, it
// is a take to recover again.
TEST(HeldTakes, ATakeASavedProjectHoldsIsNoTakeToRecover) {
    TempDir tmp;
    TempDir data;
    TempDir work;
    ScopedEnv temp_env("TMPDIR", tmp.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", data.path().string());
    const fs::path takes = data / "quillet" / "takes";

    auto sink = RecordingSink::create("Take", 48000, 2);
    ASSERT_TRUE(sink) << sink.error().display();
    const std::vector<float> samples(2 * 4800, 0.25f);
    ASSERT_TRUE(sink->append(samples));
    auto finished = std::move(*sink).finish();
    ASSERT_TRUE(finished.asset) << finished.asset.error().display();
    const AssetRef asset = *finished.asset;
    const std::vector<std::string> take_names = files_named_in(takes);
    ASSERT_EQ(take_names.size(), 1u);
    ASSERT_TRUE(parse_sample_file_name(take_names[0])->take);

    Project holding;
    holding.add_track_with_asset(asset, 0);
    const Project empty;
    const fs::path song = work / "song.quillet";
    const fs::path copy = work / "copy.quillet";
    // Whether the run's take would be copied at an end by a signal (the copy
    // removed again, so that each look starts from the same files).
    const auto copied_at_an_end = [&] {
        const TakeRecovery r = save_this_runs_takes(data / "quillet");
        EXPECT_EQ(r.failed, 0u);
        fs::remove_all(data / "quillet" / "Recovered");
        fs::remove_all(data / "quillet" / kTakesToReportFolder);
        return r.recovered > 0;
    };
    // save_this_runs_takes removes the take it saved: only asked when the
    // answer is no, or at the end.
    ASSERT_TRUE(write_project_holding_takes(holding, song));
    ASSERT_EQ(files_named_in(takes).size(), 1u);
    const std::string plain = files_named_in(takes)[0];
    EXPECT_EQ(plain, sample_file_name_without_take(take_names[0]));
    EXPECT_EQ(asset->file_path(), takes / plain);
    EXPECT_FALSE(copied_at_an_end());
    // Saved under a second name too; the first then no longer holds it: the
    // second still does.
    ASSERT_TRUE(write_project_holding_takes(holding, copy));
    ASSERT_TRUE(write_project_holding_takes(empty, song));
    EXPECT_EQ(files_named_in(takes), std::vector<std::string>{plain});
    EXPECT_FALSE(copied_at_an_end());
    // Neither does: a take again, before the file without it is written.
    ASSERT_TRUE(write_project_holding_takes(empty, copy));
    EXPECT_EQ(files_named_in(takes), take_names);
    EXPECT_EQ(asset->file_path(), takes / take_names[0]);
    // The samples were never touched.
    EXPECT_EQ(bytes_of(takes / take_names[0]), held_take_samples());
    EXPECT_TRUE(copied_at_an_end());
}

// A take named a take again before a save that no longer holds it: should
// that rename fail (here a file already stands at the take's name), the save
// fails with its error and writes nothing, the file on the disk still holds
// the take under its plain name; with the way clear, the next save goes.
TEST(HeldTakes, ARenameBackThatFailsFailsTheSave) {
    TempDir tmp;
    TempDir data;
    TempDir work;
    ScopedEnv temp_env("TMPDIR", tmp.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", data.path().string());
    const fs::path takes = data / "quillet" / "takes";

    auto sink = RecordingSink::create("Take", 48000, 2);
    ASSERT_TRUE(sink) << sink.error().display();
    ASSERT_TRUE(sink->append(std::vector<float>(2 * 4800, 0.25f)));
    auto finished = std::move(*sink).finish();
    ASSERT_TRUE(finished.asset) << finished.asset.error().display();
    const AssetRef asset = *finished.asset;
    const std::string take_name = asset->file_path().filename().string();

    Project holding;
    holding.add_track_with_asset(asset, 0);
    const Project empty;
    const fs::path song = work / "song.quillet";
    ASSERT_TRUE(write_project_holding_takes(holding, song));
    const fs::path plain = asset->file_path();
    ASSERT_NE(plain.filename().string(), take_name);
    const std::string saved = bytes_of(song);

    quillet::core::test::write_bytes(takes / take_name, "in the way");
    const auto failed = write_project_holding_takes(empty, song);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), CoreError::io_errno(EEXIST)) << failed.error().display();
    EXPECT_EQ(bytes_of(song), saved);
    const auto read = read_project_file(song);
    ASSERT_TRUE(read) << read.error().display();
    ASSERT_EQ(read->tracks.size(), 1u);
    ASSERT_EQ(read->tracks[0].clips.size(), 1u);
    EXPECT_EQ(asset->file_path(), plain);
    EXPECT_EQ(bytes_of(plain), held_take_samples());
    EXPECT_EQ(files_named_in(work.path()), std::vector<std::string>{"song.quillet"});

    fs::remove(takes / take_name);
    ASSERT_TRUE(write_project_holding_takes(empty, song));
    EXPECT_EQ(asset->file_path(), takes / take_name);
    EXPECT_EQ(files_named_in(takes), std::vector<std::string>{take_name});
    const auto emptied = read_project_file(song);
    ASSERT_TRUE(emptied) << emptied.error().display();
    EXPECT_TRUE(emptied->tracks.empty());
}

// Run by TheRenameBackIsOnTheDiskBeforeTheFileIsWritten in a child process
// under strace: records a take, saves a project holding it, then one that
// does not.
TEST(HeldTakes, ReleasingSaverChild) {
    const char* target = std::getenv("QUILLET_TEST_RELEASE_TARGET");
    if (target == nullptr)
        GTEST_SKIP() << "runs only as the child of the rename-back test";
    auto sink = RecordingSink::create("Take", 48000, 2);
    ASSERT_TRUE(sink);
    ASSERT_TRUE(sink->append(std::vector<float>(2 * 4800, 0.25f)));
    auto finished = std::move(*sink).finish();
    ASSERT_TRUE(finished.asset);
    Project holding;
    holding.add_track_with_asset(*finished.asset, 0);
    ASSERT_TRUE(write_project_holding_takes(holding, target));
    ASSERT_TRUE(write_project_holding_takes(Project(), target));
}

// What the kernel was asked, in order: the take is named a take again, its
// folder is synced, and only then is the new project file begun.
TEST(HeldTakes, TheRenameBackIsOnTheDiskBeforeTheFileIsWritten) {
    if (!quillet::testing::have_tool("strace"))
        GTEST_SKIP() << "needs strace";
    TempDir tmp;
    TempDir work;
    ScopedEnv temp_env("TMPDIR", tmp.path().string());
    const fs::path song = work / "song.quillet";
    ScopedEnv target_env("QUILLET_TEST_RELEASE_TARGET", song.string());
    // The leak checker cannot run in a traced program.
    ScopedEnv leaks_env("ASAN_OPTIONS", "detect_leaks=0");
    const fs::path trace = tmp / "trace";
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    ASSERT_EQ(quillet::testing::run_tool_quietly(
                  {"strace", "-f", "-qq", "-e", "trace=rename,renameat,renameat2,openat,fsync",
                   "-o", trace.string(), exe, "--gtest_filter=HeldTakes.ReleasingSaverChild"}),
              0);
    std::vector<std::string> lines;
    {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    // The rename back: the last of the take's plain name to its name as a
    // take (the first, as the take was made, is from its name as it was made).
    const auto quoted = [](const std::string& line) {
        std::vector<std::string> out;
        for (std::size_t at = line.find('"'); at != std::string::npos;) {
            const std::size_t end = line.find('"', at + 1);
            if (end == std::string::npos)
                break;
            out.push_back(line.substr(at + 1, end - at - 1));
            at = line.find('"', end + 1);
        }
        return out;
    };
    const auto is_take = [](const std::string& path) {
        return path.ends_with(".take-48000-2.sf32");
    };
    std::size_t renamed = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto paths = quoted(lines[i]);
        if (lines[i].find("rename") != std::string::npos && paths.size() == 2 &&
            !is_take(paths[0]) && is_take(paths[1]) && lines[i].ends_with(" = 0")) {
            renamed = i;
        }
    }
    ASSERT_LT(renamed, lines.size()) << "no rename back in the trace";
    const fs::path takes = fs::path(quoted(lines[renamed])[1]).parent_path();
    // Then the takes folder opened and synced, then the project's temporary.
    std::size_t synced = lines.size();
    std::size_t begun = lines.size();
    std::string folder_fd;
    for (std::size_t i = renamed + 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (folder_fd.empty() && l.find("openat(") != std::string::npos &&
            l.find(fmt::format("\"{}\"", takes.string())) != std::string::npos &&
            l.find("O_DIRECTORY") != std::string::npos) {
            folder_fd = l.substr(l.rfind("= ") + 2);
        } else if (!folder_fd.empty() && synced == lines.size() &&
                   l.find("fsync(" + folder_fd + ")") != std::string::npos) {
            synced = i;
        } else if (begun == lines.size() && l.find("openat(") != std::string::npos &&
                   l.find(".quillet.tmp\"") != std::string::npos &&
                   l.find("O_CREAT") != std::string::npos) {
            begun = i;
        }
    }
    ASSERT_LT(begun, lines.size()) << "the second save wrote no file";
    EXPECT_LT(synced, begun) << "the takes folder was not synced before the save began";
}

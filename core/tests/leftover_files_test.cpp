// Telling the files of running programs from leftovers of ended ones: process
// stamps, the start-up removal of sample files, and the temporary files of
// replaced targets.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "process_stamp.hpp"
#include "project_file_fixtures.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "replacement_file.hpp"

extern char** environ;

using namespace quillet::core;
using quillet::core::test::read_bytes;
using quillet::core::test::write_bytes;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A process that waits until it is killed.
pid_t start_sleeper() {
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {sleep_path, seconds, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, sleep_path, nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

ProcessStamp stamp_of(pid_t pid) {
    const auto ticks =
        start_ticks_from_stat(read_bytes(fs::path("/proc") / std::to_string(pid) / "stat"));
    return {pid, ticks.value_or(0)};
}

void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ProcessStamp, ReadsAndWritesStamps) {
    // The command name may hold spaces and parentheses; fields count after it.
    const std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 123456 20 21\n";
    EXPECT_EQ(start_ticks_from_stat("42 (quillet)" + fields), 123456u);
    EXPECT_EQ(start_ticks_from_stat("42 (a) b (c) d)" + fields), 123456u);
    EXPECT_FALSE(start_ticks_from_stat("42 (quillet) S 1 2"));
    EXPECT_FALSE(start_ticks_from_stat("no name"));

    EXPECT_EQ(parse_stamp("123-456"), (ProcessStamp{123, 456}));
    EXPECT_EQ(stamp_text({123, 456}), "123-456");
    for (const char* bad : {"", "123", "-456", "123-", "0-5", "+1-5", "1-+5", "1-5x", "a-5",
                            "1-2-3", "99999999999999999999-1"}) {
        EXPECT_FALSE(parse_stamp(bad)) << bad;
    }

    const ProcessStamp self = this_process_stamp();
    EXPECT_EQ(self.pid, ::getpid());
    EXPECT_EQ(self, stamp_of(::getpid()));
}

TEST(ProcessStamp, TellsEndedProcessesFromRunningOnes) {
    const ProcessStamp self = this_process_stamp();
    EXPECT_FALSE(process_has_ended(self));
    // The same id with another start time is another process: ours has ended.
    EXPECT_TRUE(process_has_ended({self.pid, self.start_ticks + 1}));

    const pid_t child = start_sleeper();
    ASSERT_GT(child, 0);
    const ProcessStamp stamp = stamp_of(child);
    EXPECT_FALSE(process_has_ended(stamp));
    end(child);
    EXPECT_TRUE(process_has_ended(stamp));
}

TEST(SampleFiles, StartUpRemovesOnlyTheFilesOfEndedRuns) {
    TempDir tmp;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const pid_t running = start_sleeper();
    const pid_t ended = start_sleeper();
    ASSERT_GT(running, 0);
    ASSERT_GT(ended, 0);
    const std::string running_stamp = stamp_text(stamp_of(running));
    const std::string ended_stamp = stamp_text(stamp_of(ended));
    end(ended);

    auto own = TempFile::create();
    ASSERT_TRUE(own);
    const std::vector<std::string> kept = {
        ".tmpAbC123.quillet-" + running_stamp + ".sf32",  // a program still running
        ".tmpAbC123.sf32",                                // no owner to tell by
        ".tmpAbC123.quillet-" + ended_stamp + ".wav",     // not a sample file
        "take.quillet-" + ended_stamp + ".sf32",          // not ours
        ".tmpAbC123.quillet-x" + ended_stamp + ".sf32",
    };
    for (const std::string& name : kept)
        write_bytes(tmp / name, "x");
    write_bytes(tmp / (".tmpAbC123.quillet-" + ended_stamp + ".sf32"), "x");
    write_bytes(tmp / (".tmpXyZ789.quillet-" + ended_stamp + ".sf32"), "x");

    EXPECT_EQ(remove_ended_programs_sample_files(), 2u);
    std::vector<std::string> expected = kept;
    expected.push_back(own->path().filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(tmp.path()), expected);
    end(running);
}

TEST(ReplacementFile, ReplacesWholeAndRemovesOnlyLeftoversOfEndedWriters) {
    TempDir tmp;
    const fs::path target = tmp / "mix.final.wav";
    write_bytes(target, "old");
    const pid_t running = start_sleeper();
    const pid_t ended = start_sleeper();
    ASSERT_GT(running, 0);
    ASSERT_GT(ended, 0);
    const std::string running_stamp = stamp_text(stamp_of(running));
    const std::string ended_stamp = stamp_text(stamp_of(ended));
    end(ended);
    const std::vector<std::string> kept = {
        "mix.final." + running_stamp + "-abcdef.wav.tmp",  // a writer still at work
        "mix.final." + ended_stamp + "-abcdef.flac.tmp",   // another target
        "mix." + ended_stamp + "-abcdef.wav.tmp",          // another target
        "mix.final." + ended_stamp + "-abc.wav.tmp",       // not our form
        "mix.final.abcdef.wav.tmp",                        // no writer to tell by
        "mix.final.wav",
    };
    for (const std::string& name : kept) {
        if (name != "mix.final.wav")
            write_bytes(tmp / name, "x");
    }
    write_bytes(tmp / ("mix.final." + ended_stamp + "-abcdef.wav.tmp"), "x");
    write_bytes(tmp / ("mix.final." + ended_stamp + "-ZZZZZ9.wav.tmp"), "x");

    {
        // Dropped before it replaced anything: the target is untouched.
        auto dropped = ReplacementFile::create(target, export_temp_suffix(target));
        ASSERT_TRUE(dropped);
        EXPECT_EQ(dropped->path().filename().string().rfind(
                      "mix.final." + stamp_text(this_process_stamp()) + "-", 0),
                  0u);
        ASSERT_EQ(::write(dropped->fd(), "new", 3), 3);
    }
    EXPECT_EQ(read_bytes(target), "old");
    EXPECT_EQ(names_in(tmp.path()).size(), kept.size() + 2);

    auto file = ReplacementFile::create(target, export_temp_suffix(target));
    ASSERT_TRUE(file);
    ASSERT_EQ(::write(file->fd(), "new", 3), 3);
    ASSERT_TRUE(file->sync_and_close());
    ASSERT_TRUE(file->replace_target());
    EXPECT_EQ(read_bytes(target), "new");
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(tmp.path()), expected);
    end(running);
}

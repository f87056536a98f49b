// Telling the files of running programs from leftovers of ended ones: process
// stamps, the start-up removal of sample files and recovery of takes, the
// temporary files of replaced targets and the records of saves in progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>

#include "assets/sample_file_name.hpp"
#include "process_stamp.hpp"
#include "project_file_fixtures.hpp"
#include "quillet/core/audio_import.hpp"
#include "quillet/core/saves_in_progress.hpp"
#include "quillet/core/take_recovery.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "replacement_file.hpp"
#include "save_record.hpp"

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
        // a take: recovered as audio first, never swept
        ".tmpTaKe12.quillet-" + ended_stamp + ".take-48000-2.sf32",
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

TEST(SampleFiles, NamesTellTheOwnerAndATakesFormat) {
    struct Case {
        const char* name;
        bool sample_file;
        std::optional<TakeFormat> take;
    };
    const Case cases[] = {
        {".tmpAbC123.quillet-12-34.sf32", true, std::nullopt},
        {".tmpAbC123.quillet-12-34.take-48000-2.sf32", true, TakeFormat{48000, 2}},
        {".tmpAbC123.quillet-12-34.take-8000-1.sf32", true, TakeFormat{8000, 1}},
        {".tmpAbC123.quillet-12-34.take-999-1.sf32", false, std::nullopt},
        {".tmpAbC123.quillet-12-34.take-48000-0.sf32", false, std::nullopt},
        {".tmpAbC123.quillet-12-34.take-48000-65.sf32", false, std::nullopt},
        {".tmpAbC123.quillet-12-34.take-48000.sf32", false, std::nullopt},
        {".tmpAbC123.quillet-12-34.take-48000-2-1.sf32", false, std::nullopt},
        {".tmpAbC123.quillet-12-34.tape-48000-2.sf32", false, std::nullopt},
        {".tmpAbC123.quillet-12-34..sf32", false, std::nullopt},
        {".tmpAbC123.quillet-12.take-48000-2.sf32", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_sample_file_name(c.name);
        ASSERT_EQ(parsed.has_value(), c.sample_file);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->owner, (SampleFileOwner{{12, 34}, std::nullopt}));
        EXPECT_EQ(parsed->take, c.take);
        // A claim keeps everything but the owner.
        const auto claimed = sample_file_name_owned_by(c.name, {{56, 78}, std::nullopt});
        ASSERT_TRUE(claimed);
        std::string expected = c.name;
        expected.replace(expected.find("12-34"), 5, "56-78");
        EXPECT_EQ(*claimed, expected);
    }
    EXPECT_EQ(take_file_suffix({44100, 1}), ".take-44100-1.sf32");
}

namespace {

// A take file in `folder` as the recorder names it, holding `samples` and then
// `extra` stray bytes (a frame the end of the run cut short).
fs::path write_take(const fs::path& folder, const std::string& random, const std::string& stamp,
                    TakeFormat format, const std::vector<float>& samples, std::size_t extra = 0) {
    const fs::path path =
        folder / (".tmp" + random + ".quillet-" + stamp + take_file_suffix(format));
    std::string bytes(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
    bytes.append(extra, '\x7f');
    write_bytes(path, bytes);
    return path;
}

std::vector<float> ramp(std::size_t n, float scale) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = scale * static_cast<float>(i % 1000) / 1000.0f - 0.5f;
    return v;
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The format, rate and channels of a plain float WAV and its samples.
struct WavContent {
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::vector<float> samples;
};
WavContent read_float_wav(const fs::path& path) {
    const std::string bytes = read_bytes(path);
    WavContent w;
    if (bytes.size() < 58 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
        u32_at(bytes, 4) != bytes.size() - 8)
        return w;
    std::memcpy(&w.format, bytes.data() + 20, 2);
    std::memcpy(&w.channels, bytes.data() + 22, 2);
    w.rate = u32_at(bytes, 24);
    if (bytes.compare(50, 4, "data") != 0 || u32_at(bytes, 54) != bytes.size() - 58)
        return w;
    w.samples.resize((bytes.size() - 58) / 4);
    std::memcpy(w.samples.data(), bytes.data() + 58, w.samples.size() * 4);
    return w;
}

std::vector<fs::path> wav_files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Takes of ended runs, in the takes folder of the data folder or (left by an
// earlier version) in the temporary folder, become WAV files at their own rate
// and channel count, holding their whole frames exactly; only then do their
// sample files go. A take of a running program, this run's own and every other
// sample file stay.
TEST(TakeRecovery, SavesTheTakesOfEndedRunsAsWavFiles) {
    TempDir tmp;
    TempDir config;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const pid_t running = start_sleeper();
    const pid_t ended = start_sleeper();
    ASSERT_GT(running, 0);
    ASSERT_GT(ended, 0);
    const std::string running_stamp = stamp_text(stamp_of(running));
    const std::string ended_stamp = stamp_text(stamp_of(ended));
    end(ended);

    const fs::path takes = config / "takes";
    fs::create_directories(takes);
    const auto stereo = ramp(2 * 4800, 1.0f);
    const auto mono = ramp(44100, 0.5f);
    write_take(tmp.path(), "Stereo", ended_stamp, {48000, 2}, stereo, 7);
    write_take(takes, "MonoAa", ended_stamp, {44100, 1}, mono);
    write_take(takes, "Empty0", ended_stamp, {48000, 2}, {}, 5);
    const std::vector<fs::path> kept = {
        write_take(takes, "Runnin", running_stamp, {48000, 2}, stereo),
        write_take(tmp.path(), "Myself", owner_text(this_run_owner()), {48000, 2}, stereo),
        tmp / (".tmpImport.quillet-" + ended_stamp + ".sf32"),
    };
    write_bytes(kept.back(), "x");

    const TakeRecovery r = recover_ended_programs_takes(config.path());
    EXPECT_EQ(r.recovered, 2u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.folder, config / "Recovered");
    for (const fs::path& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(names_in(tmp.path()).size() + names_in(takes).size(), kept.size());

    const auto wavs = wav_files_in(r.folder);
    ASSERT_EQ(wavs.size(), 2u);
    std::vector<WavContent> contents;
    for (const fs::path& wav : wavs) {
        EXPECT_EQ(wav.extension(), ".wav");
        EXPECT_EQ(wav.filename().string().rfind("Mic Recording ", 0), 0u) << wav;
        contents.push_back(read_float_wav(wav));
    }
    std::sort(contents.begin(), contents.end(),
              [](const WavContent& a, const WavContent& b) { return a.channels < b.channels; });
    EXPECT_EQ(contents[0].format, 3);
    EXPECT_EQ(contents[0].channels, 1);
    EXPECT_EQ(contents[0].rate, 44100u);
    EXPECT_EQ(contents[0].samples, mono);
    EXPECT_EQ(contents[1].format, 3);
    EXPECT_EQ(contents[1].channels, 2);
    EXPECT_EQ(contents[1].rate, 48000u);
    EXPECT_EQ(contents[1].samples, stereo);

    // The audio system's own reader agrees.
    for (const fs::path& wav : wavs) {
        auto asset = decode_audio_file(wav, 48000);
        ASSERT_TRUE(asset) << asset.error().display();
        EXPECT_GT((*asset)->frames(), 0u);
    }
    end(running);
}

// Takes that end at the same second get names of their own; a take that
// cannot be saved stays in place for a later start, which saves it.
TEST(TakeRecovery, KeepsEveryTakeAndEveryFile) {
    TempDir tmp;
    TempDir config;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const pid_t ended = start_sleeper();
    ASSERT_GT(ended, 0);
    const std::string stamp = stamp_text(stamp_of(ended));
    end(ended);
    const auto samples = ramp(2 * 100, 1.0f);
    std::vector<fs::path> takes;
    for (const char* random : {"First1", "Secnd2", "Third3"})
        takes.push_back(write_take(tmp.path(), random, stamp, {48000, 2}, samples));
    const timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const fs::path& take : takes)
        ASSERT_EQ(::utimensat(AT_FDCWD, take.c_str(), when, 0), 0);

    // The data folder is a file: nothing can be saved, nothing is lost.
    write_bytes(config / "blocked", "x");
    TakeRecovery r = recover_ended_programs_takes(config / "blocked");
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 3u);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.failed_folder, tmp.path());
    r = recover_ended_programs_takes(std::nullopt);
    EXPECT_EQ(r.failed, 3u);
    for (const fs::path& take : takes)
        EXPECT_TRUE(fs::exists(take)) << take;

    // Three takes last written at the same second: three files.
    r = recover_ended_programs_takes(config.path());
    EXPECT_EQ(r.recovered, 3u);
    EXPECT_EQ(r.failed, 0u);
    const auto wavs = wav_files_in(config / "Recovered");
    ASSERT_EQ(wavs.size(), 3u);
    std::set<std::string> names;
    for (const fs::path& wav : wavs) {
        names.insert(wav.filename().string());
        EXPECT_EQ(read_float_wav(wav).samples, samples);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_NE(std::find_if(names.begin(), names.end(),
                           [](const std::string& n) { return n.ends_with(" (3).wav"); }),
              names.end());
    EXPECT_TRUE(names_in(tmp.path()).empty());
}

// A run asked to end saves its own takes at once (the temporary folder may be
// emptied before the next start) and leaves the takes of other runs alone; the
// next start reports them with the takes it saves itself, and only that start,
// and removes the half-written WAV files of runs that ended while saving.
TEST(TakeRecovery, ARunAskedToEndSavesItsOwnTakesForTheNextStartToReport) {
    TempDir tmp;
    TempDir data;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const pid_t running = start_sleeper();
    const pid_t ended = start_sleeper();
    ASSERT_GT(running, 0);
    ASSERT_GT(ended, 0);
    const std::string ended_stamp = stamp_text(stamp_of(ended));
    end(ended);
    const std::string self = owner_text(this_run_owner());

    // In the takes folder, and in the temporary folder as earlier versions left them.
    const fs::path takes = data / "takes";
    fs::create_directories(takes);
    const auto stereo = ramp(2 * 4800, 1.0f);
    const auto mono = ramp(44100, 0.5f);
    const fs::path own_stereo = write_take(tmp.path(), "OwnSt1", self, {48000, 2}, stereo, 3);
    const fs::path own_mono = write_take(takes, "OwnMo1", self, {44100, 1}, mono);
    const fs::path own_empty = write_take(takes, "OwnEm1", self, {48000, 2}, {});
    const fs::path others_running =
        write_take(takes, "Runnin", stamp_text(stamp_of(running)), {48000, 2}, stereo);
    const fs::path others_ended = write_take(takes, "Ended1", ended_stamp, {48000, 2}, mono);
    const fs::path own_sample_file = tmp / (".tmpImport.quillet-" + self + ".sf32");
    write_bytes(own_sample_file, "x");

    // No folder for them: nothing saved, nothing lost. (The takes folder is
    // one of the data folder's, so only the temporary folder's take is seen.)
    TakeRecovery r = save_this_runs_takes(std::nullopt);
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_EQ(r.failed_folder, tmp.path());
    EXPECT_EQ(r.failed_takes, std::vector<fs::path>{own_stereo});
    EXPECT_TRUE(fs::exists(own_stereo));

    r = save_this_runs_takes(data.path());
    EXPECT_EQ(r.recovered, 2u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_EQ(r.folder, data / "Recovered");
    for (const fs::path& gone : {own_stereo, own_mono, own_empty})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const fs::path& kept : {others_running, others_ended, own_sample_file})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    std::vector<WavContent> contents;
    for (const fs::path& wav : wav_files_in(data / "Recovered"))
        contents.push_back(read_float_wav(wav));
    ASSERT_EQ(contents.size(), 2u);
    std::sort(contents.begin(), contents.end(),
              [](const WavContent& a, const WavContent& b) { return a.channels < b.channels; });
    EXPECT_EQ(contents[0].rate, 44100u);
    EXPECT_EQ(contents[0].samples, mono);
    EXPECT_EQ(contents[1].rate, 48000u);
    EXPECT_EQ(contents[1].channels, 2);
    EXPECT_EQ(contents[1].samples, stereo);

    // What runs cut short while they saved a take left half written: the
    // ended run's goes at the next start, the running one's stays.
    const fs::path ended_partial =
        data / "Recovered" / ("." + others_ended.filename().string() + ".wav.tmp");
    const fs::path running_partial =
        data / "Recovered" / ("." + others_running.filename().string() + ".wav.tmp");
    write_bytes(ended_partial, "RIFF");
    write_bytes(running_partial, "RIFF");

    // The next start: the two saved at the end and the ended run's take.
    r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 3u);
    EXPECT_EQ(r.failed, 0u);
    EXPECT_EQ(r.folder, data / "Recovered");
    EXPECT_FALSE(fs::exists(ended_partial));
    EXPECT_TRUE(fs::exists(running_partial));
    fs::remove(running_partial);
    EXPECT_EQ(wav_files_in(data / "Recovered").size(), 3u);
    EXPECT_FALSE(fs::exists(others_ended));
    EXPECT_TRUE(fs::exists(others_running));
    // The start after it has nothing more to tell.
    r = recover_ended_programs_takes(data.path());
    EXPECT_EQ(r.recovered, 0u);
    EXPECT_EQ(r.failed, 0u);
    end(running);
}

// Once a run ends without anyone to ask, a take's sample file outlives its
// owner (it may not have been saved anywhere); other sample files go as ever,
// and so did takes before. In a child: the switch is for the rest of a process.
TEST(TakeRecovery, TakesOutliveTheirOwnersOnceTheRunEndsBySignal) {
    TempDir tmp;
    ScopedEnv env("TMPDIR", tmp.path().string());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Bit n of the exit code: step n went wrong.
            int wrong = 0;
            auto outlives = [](const char* suffix) {
                auto file = TempFile::create(suffix);
                if (!file)
                    return true;
                const fs::path path = file->path();
                { TempFile dropped = std::move(*file); }
                return fs::exists(path);
            };
            const std::string take = take_file_suffix({48000, 2});
            if (outlives(take.c_str()))
                wrong |= 1;
            keep_takes_from_now_on();
            if (!outlives(take.c_str()))
                wrong |= 2;
            if (outlives(".sf32"))
                wrong |= 4;
            std::_Exit(wrong);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(names_in(tmp.path()).size(), 1u);
}

// A save's record names its temporary file before the file exists and goes
// with it: after the rename, and after a save that gave up.
TEST(SavesInProgress, ARecordLivesAsLongAsItsTemporary) {
    TempDir tmp;
    const fs::path records = tmp / "config" / "saves in progress";
    const fs::path target = tmp / "Song.quillet";
    {
        auto dropped = ReplacementFile::create(target, ".quillet.tmp", records);
        ASSERT_TRUE(dropped);
        const auto names = names_in(records);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(save_record_writer(names[0]), this_run_owner());
        const auto record = parse_save_record(read_bytes(records / names[0]));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->target, target);
        EXPECT_EQ(record->temporary, dropped->path());
        EXPECT_EQ(record->suffix, ".quillet.tmp");
        EXPECT_TRUE(fs::exists(dropped->path()));
    }
    EXPECT_TRUE(names_in(records).empty());
    EXPECT_FALSE(fs::exists(target));

    auto file = ReplacementFile::create(target, ".quillet.tmp", records);
    ASSERT_TRUE(file);
    ASSERT_EQ(::write(file->fd(), "new", 3), 3);
    ASSERT_TRUE(file->sync_and_close());
    ASSERT_TRUE(file->replace_target());
    EXPECT_TRUE(names_in(records).empty());
    EXPECT_EQ(read_bytes(target), "new");

    // A records folder that cannot be made costs the record, not the save.
    write_bytes(tmp / "blocked", "x");
    auto unrecorded = ReplacementFile::create(target, ".quillet.tmp", tmp / "blocked" / "saves");
    ASSERT_TRUE(unrecorded);
    ASSERT_TRUE(unrecorded->sync_and_close());
    EXPECT_TRUE(unrecorded->replace_target());
}

// At start the records of ended writers remove their temporaries, and only a
// file named as that writer's temporary of that target, in its folder.
TEST(SavesInProgress, StartUpRemovesOnlyTheTemporariesOfEndedSaves) {
    TempDir tmp;
    const fs::path records = tmp / "records";
    const fs::path work = tmp / "work";
    const fs::path elsewhere = tmp / "elsewhere";
    for (const fs::path& folder : {records, work, elsewhere})
        fs::create_directories(folder);
    const pid_t running = start_sleeper();
    const pid_t ended = start_sleeper();
    ASSERT_GT(running, 0);
    ASSERT_GT(ended, 0);
    const std::string running_stamp = stamp_text(stamp_of(running));
    const std::string ended_stamp = stamp_text(stamp_of(ended));
    end(ended);

    const fs::path target = work / "big2.quillet";
    write_bytes(target, "the project");
    const auto temporary = [&](const fs::path& folder, const std::string& stamp,
                               const std::string& tag) {
        return folder / ("big2." + stamp + "-" + tag + ".quillet.tmp");
    };
    const auto record = [&](const std::string& stamp, const std::string& tag,
                            const std::string& text) {
        write_bytes(records / (stamp + "-" + tag + ".save"), text);
    };
    const auto names_file = [&](const fs::path& temp) {
        return save_record_text({target, temp, ".quillet.tmp"});
    };

    // Removed: the ended writer's own temporary.
    const fs::path left = temporary(work, ended_stamp, "abcdef");
    write_bytes(left, std::string(5000, 'x'));
    record(ended_stamp, "abcdef", names_file(left));
    // Kept: a writer still at work.
    const fs::path busy = temporary(work, running_stamp, "ghijkl");
    write_bytes(busy, "x");
    record(running_stamp, "ghijkl", names_file(busy));
    // Kept, whatever the records of ended writers say: the target itself,
    // another writer's temporary, a temporary of another folder, a link.
    const fs::path others = temporary(work, running_stamp, "mnopqr");
    write_bytes(others, "x");
    const fs::path away = temporary(elsewhere, ended_stamp, "stuvwx");
    write_bytes(away, "x");
    const fs::path link = temporary(work, ended_stamp, "yzABCD");
    fs::create_symlink(target, link);
    record(ended_stamp, "t00001", names_file(target));
    record(ended_stamp, "t00002", names_file(others));
    record(ended_stamp, "t00003", names_file(away));
    record(ended_stamp, "t00004", names_file(link));
    record(ended_stamp, "t00005",
           save_record_text(
               {"big2.quillet", "big2." + ended_stamp + "-t00005.quillet.tmp", ".quillet.tmp"}));
    // A record cut short, and one whose temporary went already.
    record(ended_stamp, "t00006", names_file(left).substr(0, 30));
    record(ended_stamp, "t00007", names_file(temporary(work, ended_stamp, "t00007")));

    const EndedSaves removed = remove_ended_saves_temporaries(records);
    EXPECT_EQ(removed.removed, 1u);
    EXPECT_EQ(removed.bytes, 5000u);
    EXPECT_FALSE(fs::exists(left));
    for (const fs::path& path : {target, busy, others, away})
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_bytes(target), "the project");
    EXPECT_EQ(names_in(records), std::vector<std::string>{running_stamp + "-ghijkl.save"});
    end(running);
}

// What a run killed in the middle of its work leaves, and what the next start
// makes of it: a child records from the sound server's microphone, or saves a
// big project, and is killed with SIGKILL; the start-up then saves the take as
// a WAV file, or removes the save's temporary file, and says so.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app_fixture.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/testing/counted_signal.hpp"
#include "quillet/testing/file_lock.hpp"
#include "quillet/testing/pulse_server.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"
#include "quillet/ui/app/ended_runs.hpp"

using namespace std::chrono_literals;
using namespace quillet;
using namespace quillet::ui;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
using quillet::ui::testing::AppFixture;
namespace fs = std::filesystem;

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A child process, killed with SIGKILL and reaped when the object goes.
class Child {
  public:
    explicit Child(std::vector<std::string> argv) {
        argv.insert(argv.begin(), QUILLET_KILLED_CHILD);
        pid_ = quillet::testing::spawn_tool_quietly(argv);
    }
    ~Child() { kill_now(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }
    // Still running (not ended by itself).
    bool running() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    void kill_now() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// The preference folder, the folder of the user's files and the temporary
// folder of the test.
struct Folders {
    TempDir root;
    fs::path config = root / "config";
    fs::path data = root / "data";
    fs::path temp = root / "tmp";
    fs::path work = root / "work";
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.string()};
    ScopedEnv xdg_data{"XDG_DATA_HOME", data.string()};
    ScopedEnv tmpdir{"TMPDIR", temp.string()};
    Folders() {
        for (const fs::path& folder : {config, data, temp, work})
            fs::create_directories(folder);
    }
    std::vector<fs::path> files_in(const fs::path& folder) const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            files.push_back(entry.path());
        return files;
    }
};

}  // namespace

// A take recorded from the microphone when its program is killed and the
// machine then starts again (a power cut: the boot empties the temporary
// folder): the take lived in the folder of the user's files, synced to the
// disk every few seconds while it was recorded, so the next start saves it in
// the "Recovered" folder there (not among the settings) as a WAV file at the
// take's rate and channel count, holding every frame that reached the disk, in
// order, at least all the last sync put there; it removes the take only then,
// and the status line says how many and where.
TEST(EndedRuns, AKilledRecordingIsSavedAsAWavFileAtTheNextStart) {
    if (std::getenv("PULSE_SERVER") == nullptr)
        GTEST_SKIP() << "PULSE_SERVER is not set (scripts/test sets it)";
    quillet::testing::PrivatePulseServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    ScopedEnv pulse("PULSE_SERVER", server.address());
    Folders folders;

    // Ten seconds of the counted signal into the sink that feeds the microphone.
    std::vector<float> signal(2 * 10 * 48000);
    for (std::size_t n = 0; n < signal.size() / 2; ++n)
        quillet::testing::counted_frame(n, signal[2 * n], signal[2 * n + 1]);
    const fs::path raw = folders.work / "signal.raw";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(signal.data()),
               static_cast<std::streamsize>(signal.size() * sizeof(float)));
    const fs::path progress = folders.work / "progress";
    Child child({"record", progress.string()});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(eventually([&] { return fs::exists(progress) || !child.running(); }));
    ASSERT_TRUE(child.running()) << "the child could not record";
    const int feed = quillet::testing::spawn_tool_quietly(
        {"pacat", "-s", server.address(), "--raw", "-d", "q_mic_feed", "--format=float32le",
         "--rate=48000", "--channels=2", raw.string()});
    ASSERT_GT(feed, 0);

    // The frames written and those on the disk, as the child last told them.
    struct Progress {
        std::uint64_t written = 0;
        std::uint64_t on_disk = 0;
    };
    const auto read_progress = [&] {
        Progress p;
        std::istringstream(read_text(progress)) >> p.written >> p.on_disk;
        return p;
    };
    // Recorded until the second sync at least: the count on the disk went up
    // while the take went on.
    std::set<std::uint64_t> counts_on_disk;
    Progress last;
    ASSERT_TRUE(eventually([&] {
        last = read_progress();
        if (last.on_disk > 0)
            counts_on_disk.insert(last.on_disk);
        return counts_on_disk.size() >= 2 && last.on_disk > 2 * 48000;
    })) << last.written
        << " frames written, " << last.on_disk << " on the disk";
    child.kill_now();
    kill(feed, SIGKILL);
    waitpid(feed, nullptr, 0);
    // Behind what was written by no more than the syncs' interval and the
    // time a sync may take on a busy machine.
    const auto lag_allowed =
        std::chrono::duration_cast<std::chrono::seconds>(engine::kTakeSyncInterval + 2s);
    EXPECT_LE(last.written - last.on_disk, static_cast<std::uint64_t>(lag_allowed.count()) * 48000)
        << last.written << " frames written, " << last.on_disk << " on the disk";

    // The boot.
    fs::remove_all(folders.temp);
    fs::create_directories(folders.temp);

    const auto left = folders.files_in(folders.data / "quillet" / "takes");
    const auto take = std::find_if(left.begin(), left.end(), [](const fs::path& p) {
        return p.filename().string().ends_with(".take-48000-2.sf32");
    });
    ASSERT_NE(take, left.end()) << "no take outlived the boot";
    ASSERT_TRUE(eventually([&] { return !quillet::testing::locked_by_another(*take); }));
    const std::string take_bytes = read_text(*take);

    const EndedRunsCleanup cleanup = clean_up_after_ended_runs();
    EXPECT_EQ(cleanup.takes.recovered, 1u);
    EXPECT_EQ(cleanup.takes.failed, 0u);
    const fs::path recovered = folders.data / "quillet" / "Recovered";
    EXPECT_EQ(cleanup.takes.folder, recovered);
    EXPECT_FALSE(fs::exists(folders.config / "quillet" / "Recovered"));
    EXPECT_FALSE(fs::exists(*take));
    const auto wavs = folders.files_in(recovered);
    ASSERT_EQ(wavs.size(), 1u);
    EXPECT_EQ(wavs[0].extension(), ".wav");

    // A float WAV at the take's rate and channels, its data the take's whole frames.
    const std::string wav = read_text(wavs[0]);
    ASSERT_GE(wav.size(), 58u);
    std::uint16_t format = 0, channels = 0;
    std::uint32_t rate = 0, data_bytes = 0;
    std::memcpy(&format, wav.data() + 20, 2);
    std::memcpy(&channels, wav.data() + 22, 2);
    std::memcpy(&rate, wav.data() + 24, 4);
    std::memcpy(&data_bytes, wav.data() + 54, 4);
    EXPECT_EQ(format, 3);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000u);
    const std::size_t whole = take_bytes.size() / 8 * 8;
    ASSERT_EQ(data_bytes, whole);
    ASSERT_EQ(wav.size(), 58 + whole);
    EXPECT_EQ(wav.compare(58, whole, take_bytes, 0, whole), 0);
    // Every frame the last sync put on the disk, and every frame the recorder
    // had written but its 64 KiB write buffer.
    EXPECT_GE(whole / 8, last.on_disk);
    EXPECT_GE(whole / 8 + 8192, last.written);

    // The signal in it, in order: nothing recorded was lost on the way.
    std::vector<float> samples(whole / 4);
    std::memcpy(samples.data(), wav.data() + 58, whole);
    const auto check = quillet::testing::check_counted_take(samples);
    ASSERT_TRUE(check.found);
    EXPECT_EQ(check.lost(), 0u);
    EXPECT_GT(check.frames_expected, 48000u);

    AppFixture f("en");
    report_ended_runs(*f.app, cleanup);
    EXPECT_EQ(f.app->status.text, "Takes recovered from an earlier run: 1, saved as WAV files in " +
                                      recovered.string());
    EXPECT_FALSE(f.app->status.is_error);
}

// A save of a big project killed while it writes its temporary file: the save's
// record in the data folder names that file, and the next start removes it,
// though no later save of that name comes. The project it was to replace, had
// there been one, is untouched.
TEST(EndedRuns, AKilledSaveLeavesNoTemporaryAfterTheNextStart) {
    Folders folders;
    const fs::path target = folders.work / "big2.quillet";
    const fs::path progress = folders.work / "progress";

    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folders.work.c_str(), IN_CREATE | IN_MODIFY), 0);
    Child child({"save", target.string(), "256", progress.string()});
    ASSERT_TRUE(child.started());

    // Killed once the temporary file has had its first write.
    std::optional<std::string> temporary;
    bool written = false;
    alignas(inotify_event) char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!written) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 100) == 0) {
            ASSERT_TRUE(child.running()) << "the child ended before it saved";
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the save never started";
            continue;
        }
        const ssize_t n = read(watch, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.starts_with("big2.") && name.ends_with(".quillet.tmp")) {
                temporary = name;
                written = written || (event->mask & IN_MODIFY) != 0;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    child.kill_now();
    close(watch);
    ASSERT_TRUE(temporary);
    EXPECT_NE(read_text(progress), "saved\n") << "the save finished before the kill";
    const fs::path left = folders.work / *temporary;
    ASSERT_TRUE(fs::exists(left));
    EXPECT_LT(fs::file_size(left), 256u * 1024 * 1024);
    EXPECT_FALSE(fs::exists(target));
    const fs::path records = folders.config / "quillet" / "saves in progress";
    ASSERT_EQ(folders.files_in(records).size(), 1u);
    for (const fs::path& sample_file : folders.files_in(folders.temp)) {
        ASSERT_TRUE(eventually([&] { return !quillet::testing::locked_by_another(sample_file); }));
    }

    const EndedRunsCleanup cleanup = clean_up_after_ended_runs();
    EXPECT_EQ(cleanup.saves.removed, 1u);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(folders.files_in(records).empty());
    EXPECT_FALSE(fs::exists(target));
    // The project's sample file, which the killed run left too, is gone.
    EXPECT_TRUE(folders.files_in(folders.temp).empty());
    EXPECT_EQ(cleanup.sample_files_removed, 1u);
    EXPECT_EQ(cleanup.takes.recovered, 0u);
}

// The status line after a start that saved takes, or failed to, in the
// interface's language; nothing when there were no takes.
TEST(EndedRuns, TheStatusLineTellsWhatBecameOfTheTakes) {
    AppFixture f("ja");
    const std::string before = f.app->status.text;
    EndedRunsCleanup cleanup;
    report_ended_runs(*f.app, cleanup);
    EXPECT_EQ(f.app->status.text, before);

    cleanup.takes.recovered = 2;
    cleanup.takes.folder = "/home/u/.config/quillet/Recovered";
    report_ended_runs(*f.app, cleanup);
    EXPECT_EQ(f.app->status.text,
              "前回の実行の録音 2 件を WAV ファイルとして /home/u/.config/quillet/Recovered "
              "に復元しました");
    EXPECT_FALSE(f.app->status.is_error);

    cleanup.takes.failed = 1;
    cleanup.takes.error = core::CoreError::io_errno(ENOSPC);
    cleanup.takes.failed_folder = "/home/u/.local/share/quillet/takes";
    f.app->language = Language::English;
    report_ended_runs(*f.app, cleanup);
    EXPECT_EQ(f.app->status.text,
              "Takes of an earlier run not recovered: 1 (the disk is full); they stay in "
              "/home/u/.local/share/quillet/takes");
    EXPECT_TRUE(f.app->status.is_error);
}

// A run that saved a project holding its take and was then killed: the take is
// saved work, held by the project file on the disk, so the next start does not
// copy it to "Recovered" again nor tell of it; its sample file goes with the
// other sample files of ended runs, and the project holds the take.
TEST(EndedRuns, ATakeASavedProjectHoldsIsNotRecoveredAgain) {
    Folders folders;
    const fs::path target = folders.work / "song.quillet";
    const fs::path progress = folders.work / "progress";
    Child child({"save-take", target.string(), progress.string()});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(eventually([&] { return fs::exists(progress) || !child.running(); }));
    ASSERT_EQ(read_text(progress), "saved\n");
    const fs::path takes = folders.data / "quillet" / "takes";
    ASSERT_EQ(folders.files_in(takes).size(), 1u);
    child.kill_now();
    const fs::path left = folders.files_in(takes)[0];
    ASSERT_TRUE(eventually([&] { return !quillet::testing::locked_by_another(left); }));

    const EndedRunsCleanup cleanup = clean_up_after_ended_runs();
    EXPECT_EQ(cleanup.takes.recovered, 0u);
    EXPECT_EQ(cleanup.takes.failed, 0u);
    EXPECT_TRUE(folders.files_in(folders.data / "quillet" / "Recovered").empty());
    EXPECT_TRUE(folders.files_in(takes).empty());
    EXPECT_EQ(cleanup.sample_files_removed, 1u);

    AppFixture f("en");
    const std::string before = f.app->status.text;
    report_ended_runs(*f.app, cleanup);
    EXPECT_EQ(f.app->status.text, before);

    auto project = core::read_project_file(target);
    ASSERT_TRUE(project) << project.error().display();
    ASSERT_EQ(project->tracks.size(), 1u);
    ASSERT_EQ(project->tracks[0].clips.size(), 1u);
    const core::AssetRef& asset = project->tracks[0].clips[0].asset;
    EXPECT_EQ(asset->frames(), 48000u);
    EXPECT_EQ(asset->samples()[95999], 0.25f);
}

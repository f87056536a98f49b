// Import, save and open end to end, in temporary folders, through the real
// worker pool, decoder and project file: imports of every fixture format, save
// and open, failures, and results that arrive after the project changed. Every
// path ends with no job pending.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <new>

#include "app/job_start.hpp"
#include "job_fixtures.hpp"
#include "quillet/core/marker.hpp"
#include "quillet/core/track.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/testing/tools.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;
using quillet::testing::run_tool;
using quillet::testing::TempDir;
using testing::JobFixture;
using testing::rms;
using testing::sine_asset;
using testing::starts_with;

// ---- import, save, open ----

// Every container and codec the import takes, each made by sox or ffmpeg
// from one second of a two-tone source ("IN" and "OUT" stand for the paths).
const std::map<std::string, std::vector<std::string>>& fixture_commands() {
    static const std::map<std::string, std::vector<std::string>> commands = [] {
        auto sox = [](std::vector<std::string> format) {
            std::vector<std::string> a = {"sox", "IN"};
            a.insert(a.end(), format.begin(), format.end());
            a.push_back("OUT");
            return a;
        };
        auto ffmpeg = [](std::vector<std::string> codec) {
            std::vector<std::string> a = {"ffmpeg", "-nostdin", "-loglevel", "error",
                                          "-y",     "-i",       "IN"};
            a.insert(a.end(), codec.begin(), codec.end());
            a.push_back("OUT");
            return a;
        };
        return std::map<std::string, std::vector<std::string>>{
            {"s16.wav", sox({"-b", "16"})},
            {"f32.wav", sox({"-b", "32", "-e", "float"})},
            {"s24.aiff", sox({"-b", "24"})},
            {"caf16.caf", sox({"-b", "16"})},
            {"flac24.flac", sox({"-b", "24"})},
            {"lame.mp3", ffmpeg({"-c:a", "libmp3lame", "-b:a", "192k"})},
            {"vorbis.ogg", ffmpeg({"-c:a", "libvorbis", "-q:a", "4"})},
            {"aac.m4a", ffmpeg({"-c:a", "aac", "-b:a", "192k"})},
            {"alac.m4a", ffmpeg({"-c:a", "alac"})},
            {"flac.mkv", ffmpeg({"-c:a", "flac"})},
            {"ima.wav", ffmpeg({"-c:a", "adpcm_ima_wav"})},
            {"ms.wav", ffmpeg({"-c:a", "adpcm_ms"})},
        };
    }();
    return commands;
}

// Makes every fixture in `dir` (in parallel); returns their paths.
std::vector<fs::path> make_fixtures(const fs::path& dir) {
    const fs::path source = dir / "source.wav";
    EXPECT_EQ(run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "float",
                        source.string(), "synth", "1", "sine", "440", "sine", "660", "gain", "-6"}),
              0);
    std::vector<fs::path> paths;
    std::vector<std::future<int>> made;
    for (const auto& [name, command] : fixture_commands()) {
        std::vector<std::string> argv = command;
        for (std::string& a : argv) {
            if (a == "IN")
                a = source.string();
            if (a == "OUT")
                a = (dir / name).string();
        }
        paths.push_back(dir / name);
        made.push_back(std::async(std::launch::async, [argv] { return run_tool(argv); }));
    }
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i].get(), 0) << paths[i];
    return paths;
}

TEST(FileOperations, ImportEveryFormatSaveAndOpen) {
    TempDir dir;
    const std::vector<fs::path> files = make_fixtures(dir.path());
    JobFixture f;
    App& app = *f.app;
    ASSERT_EQ(app.project.sample_rate, 48000u);

    import_audio_files(app, files);
    EXPECT_EQ(app.pending_jobs, files.size());
    EXPECT_TRUE(starts_with(app.status.text, "Decoding '"));
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(app.status.is_error) << app.status.text;
    ASSERT_EQ(app.project.tracks.size(), files.size());
    // Results come in any order; every file arrived once, converted to the
    // project's rate: one second at 44.1 kHz is 48000 frames (codecs may add
    // their padding).
    std::map<std::string, core::AssetRef> imported;
    for (const core::Track& t : app.project.tracks) {
        ASSERT_EQ(t.clips.size(), 1u);
        const core::AssetRef& asset = t.clips[0].asset;
        EXPECT_EQ(asset->sample_rate(), 48000u);
        EXPECT_GE(asset->frames(), 47990u) << t.name;
        EXPECT_LE(asset->frames(), 48000u + 4096u) << t.name;
        EXPECT_GT(rms(std::vector<float>(asset->samples().begin(), asset->samples().end()), 0,
                      asset->samples().size()),
                  0.1)
            << t.name;
        imported[t.name] = asset;
    }
    EXPECT_EQ(imported.size(), files.size());

    const fs::path saved = dir / "All Formats.quillet";
    save_project_to(app, saved);
    EXPECT_EQ(app.status.text, "Saving 'All Formats.quillet'...");
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(starts_with(app.status.text, "Saved project 'All Formats.quillet' in "))
        << app.status.text;
    EXPECT_EQ(app.project.path, saved);
    EXPECT_EQ(app.project.name, "All Formats");
    EXPECT_FALSE(app.project.dirty);

    new_project(app);
    open_project_file(app, saved);
    EXPECT_EQ(app.status.text, "Opening project 'All Formats.quillet'...");
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(starts_with(
        app.status.text,
        "Opened 'All Formats' (" + std::to_string(files.size()) + " tracks, 0 markers) in "))
        << app.status.text;
    EXPECT_EQ(app.project.path, saved);
    EXPECT_FALSE(app.project.dirty);
    ASSERT_EQ(app.project.tracks.size(), files.size());
    for (const core::Track& t : app.project.tracks) {
        ASSERT_TRUE(imported.count(t.name)) << t.name;
        const core::AssetRef& before = imported[t.name];
        const core::AssetRef& after = t.clips.at(0).asset;
        EXPECT_NE(before, after);
        ASSERT_EQ(after->frames(), before->frames()) << t.name;
        ASSERT_EQ(after->channels(), before->channels()) << t.name;
        EXPECT_EQ(std::memcmp(after->samples().data(), before->samples().data(),
                              before->samples().size_bytes()),
                  0)
            << t.name;
    }
    EXPECT_EQ(app.timeline_view.selected_track, app.project.tracks[0].id);
}

// An import decoded for a rate the project no longer has is decoded again at
// the current rate instead of being added at the wrong speed.
TEST(FileOperations, ImportFollowsARateChange) {
    TempDir dir;
    const fs::path file = dir / "tone.wav";
    ASSERT_EQ(run_tool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", file.string(), "synth",
                        "1", "sine", "440"}),
              0);
    JobFixture f;
    App& app = *f.app;
    start_import_job(app, file);
    // Another project, at 44.1 kHz, takes the place of the one the file was
    // decoded for before the result is applied.
    app.project = core::Project(44100);
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(app.project.tracks.size(), 1u);
    const core::AssetRef& asset = app.project.tracks[0].clips.at(0).asset;
    EXPECT_EQ(asset->sample_rate(), 44100u);
    EXPECT_NEAR(static_cast<double>(asset->frames()), 44100.0, 64.0);
    EXPECT_TRUE(starts_with(app.status.text, "Imported 'tone' (1.00s) in ")) << app.status.text;
}

// Dropped files: a project file (its extension in capitals) is opened, the
// others decoded; a name that is only a dot and "quillet" is audio.
// Files named on the command line (the desktop entry's %F) open at start as
// dropped files do: audio is imported, a project is opened.
TEST(FileOperations, FilesNamedOnTheCommandLine) {
    TempDir dir;
    const fs::path tone = dir / "Tone.wav";
    ASSERT_EQ(run_tool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone.string(), "synth",
                        "0.5", "sine", "440"}),
              0);
    {
        JobFixture f("en", {"quillet", tone.string()});
        ASSERT_TRUE(f.settle());
        ASSERT_EQ(f.app->project.tracks.size(), 1u) << f.app->status.text;
        EXPECT_EQ(f.app->project.tracks[0].name, "Tone");
        save_project_to(*f.app, dir / "Kept.quillet");
        ASSERT_TRUE(f.settle());
    }
    JobFixture f("en", {"quillet", (dir / "Kept.quillet").string()});
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.app->project.name, "Kept");
    EXPECT_EQ(f.app->project.tracks.size(), 1u);
}

TEST(FileOperations, DroppedFilesAndFailures) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    const fs::path project = dir / "Song.QUILLET";
    app.project.add_track_with_asset(sine_asset("a", 0.2, 48000), 0);
    save_project_to(app, project);
    ASSERT_TRUE(f.settle());

    const fs::path not_audio = dir / "notes.wav";
    std::ofstream(not_audio) << "these are not samples";
    const fs::path dot_name = dir / ".quillet";
    std::ofstream(dot_name) << "neither";
    import_audio_files(app, *f.gui, {project.string(), not_audio.string(), dot_name.string()});
    EXPECT_EQ(app.pending_jobs, 3u);
    ASSERT_TRUE(f.settle());
    // The open replaced the project whatever the order of the results.
    EXPECT_EQ(app.project.path, project);

    // Each failure names its file and says what went wrong in the interface's
    // words; a project file is never said to be audio that failed to decode.
    struct Failure {
        std::function<void()> start;
        std::string status_prefix;
    };
    const fs::path five_bytes = dir / "short.quillet";
    std::ofstream(five_bytes) << "QUILL";
    const fs::path text_project = dir / "Bad.quillet";
    std::ofstream(text_project) << "a text file, not a project";
    const std::uint64_t identity = app.project.identity();
    const Failure failures[] = {
        {[&] { import_audio_files(app, std::vector<fs::path>{not_audio}); },
         "Import error: 'notes.wav': not an audio file"},
        {[&] { import_audio_files(app, std::vector<fs::path>{dot_name}); },
         "Import error: '.quillet': not an audio file"},
        {[&] { import_audio_files(app, std::vector<fs::path>{dir / "missing.flac"}); },
         "Import error: 'missing.flac': the file cannot be read"},
        {[&] { open_project_file(app, five_bytes); },
         "Open project error: 'short.quillet': not a Quillet project file"},
        {[&] { open_project_file(app, text_project); },
         "Open project error: 'Bad.quillet': not a Quillet project file"},
        {[&] { open_project_file(app, dir / "missing.quillet"); },
         "Open project error: 'missing.quillet': the file cannot be read"},
        {[&] { save_project_to(app, not_audio / "folder.quillet"); },
         "Save error: 'folder.quillet': the file cannot be written"},
        // A name no project file can hold (not UTF-8).
        {[&] {
             app.project.tracks.edit(0).name = "bad \xC3\x28";
             save_project_to(app, dir / "Unsavable.quillet");
         },
         "Save error: 'Unsavable.quillet': the project holds data a project file cannot store"},
    };
    for (const Failure& failure : failures) {
        failure.start();
        EXPECT_EQ(app.pending_jobs, 1u);
        ASSERT_TRUE(f.settle());
        EXPECT_TRUE(starts_with(app.status.text, failure.status_prefix)) << app.status.text;
        EXPECT_TRUE(app.status.is_error);
        EXPECT_EQ(app.pending_jobs, 0u);
    }
    // None of them touched the open project.
    EXPECT_EQ(app.project.identity(), identity);
    EXPECT_EQ(app.project.path, project);
}

// The files of one import that fail read as one line naming each, in the
// interface's language; the next import starts a line of its own.
TEST(FileOperations, FailuresOfOneImportShareALine) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    app.language = Language::Japanese;
    const fs::path text = dir / "notes.txt";
    std::ofstream(text) << "these are not samples";
    const fs::path project = dir / "Bad.quillet";
    std::ofstream(project) << "QUILLET1 but not a project";
    import_audio_files(app, std::vector<fs::path>{text, dir / "gone.wav"});
    ASSERT_TRUE(f.settle());
    // The two results may arrive in either order.
    const std::string a = "「notes.txt」: 音声ファイルではありません";
    const std::string b = "「gone.wav」: ファイルを読み込めません";
    EXPECT_TRUE(app.status.text == "読み込みエラー: " + a + "・" + b ||
                app.status.text == "読み込みエラー: " + b + "・" + a)
        << app.status.text;
    EXPECT_TRUE(app.status.is_error);

    import_audio_files(app, std::vector<fs::path>{text});
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(app.status.text, "読み込みエラー: " + a);

    // A header with the magic but a manifest length that reads as garbage.
    open_project_file(app, project);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(app.status.text,
              "プロジェクトを開くエラー: 「Bad.quillet」: ファイルが破損しています");
}

// A stored rate below 8000 Hz opens at 8000 Hz; a rate no device has is
// refused with the reader's error.
TEST(FileOperations, OpenedRatesAreKeptInBounds) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    app.project = core::Project(8000);
    app.project.add_track_with_asset(sine_asset("low", 0.5, 8000), 0);
    const fs::path file = dir / "Low.quillet";
    save_project_to(app, file);
    ASSERT_TRUE(f.settle());

    // The saved file with every "sample_rate":8000 of its manifest rewritten;
    // the manifest length in the header follows.
    auto with_rate = [&](const std::string& rate) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::uint64_t length = 0;
        std::memcpy(&length, bytes.data() + 8, 8);
        std::string manifest = bytes.substr(16, length);
        const std::string payloads = bytes.substr(16 + length);
        const std::string from = "\"sample_rate\":8000";
        const std::string to = "\"sample_rate\":" + rate;
        for (std::size_t at = manifest.find(from); at != std::string::npos;
             at = manifest.find(from, at + to.size())) {
            manifest.replace(at, from.size(), to);
        }
        std::string header = bytes.substr(0, 16);
        const std::uint64_t new_length = manifest.size();
        std::memcpy(header.data() + 8, &new_length, 8);
        const fs::path out = dir / ("rate_" + rate + ".quillet");
        std::ofstream(out, std::ios::binary) << header << manifest << payloads;
        return out;
    };

    open_project_file(app, with_rate("4000"));
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(app.status.is_error) << app.status.text;
    EXPECT_EQ(app.project.sample_rate, 8000u);
    ASSERT_EQ(app.project.tracks.size(), 1u);
    EXPECT_EQ(app.project.tracks[0].clips.at(0).asset->sample_rate(), 8000u);

    const std::uint64_t identity = app.project.identity();
    open_project_file(app, with_rate("4000000000"));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(app.status.text,
              "Open project error: 'rate_4000000000.quillet': the file is damaged");
    EXPECT_EQ(app.project.identity(), identity);
}

// A save that finishes after the project was replaced or edited.
TEST(FileOperations, SavesRacingWithChanges) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    app.project.add_track_with_asset(sine_asset("a", 0.2, 48000), 0);

    // Replaced by a new project before the result is applied.
    save_project_to(app, dir / "First.quillet");
    new_project(app);
    app.project.add_track_with_asset(sine_asset("b", 0.2, 48000), 0);
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(fs::exists(dir / "First.quillet"));
    EXPECT_EQ(app.project.path, std::nullopt);
    EXPECT_EQ(app.project.name, "Untitled Project");
    EXPECT_TRUE(app.project.dirty);

    // Edited after the copy was taken: the file lacks the edit.
    save_project_to(app, dir / "Second.quillet");
    app.project.add_track_with_asset(sine_asset("c", 0.2, 48000), 0);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(app.project.path, dir / "Second.quillet");
    EXPECT_EQ(app.project.name, "Second");
    EXPECT_TRUE(app.project.dirty);

    // Nothing in between: saved.
    save_project(app, false);
    EXPECT_EQ(app.status.text, "Saving 'Second.quillet'...");
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(app.project.dirty);
    EXPECT_FALSE(file_dialog_open(app));
}

// A job that ends by an exception (here: out of memory) still answers: its
// kind's error on the status line, no job left pending, the program going on.
TEST(FileOperations, AJobThatThrowsShowsItsFailure) {
    JobFixture f;
    App& app = *f.app;
    using Message = BackgroundMessage;
    const auto out_of_memory = [](const JobReply&) { throw std::bad_alloc(); };
    const struct {
        std::function<void()> spawn;
        const char* status;
    } cases[] = {
        {[&] { job_start::spawn_file_job<Message::ImportDone>(app, out_of_memory); },
         "Import error: not enough memory"},
        {[&] { job_start::spawn_file_job<Message::SaveDone>(app, out_of_memory); },
         "Save error: not enough memory"},
        {[&] { job_start::spawn_file_job<Message::OpenDone>(app, out_of_memory); },
         "Open project error: not enough memory"},
        {[&] { job_start::spawn_file_job<Message::ExportDone>(app, out_of_memory); },
         "Export error: not enough memory"},
    };
    for (const auto& c : cases) {
        job_start::begin_job(app, "working");
        c.spawn();
        ASSERT_TRUE(f.settle()) << c.status;
        EXPECT_EQ(app.status.text, c.status);
        EXPECT_TRUE(app.status.is_error);
    }
    // The pool goes on: a real save after the failures.
    save_project_to(app, f.tmp / "After.quillet");
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(starts_with(app.status.text, "Saved")) << app.status.text;
}

}  // namespace
}  // namespace quillet::ui

// File dialogs through the real paths: a stand-in for the desktop's dialog tool
// first on PATH (answers, cancels, one dialog at a time), and the in-app dialog
// drawn in the frame when the tool is missing. Both end in the same
// continuation: here, saving the project.
#include <gtest/gtest.h>

#include <fstream>

#include "job_fixtures.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/app/file_operations.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
using testing::JobFixture;
using testing::sine_asset;

// A stand-in dialog tool in `bin` that records its arguments in `log` and then
// prints `answer` and exits with `code`.
void write_stand_in(const fs::path& bin, const fs::path& log, const std::string& answer, int code) {
    fs::create_directories(bin);
    const fs::path answer_file = bin / "answer";
    std::ofstream(answer_file) << answer;
    const fs::path tool = bin / "zenity";
    std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >>'" << log.string()
                        << "'\ncat '" << answer_file.string() << "'\nexit " << code << "\n";
    fs::permissions(tool, fs::perms::owner_all);
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FileDialogs, DesktopToolAnswersCancelsAndOpensOneAtATime) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    const fs::path log = dir / "calls.log";
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    JobFixture f;
    App& app = *f.app;
    app.project.add_track_with_asset(sine_asset("a", 0.2, app.project.sample_rate), 0);

    // Cancelled: nothing changes, not even the status line.
    write_stand_in(bin, log, "", 1);
    set_status_message(app, "before", false);
    save_project(app, false);
    EXPECT_TRUE(file_dialog_open(app));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(app.status.text, "before");
    EXPECT_EQ(app.project.path, std::nullopt);
    EXPECT_NE(read_text(log).find("--confirm-overwrite\n"), std::string::npos);

    // Answered with a name without extension: ".quillet" is added. A second
    // dialog asked for while the first is open is not shown.
    write_stand_in(bin, log, (dir / "Take").string() + "\n", 0);
    fs::remove(log);
    save_project(app, true);
    bool second_ran = false;
    show_file_dialog(app, FileDialogRequest{},
                     [&](App&, std::vector<fs::path>) { second_ran = true; });
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(second_ran);
    EXPECT_EQ(app.project.path, dir / "Take.quillet");
    EXPECT_TRUE(fs::exists(dir / "Take.quillet"));
    EXPECT_FALSE(app.project.dirty);
    // One call only: the second request never started the tool.
    const std::string calls = read_text(log);
    EXPECT_EQ(calls.find("--file-selection"), calls.rfind("--file-selection"));

    // Several files at once reach one continuation, in order.
    write_stand_in(bin, log, "/x/a b.wav\x1f/x/c.flac\n", 0);
    std::vector<fs::path> chosen;
    show_file_dialog(app, FileDialogRequest{FileDialogKind::OpenFiles, "Import", {}, {}},
                     [&](App&, std::vector<fs::path> paths) { chosen = std::move(paths); });
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(chosen, (std::vector<fs::path>{"/x/a b.wav", "/x/c.flac"}));
}

TEST(FileDialogs, InAppDialogWhenTheToolIsMissing) {
    TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home);
    ScopedEnv path("PATH", (dir / "empty").string());
    ScopedEnv home_env("HOME", home.string());
    JobFixture f;
    App& app = *f.app;
    app.project.add_track_with_asset(sine_asset("a", 0.2, app.project.sample_rate), 0);

    gui::FrameInput enter;
    enter.key_events.push_back(gui::KeyEvent{});
    enter.key_events.back().key = gui::Key::Enter;
    gui::FrameInput escape;
    escape.key_events.push_back(gui::KeyEvent{});
    escape.key_events.back().key = gui::Key::Escape;

    // Escape cancels.
    save_project(app, false);
    ASSERT_TRUE(file_dialog_open(app));
    f.frame();
    f.frame(escape);
    EXPECT_FALSE(file_dialog_open(app));
    EXPECT_EQ(app.pending_jobs, 0u);

    // Enter saves under the proposed name in the home folder.
    save_project(app, false);
    f.frame();
    f.frame(enter);
    EXPECT_FALSE(file_dialog_open(app));
    ASSERT_TRUE(f.settle());
    const fs::path saved = home / "Untitled Project.quillet";
    EXPECT_EQ(app.project.path, saved);
    const auto size = fs::file_size(saved);

    // Save As onto the existing file asks once more before replacing it.
    app.project.add_track_with_asset(sine_asset("b", 0.2, app.project.sample_rate), 0);
    save_project(app, true);
    f.frame();
    f.frame(enter);
    EXPECT_TRUE(file_dialog_open(app));
    EXPECT_EQ(fs::file_size(saved), size);
    f.frame(enter);
    EXPECT_FALSE(file_dialog_open(app));
    ASSERT_TRUE(f.settle());
    EXPECT_GT(fs::file_size(saved), size);
    EXPECT_FALSE(app.project.dirty);
}

}  // namespace
}  // namespace quillet::ui

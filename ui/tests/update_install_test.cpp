// The install from the application record and the restart after it: the
// request's rules, what an installed update does with unsaved work and running
// jobs, "Save & Restart", and the close 350 ms after the relaunch.
#include <gtest/gtest.h>

#include <fstream>

#include "job_fixtures.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/dialogs/update_dialog.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;
using Message = BackgroundMessage;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
using ui::testing::JobFixture;
using ui::testing::sine_asset;

update::UpdateCheckResult offer(bool required) {
    update::UpdateCheckResult r;
    r.current_version = "0.1.0";
    r.latest_version = "0.2.0";
    r.download_url = "https://quillet.invalid/quillet/Quillet-0.2.0.tar.xz";
    r.sha256 = std::string(64, 'b');
    r.signature = "c2lnbmF0dXJl";
    r.size_bytes = 1234;
    r.platform = "linux_x86_64";
    r.update_available = true;
    r.required = required;
    return r;
}

// Installs started by the application are recorded, not run.
struct RecordedInstalls {
    std::vector<update::InstallRequest> requests;
    std::vector<std::function<void(update::InstallOutcome)>> reports;
    std::optional<std::string> refuse;

    void install(App& app) {
        app.update_hooks.start_install = [this](update::InstallRequest r,
                                                std::function<void(update::InstallOutcome)> report)
            -> tl::expected<void, std::string> {
            if (refuse)
                return tl::unexpected(*refuse);
            requests.push_back(std::move(r));
            reports.push_back(std::move(report));
            return {};
        };
    }
};

bool close_requested(gui::Gui& gui) {
    for (gui::WindowRequest r : gui.take_window_requests()) {
        if (r == gui::WindowRequest::Close)
            return true;
    }
    return false;
}

TEST(UpdateInstallRequest, StartsOnlyWhatCanBeInstalled) {
    JobFixture f;
    App& app = *f.app;
    RecordedInstalls installs;
    installs.install(app);
    app.program_path = "/opt/quillet/bin/quillet";

    // Nothing to install yet, or no address.
    request_update_install(app);
    app.update_result = offer(false);
    app.update_result->download_url.clear();
    request_update_install(app);
    EXPECT_TRUE(installs.requests.empty());
    EXPECT_FALSE(app.update_install_running);

    app.update_result = offer(false);
    app.update_error = "old error";
    app.update_install_message = "old message";
    carry_out_update_requests(app, requests_of(UpdateButton::UpdateAndRestart));
    ASSERT_EQ(installs.requests.size(), 1u);
    EXPECT_TRUE(app.update_install_running);
    EXPECT_EQ(app.update_error, std::nullopt);
    EXPECT_EQ(app.update_install_message, std::nullopt);
    const update::InstallRequest& r = installs.requests[0];
    EXPECT_EQ(r.download_url, app.update_result->download_url);
    EXPECT_EQ(r.sha256, app.update_result->sha256);
    EXPECT_EQ(r.signature, "c2lnbmF0dXJl");
    EXPECT_EQ(r.version, "0.2.0");
    EXPECT_EQ(r.size_bytes, 1234u);
    EXPECT_EQ(r.executable, "/opt/quillet/bin/quillet");
    EXPECT_EQ(r.public_key_file, f.tmp / "quillet" / "update_public_key.pem");

    // One at a time; the dialog shows the install and cannot be closed.
    request_update_install(app);
    EXPECT_EQ(installs.requests.size(), 1u);
    EXPECT_EQ(update_dialog_model(app).view, UpdateView::Installing);

    // A failed install: the error, and the install can be asked for again.
    installs.reports[0](tl::unexpected(std::string("Download failed with HTTP 500")));
    f.frame();
    EXPECT_FALSE(app.update_install_running);
    EXPECT_EQ(app.update_error, "Download failed with HTTP 500");
    EXPECT_EQ(app.status.text, "Download failed with HTTP 500");
    EXPECT_TRUE(app.status.is_error);

    // A thread that cannot start is a failed install.
    installs.refuse = "Could not start the update install: Resource temporarily unavailable";
    request_update_install(app);
    EXPECT_FALSE(app.update_install_running);
    EXPECT_EQ(app.update_error, installs.refuse);
    EXPECT_TRUE(app.status.is_error);
}

// What an installed update does, by the state of the work: restart now, or
// wait for "Save & Restart" (forced or not, Save and Quit stay usable).
TEST(UpdateRestart, NowOrAfterTheWorkIsSaved) {
    struct Case {
        const char* name;
        bool unsaved;
        std::uint64_t jobs;
        bool forced;
        bool restart_now;
    };
    const Case cases[] = {
        {"nothing to lose", false, 0, false, true},
        {"nothing to lose, forced", false, 0, true, true},
        {"unsaved changes", true, 0, false, false},
        {"unsaved changes, forced", true, 0, true, false},
        {"a job running", false, 1, false, false},
        {"a job running, forced", false, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobFixture f;
        App& app = *f.app;
        app.update_result = offer(c.forced);
        app.project.dirty = c.unsaved;
        app.pending_jobs = c.jobs;
        app.update_install_running = true;
        app.result_sender.send(Message{Message::UpdateInstallDone{
            update::UpdateInstalled{"0.2.0", "/opt/quillet/bin/quillet"}}});
        f.frame();
        EXPECT_FALSE(app.update_install_running);
        EXPECT_EQ(app.pending_jobs, c.jobs);
        EXPECT_FALSE(close_requested(*f.gui));
        if (c.restart_now) {
            EXPECT_EQ(f.relaunched, std::vector<fs::path>{"/opt/quillet/bin/quillet"});
            EXPECT_EQ(app.status.text, "Updated to Quillet v0.2.0. Restarting…");
            // The window closes 350 ms after the relaunch, through the normal shutdown.
            ASSERT_TRUE(app.update_restart && app.update_restart->close_at);
            const auto close_at = *app.update_restart->close_at;
            follow_update_restart(app, *f.gui, close_at - std::chrono::milliseconds(10));
            EXPECT_FALSE(close_requested(*f.gui));
            EXPECT_EQ(f.exit_watchdogs, 0);
            follow_update_restart(app, *f.gui, close_at);
            EXPECT_TRUE(close_requested(*f.gui));
            EXPECT_EQ(f.exit_watchdogs, 1);
            follow_update_restart(app, *f.gui, close_at + std::chrono::seconds(1));
            EXPECT_FALSE(close_requested(*f.gui));
        } else {
            EXPECT_TRUE(f.relaunched.empty());
            EXPECT_EQ(app.status.text, "Updated to Quillet v0.2.0. Save your work to restart.");
            EXPECT_FALSE(app.status.is_error);
            EXPECT_EQ(app.update_install_message, app.status.text);
            const UpdateDialogModel m = update_dialog_model(app);
            EXPECT_EQ(m.view, UpdateView::Available);
            EXPECT_EQ(m.buttons.front(), UpdateButton::SaveAndRestart);
            EXPECT_EQ(m.buttons.size(), c.forced ? 1u : 2u);
            // Another install is not offered while this one waits.
            request_update_install(app);
            EXPECT_FALSE(app.update_install_running);
            // Nothing quits by itself, however long it waits.
            for (int i = 0; i < 3; ++i)
                f.frame();
            EXPECT_FALSE(close_requested(*f.gui));
            EXPECT_TRUE(f.relaunched.empty());
        }
        app.update_restart.reset();
    }
}

TEST(UpdateRestart, SaveAndRestartSavesFirst) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    app.update_result = offer(true);
    app.project.add_track_with_asset(sine_asset("take", 0.2, app.project.sample_rate), 0);
    app.project.path = dir / "Song.quillet";
    app.project.dirty = true;
    update_installed(app, {"0.2.0", "/opt/quillet/bin/quillet"});
    ASSERT_TRUE(app.update_restart);
    EXPECT_TRUE(f.relaunched.empty());

    carry_out_update_requests(app, requests_of(UpdateButton::SaveAndRestart));
    EXPECT_EQ(app.pending_jobs, 1u);
    // While the save runs, nothing restarts. (The save may finish before the
    // next frame; then that frame applies it and may restart at once.)
    EXPECT_TRUE(f.relaunched.empty());
    f.frame();
    if (app.pending_jobs > 0) {
        EXPECT_TRUE(f.relaunched.empty());
    }
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(app.project.dirty);
    EXPECT_TRUE(fs::exists(dir / "Song.quillet"));
    f.frame();
    EXPECT_EQ(f.relaunched, std::vector<fs::path>{"/opt/quillet/bin/quillet"});
    EXPECT_EQ(app.status.text, "Updated to Quillet v0.2.0. Restarting…");
}

TEST(UpdateRestart, AFailedOrCancelledSaveKeepsTheProgramRunning) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    // The file dialog stand-in cancels.
    std::ofstream(bin / "zenity") << "#!/bin/sh\nexit 1\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);

    JobFixture f;
    App& app = *f.app;
    app.update_result = offer(false);
    app.project.add_track_with_asset(sine_asset("take", 0.2, app.project.sample_rate), 0);
    update_installed(app, {"0.2.0", "/opt/quillet/bin/quillet"});

    // No file yet: the dialog asks, and is cancelled.
    save_and_restart(app);
    EXPECT_TRUE(file_dialog_open(app));
    ASSERT_TRUE(f.settle());
    f.frame();
    EXPECT_TRUE(f.relaunched.empty());
    ASSERT_TRUE(app.update_restart);
    EXPECT_FALSE(app.update_restart->save_requested);

    // A file that cannot be written: the save fails, nothing restarts.
    std::ofstream(dir / "a-file") << "not a folder";
    app.project.path = dir / "a-file" / "Song.quillet";
    save_and_restart(app);
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(app.status.is_error) << app.status.text;
    f.frame();
    f.frame();
    EXPECT_TRUE(f.relaunched.empty());
    EXPECT_FALSE(close_requested(*f.gui));

    // A relaunch that cannot start is reported; the program does not quit.
    app.project.path = dir / "Song.quillet";
    f.relaunch_fails = true;
    save_and_restart(app);
    ASSERT_TRUE(f.settle());
    f.frame();
    EXPECT_TRUE(app.status.is_error);
    EXPECT_EQ(app.status.text.rfind("Could not start the new Quillet", 0), 0u) << app.status.text;
    EXPECT_EQ(app.update_error, app.status.text);
    EXPECT_EQ(app.update_restart, std::nullopt);
    for (int i = 0; i < 3; ++i)
        f.frame();
    EXPECT_FALSE(close_requested(*f.gui));
    EXPECT_EQ(f.exit_watchdogs, 0);
}

TEST(UpdateRestart, ThePackageInDownloadsIsShownUnderTheCard) {
    JobFixture f;
    App& app = *f.app;
    app.update_result = offer(true);
    app.update_install_running = true;
    app.pending_modal = SoftwareUpdateModal{};
    const std::string command =
        "mkdir -p '/home/u/.local/opt/quillet' && tar -xf "
        "'/home/u/Downloads/Quillet-0.2.0-linux_x86_64.tar.xz' -C '/home/u/.local/opt/quillet'";
    app.result_sender.send(Message{Message::UpdateInstallDone{update::UpdatePackageOpened{
        "0.2.0", "/home/u/Downloads/Quillet-0.2.0-linux_x86_64.tar.xz", command}}});
    f.frame();
    EXPECT_EQ(app.update_install_message,
              "Downloaded & verified Quillet v0.2.0 "
              "(/home/u/Downloads/Quillet-0.2.0-linux_x86_64.tar.xz).");
    // What the file is and how to install it, in one line under the card.
    EXPECT_EQ(app.update_install_hint,
              "Quillet-0.2.0-linux_x86_64.tar.xz is the Quillet v0.2.0 program package. "
              "Install it with: " +
                  command);
    // Still forced, still usable: the install can be asked for again, which
    // clears both lines.
    const UpdateDialogModel m = update_dialog_model(app);
    EXPECT_EQ(m.view, UpdateView::Available);
    EXPECT_EQ(m.buttons, std::vector<UpdateButton>{UpdateButton::UpdateAndRestart});
    EXPECT_TRUE(f.relaunched.empty());
    RecordedInstalls installs;
    installs.install(app);
    request_update_install(app);
    EXPECT_EQ(app.update_install_message, std::nullopt);
    EXPECT_EQ(app.update_install_hint, std::nullopt);

    // Without a command to name, the notice stands alone.
    installs.reports[0](update::UpdatePackageOpened{"0.2.0", "/tmp/Quillet.tar", ""});
    f.frame();
    EXPECT_TRUE(app.update_install_message);
    EXPECT_EQ(app.update_install_hint, std::nullopt);
}

}  // namespace
}  // namespace quillet::ui

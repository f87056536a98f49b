// The update check from the application record and the update dialog: views
// and buttons from the updater state, the requests, the forcing rule, and the
// check through the real thread against the loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app_fixture.hpp"
#include "quillet/testing/http_server.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/dialogs/modal_layer.hpp"
#include "quillet/ui/dialogs/update_dialog.hpp"

namespace quillet::ui {
namespace {

using Message = BackgroundMessage;
using quillet::testing::ScopedEnv;
using ui::testing::AppFixture;

// Builds the check result the cases use. When `available` is false the latest version equals the
// current one, and `required` marks the update as forced. Tests compare the app's result against a
// fresh call with the same arguments, so every field must come out the same on each call.
update::UpdateCheckResult offer(bool available, bool required) {
    update::UpdateCheckResult r;
    r.current_version = "0.1.0";
    r.latest_version = available ? "0.2.0" : "0.1.0";
    r.download_url = "https://quillet.invalid/q.tar.xz";
    r.sha256 = std::string(64, 'a');
    r.platform = "linux_x86_64";
    r.update_available = available;
    r.required = required;
    return r;
}

// Sends the message through the app's result channel and drains it at once with
// poll_background_messages, so its effect is visible on return without drawing a frame.
void deliver(App& app, Message::Kind kind) {
    app.result_sender.send(Message{std::move(kind)});
    poll_background_messages(app);
}

// Checks started by the application are recorded, not run: the test answers.
struct RecordedChecks {
    // One callback per start_check call, in call order. Calling reports[i] with an outcome plays
    // the part of that check's thread finishing.
    std::vector<std::function<void(update::UpdateCheckOutcome)>> reports;
    // When set, start_check returns this text as its error and records nothing, as when no check
    // thread could be started.
    std::optional<std::string> refuse;

    // Replaces the app's start_check hook. The lambda captures `this`, so this object must outlive
    // every check the app starts during the test.
    void install(App& app) {
        app.update_hooks.start_check = [this](std::function<void(update::UpdateCheckOutcome)> r)
            -> tl::expected<void, std::string> {
            // A refused start leaves `reports` unchanged, which later tests read as "no check
            // ran".
            if (refuse)
                return tl::unexpected(*refuse);
            reports.push_back(std::move(r));
            return {};
        };
    }
};

// Table test of update_dialog_model. Each case sets the five inputs the model reads, then checks
// the view, the buttons and the forced flag, and draws one frame with the dialog open.
TEST(UpdateDialog, ViewAndButtonsFollowTheState) {
    using B = UpdateButton;
    using V = UpdateView;
    struct Case {
        const char* name;
        bool installing;
        bool checking;
        bool error;
        std::optional<update::UpdateCheckResult> result;
        // Stands for a PendingRestart being present. The cases that set it show SaveAndRestart
        // where the others show UpdateAndRestart.
        bool restart_waits;
        V view;
        std::vector<B> buttons;
    };
    // The cases show the precedence: an install in progress beats a running check, which beats an
    // error, which beats any result. A required result drops Close or Later from whichever view it
    // is in, leaving, for example, only TryAgain after an error.
    const Case cases[] = {
        {"installing", true, true, true, offer(true, true), false, V::Installing, {}},
        {"checking", false, true, true, offer(true, false), false, V::Checking, {}},
        {"error", false, false, true, std::nullopt, false, V::Error, {B::TryAgain, B::Close}},
        // An error after an update was found shows the error, not the card.
        {"error over offer",
         false,
         false,
         true,
         offer(true, false),
         false,
         V::Error,
         {B::TryAgain, B::Close}},
        {"error forced", false, false, true, offer(true, true), false, V::Error, {B::TryAgain}},
        {"offer",
         false,
         false,
         false,
         offer(true, false),
         false,
         V::Available,
         {B::UpdateAndRestart, B::Later}},
        {"offer forced",
         false,
         false,
         false,
         offer(true, true),
         false,
         V::Available,
         {B::UpdateAndRestart}},
        {"installed, work unsaved",
         false,
         false,
         false,
         offer(true, false),
         true,
         V::Available,
         {B::SaveAndRestart, B::Later}},
        {"installed forced",
         false,
         false,
         false,
         offer(true, true),
         true,
         V::Available,
         {B::SaveAndRestart}},
        {"no result",
         false,
         false,
         false,
         std::nullopt,
         false,
         V::UpToDate,
         {B::CheckAgain, B::Close}},
        {"up to date",
         false,
         false,
         false,
         offer(false, false),
         false,
         V::UpToDate,
         {B::CheckAgain, B::Close}},
    };
    // One fixture serves all cases, so every field the model reads is assigned again on each pass
    // and nothing leaks from the previous case.
    AppFixture f;
    App& app = *f.app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.update_install_running = c.installing;
        app.update_check_running = c.checking;
        // Only the presence of an error matters to the model; the text is arbitrary.
        app.update_error = c.error ? std::optional<std::string>("boom") : std::nullopt;
        app.update_result = c.result;
        app.update_restart =
            c.restart_waits ? std::optional<PendingRestart>(PendingRestart{}) : std::nullopt;
        const UpdateDialogModel m = update_dialog_model(app);
        EXPECT_EQ(m.view, c.view);
        EXPECT_EQ(m.buttons, c.buttons);
        // `forced` follows the result's `required` flag alone. The "installing" case, with a
        // required offer, therefore expects true even though it shows no buttons.
        EXPECT_EQ(m.forced, c.result && c.result->required);
        // Every view draws.
        app.pending_modal = SoftwareUpdateModal{};
        // Reopening the modal before the frame makes every view in the table go through a real
        // draw, not only through the model.
        f.frame();
    }
    // Leaves no pending restart behind from the last case.
    app.update_restart.reset();
}

TEST(UpdateDialog, Texts) {
    // A size of zero gives no text at all. 15728640 bytes is 15 × 1048576, which gives "15.0 MB",
    // so megabytes here are counted in units of 1048576 bytes.
    EXPECT_EQ(update_size_text(0, Language::English), "");
    EXPECT_EQ(update_size_text(15728640, Language::English), " · 15.0 MB");
    // The checksum is cut to its first 12 characters and followed by an ellipsis.
    EXPECT_EQ(update_checksum_text("0123456789abcdef", Language::English),
              "SHA-256: 0123456789ab…");
    // A checksum shorter than 12 characters is shown whole and still gets the ellipsis.
    EXPECT_EQ(update_checksum_text("abc", Language::English), "SHA-256: abc…");
    // Characters, not bytes.
    EXPECT_EQ(update_checksum_text("ééééééééééééé", Language::English), "SHA-256: éééééééééééé…");
}

// requests_of turns a button into its requests and carry_out_update_requests applies them. This is
// the same path a click takes, here without drawing.
TEST(UpdateDialog, Requests) {
    AppFixture f;
    App& app = *f.app;
    RecordedChecks checks;
    checks.install(app);
    auto ask = [&](UpdateButton b) { carry_out_update_requests(app, requests_of(b)); };

    // Close and Later close the dialog, except while forced or installing.
    for (UpdateButton b : {UpdateButton::Close, UpdateButton::Later}) {
        // Each pass closes an optional offer first, then tries again with an install running, then
        // with a required offer. Both later attempts must leave the dialog open.
        app.pending_modal = SoftwareUpdateModal{};
        app.update_result = offer(true, false);
        ask(b);
        EXPECT_EQ(app.pending_modal, std::nullopt);
        app.pending_modal = SoftwareUpdateModal{};
        app.update_install_running = true;
        ask(b);
        EXPECT_TRUE(app.pending_modal);
        app.update_install_running = false;
        // The install flag is cleared first, so this attempt is held back by the forcing rule
        // alone.
        app.update_result = offer(true, true);
        ask(b);
        EXPECT_TRUE(app.pending_modal);
    }

    // Check Again and Try Again start a manual check, clearing the error.
    app.update_result = offer(true, false);
    app.update_error = "old";
    // CheckAgain starts a manual check through the recorded hook. The hook records one callback
    // and runs no thread, so the check stays running until the test answers it.
    ask(UpdateButton::CheckAgain);
    EXPECT_TRUE(app.update_check_running);
    EXPECT_EQ(app.update_error, std::nullopt);
    ASSERT_EQ(checks.reports.size(), 1u);
    // One check at a time.
    ask(UpdateButton::TryAgain);
    EXPECT_EQ(checks.reports.size(), 1u);
    // A manual check's failure reaches the status line; the earlier result stays.
    checks.reports[0](tl::unexpected(std::string("Update server returned HTTP 503")));
    poll_background_messages(app);
    EXPECT_FALSE(app.update_check_running);
    EXPECT_EQ(app.update_error, "Update server returned HTTP 503");
    EXPECT_EQ(app.status.text, "Update server returned HTTP 503");
    EXPECT_TRUE(app.status.is_error);
    // The failure sets update_error but leaves update_result as it was.
    EXPECT_EQ(app.update_result, offer(true, false));
}

// A refusal from the hook counts as a failed check. The running flag stays false and the error is
// kept, but the status line changes only when the check was started manually.
TEST(UpdateDialog, ACheckThreadThatCannotStartIsAFailedCheck) {
    AppFixture f;
    App& app = *f.app;
    RecordedChecks checks;
    checks.refuse = "Could not start the update check: Resource temporarily unavailable";
    checks.install(app);
    // "before" marks the status line, so the test can tell whether the automatic start touched it.
    set_status_message(app, "before", false);
    start_update_check(app, false);
    EXPECT_FALSE(app.update_check_running);
    EXPECT_EQ(app.update_error, checks.refuse);
    EXPECT_EQ(app.status.text, "before");
    start_update_check(app, true);
    EXPECT_EQ(app.status.text, checks.refuse);
    EXPECT_TRUE(app.status.is_error);
}

TEST(UpdateDialog, ARequiredUpdateTakesOverAndComesBack) {
    AppFixture f;
    App& app = *f.app;
    RecordedChecks checks;
    checks.install(app);

    // It replaces the open dialog in the frame its result is applied.
    app.pending_modal = AmplifyModal{};
    // This is an automatic check, started while another dialog is open.
    start_update_check(app, false);
    ASSERT_EQ(checks.reports.size(), 1u);
    // Answering with a required offer. The next frame applies the result and swaps the open dialog
    // for the update dialog.
    checks.reports[0](offer(true, true));
    f.frame();
    ASSERT_TRUE(app.pending_modal);
    EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal));

    // Escape closes it for one frame at most.
    gui::FrameInput escape;
    // A default key event with only its key set to Escape.
    escape.key_events.push_back(gui::KeyEvent{});
    escape.key_events.back().key = gui::Key::Escape;
    f.frame(escape);
    // The frame after the Escape frame must show the update dialog again, since the update is
    // still required.
    f.frame();
    ASSERT_TRUE(app.pending_modal);
    EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal));

    // Any other dialog is pushed aside.
    run_command(app, *f.gui, Command{CommandKind::OpenQuickSetup, 0});
    // The quick setup command has already run, yet after this frame the update dialog is still the
    // one shown.
    f.frame();
    EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal));
}

// The update window is never shown laid out for another view (its buttons
// below its edge): the frame that opens it and the frame in which a result
// replaces the spinner are held back, and the next ones are sized for what
// they show.
TEST(UpdateDialog, TheWindowIsLaidOutBeforeItIsShown) {
    AppFixture f;
    App& app = *f.app;
    RecordedChecks checks;
    checks.install(app);
    // Opened by the menu's "Check for Updates…": the checking view.
    run_command(app, *f.gui, Command{CommandKind::CheckForUpdates, 0});
    // The first frame with the dialog open is not settled; the second frame is.
    f.frame();
    EXPECT_FALSE(f.gui->layout_settled());
    f.frame();
    EXPECT_TRUE(f.gui->layout_settled());
    ASSERT_EQ(checks.reports.size(), 1u);
    // The error replaces the checking view. That frame is again unsettled and sets a repaint delay
    // of zero, so the settled frame follows without waiting.
    checks.reports[0](tl::unexpected(std::string("Could not resolve host: updates.example")));
    f.frame();
    EXPECT_EQ(update_dialog_model(app).view, UpdateView::Error);
    EXPECT_FALSE(f.gui->layout_settled());
    EXPECT_EQ(f.gui->repaint_delay(), 0.0);
    f.frame();
    EXPECT_TRUE(f.gui->layout_settled());
    // Closed, then opened again on another view.
    carry_out_update_requests(app, requests_of(UpdateButton::Close));
    f.frame();
    app.update_error.reset();
    app.update_result = offer(true, false);
    // Reopened straight into the Available view, which needs its own held-back frame.
    app.pending_modal = SoftwareUpdateModal{};
    f.frame();
    EXPECT_FALSE(f.gui->layout_settled());
    f.frame();
    EXPECT_TRUE(f.gui->layout_settled());
}

// Escape over the update window follows its Close: it closes the dialog, but
// not while an install runs (nor while an update is required, above).
TEST(UpdateDialog, EscapeFollowsTheWindowsCloseRule) {
    AppFixture f;
    App& app = *f.app;
    gui::FrameInput escape;
    escape.key_events.push_back(gui::KeyEvent{});
    escape.key_events.back().key = gui::Key::Escape;
    // A non-required offer, so only the install flag decides whether Escape closes the dialog.
    app.update_result = offer(true, false);
    for (const bool installing : {true, false}) {
        SCOPED_TRACE(installing ? "installing" : "idle");
        app.update_install_running = installing;
        app.pending_modal = SoftwareUpdateModal{};
        f.frame();
        // The Escape frame, then one more frame, after which the dialog is open exactly when an
        // install runs.
        f.frame(escape);
        f.frame();
        EXPECT_EQ(app.pending_modal.has_value(), installing);
    }
}

// A build without an update address asks no server: no automatic check starts,
// and a manual one says why in the interface's language.
TEST(UpdateDialog, WithoutAnAddressNothingIsChecked) {
    // Expected status texts by interface language. They are compared exactly as written.
    const std::pair<const char*, const char*> languages[] = {
        {"vi", "Bản Quillet này không có địa chỉ cập nhật nên không thể kiểm tra bản mới."},
        {"en", "This build of Quillet has no update address, so it cannot check for updates."},
        {"ja",
         "この Quillet のビルドには更新用のアドレスがないため、アップデートを確認できません。"},
        {"zh", "此版本的 Quillet 没有更新地址，无法检查更新。"},
        {"ko", "이 Quillet 빌드에는 업데이트 주소가 없어 업데이트를 확인할 수 없습니다."},
    };
    for (const auto& [language, text] : languages) {
        SCOPED_TRACE(language);
        AppFixture f(language);
        App& app = *f.app;
        // For this scope the update address variable is unset, so the program has no update
        // address.
        ScopedEnv no_address("QUILLET_UPDATE_URL", std::nullopt);
        RecordedChecks checks;
        checks.install(app);
        set_status_message(app, "before", false);
        // The frame that would start the automatic check.
        app.frame_timers.memory -= std::chrono::seconds(2);
        f.frame();
        // The started flag is set even though the hook was never called and nothing runs.
        EXPECT_TRUE(app.auto_update_check_started);
        EXPECT_TRUE(checks.reports.empty());
        EXPECT_FALSE(app.update_check_running);
        EXPECT_EQ(app.status.text, "before");

        // The manual check also calls no hook. It writes the reason in the fixture's language as a
        // plain, non-error status and opens the NoAddress view.
        run_command(app, *f.gui, Command{CommandKind::CheckForUpdates, 0});
        EXPECT_TRUE(checks.reports.empty());
        EXPECT_FALSE(app.update_check_running);
        EXPECT_EQ(app.status.text, text);
        EXPECT_FALSE(app.status.is_error);
        const UpdateDialogModel m = update_dialog_model(app);
        EXPECT_EQ(m.view, UpdateView::NoAddress);
        EXPECT_EQ(m.buttons, std::vector<UpdateButton>{UpdateButton::Close});
        f.frame();
        // In the NoAddress view, Close is the only button, and it closes the dialog.
        carry_out_update_requests(app, requests_of(UpdateButton::Close));
        EXPECT_EQ(app.pending_modal, std::nullopt);
    }
}

TEST(UpdateDialog, ARequiredUpdateReplacesTheQuickSetupOfAFirstRun) {
    AppFixture f;
    App& app = *f.app;
    RecordedChecks checks;
    checks.install(app);
    app.pending_modal = QuickSetupModal{};
    // The result is delivered straight as a background message, without going through the hook. It
    // still displaces the quick setup dialog in the next frame.
    deliver(app, Message::UpdateCheckDone{offer(true, true), false});
    f.frame();
    ASSERT_TRUE(app.pending_modal);
    EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal));
}

TEST(UpdateDialog, AManualRequestDuringACheckChangesNothing) {
    AppFixture f;
    App& app = *f.app;
    RecordedChecks checks;
    checks.install(app);
    // A counted job is running too.
    app.pending_jobs = 1;
    set_status_message(app, "before", false);
    start_update_check(app, false);
    // A manual request while a check is running records no new callback. The check that is running
    // keeps its automatic nature.
    start_update_check(app, true);
    ASSERT_EQ(checks.reports.size(), 1u);
    // The running check stays automatic: its failure stays off the status line.
    checks.reports[0](tl::unexpected(std::string("Request timed out")));
    // The frame polls the queued failure. The error is stored, but the status line keeps "before".
    f.frame();
    EXPECT_FALSE(app.update_check_running);
    EXPECT_EQ(app.update_error, "Request timed out");
    EXPECT_EQ(app.status.text, "before");
    EXPECT_EQ(app.pending_jobs, 1u);
}

TEST(UpdateDialog, UpdateResultsLeaveTheJobCountAlone) {
    AppFixture f;
    App& app = *f.app;
    // A save is running.
    app.pending_jobs = 1;
    // Two check results and an install result arrive, and none of them changes the count of one.
    deliver(app, Message::UpdateCheckDone{offer(true, false), true});
    deliver(app, Message::UpdateCheckDone{tl::unexpected(std::string("x")), false});
    deliver(app, Message::UpdateInstallDone{tl::unexpected(std::string("y"))});
    EXPECT_EQ(app.pending_jobs, 1u);
    // An export result does count: the job count drops from 1 to 0.
    deliver(app, Message::ExportDone{false, "Exported 'a.wav'", 1.0});
    EXPECT_EQ(app.pending_jobs, 0u);
}

// The real check thread against the loopback server, through QUILLET_UPDATE_URL.
class UpdateCheckThroughTheApp : public ::testing::Test {
  protected:
    // The directory served under /files/. serve_manifest writes latest.json into it.
    quillet::testing::TempDir files_;
    // Serves files_ with no handler passed. SetUp stops the test if the server failed to start.
    quillet::testing::LoopbackHttpServer server_{{files_.path(), nullptr}};
    std::optional<ScopedEnv> url_;

    void SetUp() override { ASSERT_TRUE(server_.ok()) << server_.error(); }
    void serve_manifest(const std::string& content) {
        std::ofstream(files_ / "latest.json", std::ios::binary) << content;
        point_at("/files/latest.json");
    }
    void point_at(const std::string& path) {
        // Clears the previous override before setting the variable to the server's URL for `path`.
        url_.reset();
        url_.emplace("QUILLET_UPDATE_URL", server_.url(path));
    }
    // Frames until the check's result was applied.
    static void finish_check(AppFixture& f) {
        // Polls background messages every 10 ms for up to 30 seconds, so a check that never
        // answers fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (f.app->update_check_running && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            poll_background_messages(*f.app);
        }
        ASSERT_FALSE(f.app->update_check_running) << "the check never answered";
    }
};

TEST_F(UpdateCheckThroughTheApp, ResultsAndTheirStatusTexts) {
    // A manifest newer than the fixture's version, with an entry for the platform the check asks
    // for. Its URL ends up in update_result.
    serve_manifest(R"({"version": "0.2.0", "notes_en": "Faster",
        "platforms": {"linux_x86_64": {"url": "https://quillet.invalid/q-0.2.0.tar.xz",
        "sha256": "ab", "size_bytes": 1000}}})");
    const std::pair<const char*, const char*> languages[] = {
        {"vi", "Đã có phiên bản Quillet v0.2.0 mới!"},
        {"en", "Quillet v0.2.0 update is available!"},
        {"ja", "Quillet v0.2.0 のアップデートが利用可能です。"},
        {"zh", "发现新版本 Quillet v0.2.0！"},
        {"ko", "Quillet v0.2.0 업데이트를 사용할 수 있습니다!"},
    };
    for (const auto& [language, text] : languages) {
        SCOPED_TRACE(language);
        AppFixture f(language);
        // After the fixture, which points the program at a closed port.
        point_at("/files/latest.json");
        // Even an automatic check tells about an update.
        start_update_check(*f.app, false);
        // Runs the real check thread and polls until the result has been applied.
        finish_check(f);
        ASSERT_TRUE(f.app->update_result);
        EXPECT_TRUE(f.app->update_result->update_available);
        EXPECT_EQ(f.app->update_result->download_url, "https://quillet.invalid/q-0.2.0.tar.xz");
        EXPECT_EQ(f.app->status.text, text);
        EXPECT_FALSE(f.app->status.is_error);
    }

    AppFixture f("ko");
    // A manifest with the current version. The automatic check leaves the status alone; the manual
    // one reports the current version in Korean.
    serve_manifest(R"({"version": "0.1.0"})");
    set_status_message(*f.app, "before", false);
    start_update_check(*f.app, false);
    finish_check(f);
    EXPECT_EQ(f.app->status.text, "before");
    start_update_check(*f.app, true);
    finish_check(f);
    EXPECT_EQ(f.app->status.text, "현재 최신 버전(v0.1.0)을 사용 중입니다.");
}

TEST_F(UpdateCheckThroughTheApp, FailuresReachTheDialogAndAManualCheckSaysSo) {
    AppFixture f;
    App& app = *f.app;
    app.update_result = offer(true, false);
    struct Case {
        std::string path;
        std::string error;
    };
    // Server paths that return a status code, a body that is not valid JSON, and a body of 2097152
    // bytes, which is over the 1048576-byte limit.
    const Case cases[] = {
        {"/status/404?body=gone", "Update server returned HTTP 404"},
        {"/status/200?body=garbage", "Invalid update manifest JSON: syntax error at line 1"},
        {"/big?bytes=2097152", "Response larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        point_at(c.path);
        set_status_message(app, "before", false);
        start_update_check(app, false);
        finish_check(f);
        ASSERT_TRUE(app.update_error);
        // rfind at position 0 checks that the error starts with the expected text. Details after
        // that prefix may differ.
        EXPECT_EQ(app.update_error->rfind(c.error, 0), 0u) << *app.update_error;
        EXPECT_EQ(app.status.text, "before");
        // The same failure from a manual check goes to the status line as an error.
        start_update_check(app, true);
        finish_check(f);
        EXPECT_EQ(app.status.text, *app.update_error);
        EXPECT_TRUE(app.status.is_error);
        // A failed check keeps the earlier result.
        EXPECT_EQ(app.update_result, offer(true, false));
    }
}

}  // namespace
}  // namespace quillet::ui

// New Project, Open, Quit and the window's close button ask before they
// replace or end a project with unsaved changes.
#include "quillet/ui/app/close_project.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "job_fixtures.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/app/modal_host.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
using testing::JobFixture;
using testing::sine_asset;

// Trigger lists the four ways a project can be replaced or ended. Answer lists the replies to the
// save prompt; SaveFails is a Save whose target path lies under a regular file, so the write
// cannot succeed.
enum class Trigger { NewProject, OpenProject, QuitItem, CloseButton };
enum class Answer { Save, DontSave, Cancel, SaveFails };

// Gives each trigger a readable name for the SCOPED_TRACE messages. The trailing return covers a
// value outside the enum, where the switch falls through.
const char* name_of(Trigger t) {
    switch (t) {
        case Trigger::NewProject:
            return "New";
        case Trigger::OpenProject:
            return "Open";
        case Trigger::QuitItem:
            return "Quit";
        case Trigger::CloseButton:
            return "close button";
    }
    return "";
}

// Builds one frame's input holding a single key event. The tests use it to send Enter or Escape to
// the save prompt.
gui::FrameInput key_input(gui::Key key) {
    gui::FrameInput input;
    input.key_events.push_back(gui::KeyEvent{key, {}, false});
    return input;
}

// Reports whether any request taken from the gui is a Close. Each test reads it right after the
// step whose effect it checks.
bool close_requested(gui::Gui& gui) {
    for (gui::WindowRequest r : gui.take_window_requests()) {
        if (r == gui::WindowRequest::Close)
            return true;
    }
    return false;
}

// The user's request, through the path it takes in the program: the command
// dispatcher, the menu's Quit (a close request of the window shell, as the
// menu and its key make it), or the desktop's close.
void ask(JobFixture& f, Trigger trigger) {
    // New and Open go straight through run_command. Quit only queues a Close on the gui, so a
    // frame must run for the app to see it. The close button arrives as a flag on a frame's input.
    switch (trigger) {
        case Trigger::NewProject:
            run_command(*f.app, *f.gui, Command{CommandKind::NewProject, 0});
            break;
        case Trigger::OpenProject:
            run_command(*f.app, *f.gui, Command{CommandKind::OpenProject, 0});
            break;
        case Trigger::QuitItem:
            f.gui->request(gui::WindowRequest::Close);
            f.frame();
            break;
        case Trigger::CloseButton: {
            gui::FrameInput input;
            input.close_requested = true;
            f.frame(input);
            break;
        }
    }
}

// Runs every trigger with and without unsaved changes, and every answer for a changed project. An
// unchanged project is run once, because no prompt appears.
TEST(CloseProject, AsksBeforeUnsavedWorkIsReplacedOrEnded) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    const fs::path dialog_log = dir / "dialogs.log";
    fs::create_directories(bin);
    // The desktop's file dialog: it records that it was asked, then cancels.
    std::ofstream(bin / "zenity") << "#!/bin/sh\necho asked >>'" << dialog_log.string()
                                  << "'\nexit 1\n";
    // Owner permissions make the script executable, so the PATH lookup finds a runnable zenity.
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    // A regular file that SaveFails uses as a parent folder, so creating song.quillet below it
    // fails.
    std::ofstream(dir / "not_a_folder") << "x";
    // PATH puts the fake dialog ahead of the system folders for the rest of the test.
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");

    for (Trigger trigger :
         {Trigger::NewProject, Trigger::OpenProject, Trigger::QuitItem, Trigger::CloseButton}) {
        for (bool changed : {false, true}) {
            for (Answer answer :
                 {Answer::Save, Answer::DontSave, Answer::Cancel, Answer::SaveFails}) {
                if (!changed && answer != Answer::Save)
                    continue;  // nothing is asked: one case is enough
                SCOPED_TRACE(::testing::Message()
                             << name_of(trigger) << (changed ? ", changed, answer " : ", unchanged")
                             << static_cast<int>(answer));
                // The log is removed before each case, so its presence afterwards shows that this
                // case reached the file dialog.
                fs::remove(dialog_log);
                JobFixture f;
                App& app = *f.app;
                // The track gives the project content. A project with no content ends without
                // asking, as the next test shows.
                app.project.add_track_with_asset(sine_asset("a", 0.1, app.project.sample_rate), 0);
                const fs::path file = answer == Answer::SaveFails
                                          ? dir / "not_a_folder" / "song.quillet"
                                          : dir / "song.quillet";
                std::error_code ignored;
                // Removes any file left by an earlier case, so the exists check below tells
                // whether this case saved. The error_code form does not throw when the file is
                // absent.
                fs::remove(file, ignored);
                app.project.path = file;
                app.project.name = "Song";
                app.project.dirty = changed;
                // The identity is kept to tell afterwards whether the project was swapped for a
                // new one.
                const std::uint64_t identity = app.project.identity();

                ask(f, trigger);
                // This is read straight after the trigger. With unsaved changes no close may be
                // queued yet, because closing waits for the user's answer.
                const bool window_closing = close_requested(*f.gui);
                // went_on records whether the requested action proceeded. An unchanged project
                // proceeds without being asked.
                bool went_on = !changed;
                if (changed) {
                    EXPECT_FALSE(window_closing);
                    ASSERT_TRUE(app.pending_modal.has_value());
                    const auto* prompt = std::get_if<SaveChangesModal>(&*app.pending_modal);
                    ASSERT_NE(prompt, nullptr);
                    EXPECT_EQ(prompt->project_name, "Song");
                    switch (answer) {
                        case Answer::Save:
                        case Answer::SaveFails:
                            // Enter chooses Save. SaveFails takes the same path and differs only
                            // in its unwritable target.
                            f.frame(key_input(gui::Key::Enter));
                            break;
                        case Answer::DontSave: {
                            // What a click on "Don't Save" reports.
                            SaveChangesModal working = *prompt;
                            // The prompt is finished directly with save cleared and apply set,
                            // without drawing a frame.
                            working.save = false;
                            ModalFlags flags;
                            flags.apply = true;
                            finish_modal_frame(app, working, flags);
                            break;
                        }
                        case Answer::Cancel:
                            // Escape cancels the prompt.
                            f.frame(key_input(gui::Key::Escape));
                            break;
                    }
                    EXPECT_FALSE(app.pending_modal.has_value());
                    // settle lets background jobs such as the save run to completion before the
                    // outcome is checked.
                    ASSERT_TRUE(f.settle());
                    // One more frame lets the action that waited on the answer or the save issue
                    // its window request.
                    f.frame();
                    // Cancel and SaveFails stop the action, so a failed save never discards the
                    // work it was meant to keep.
                    went_on = answer == Answer::Save || answer == Answer::DontSave;
                    // A close is requested only by Quit or the close button, and only when the
                    // user went on.
                    EXPECT_EQ(close_requested(*f.gui),
                              went_on && (trigger == Trigger::QuitItem ||
                                          trigger == Trigger::CloseButton));
                } else {
                    EXPECT_EQ(window_closing,
                              trigger == Trigger::QuitItem || trigger == Trigger::CloseButton);
                    ASSERT_TRUE(f.settle());
                }

                // What was saved.
                EXPECT_EQ(fs::exists(file, ignored), changed && answer == Answer::Save);
                // What remains.
                const bool replaced = went_on && trigger == Trigger::NewProject;
                // Only New, once it goes on, replaces the project. Open's dialog is cancelled by
                // the fake script, and quitting keeps the App's project in place.
                EXPECT_EQ(app.project.identity() != identity, replaced);
                // The replacement project is empty, while a kept project still has its one track.
                EXPECT_EQ(app.project.tracks.size(), replaced ? 0u : 1u);
                if (!replaced) {
                    // A kept project stays marked unsaved unless Save succeeded.
                    EXPECT_EQ(app.project.dirty, changed && answer != Answer::Save);
                }
                // The file dialog is reached only when Open went on.
                EXPECT_EQ(fs::exists(dialog_log), went_on && trigger == Trigger::OpenProject);
                // Once a case is done, no action is left waiting on a save, whether it succeeded,
                // failed or never ran.
                EXPECT_FALSE(app.close_after_save.has_value());
                if (answer == Answer::SaveFails) {
                    // The failed write is reported as an error status.
                    EXPECT_TRUE(app.status.is_error);
                }
            }
        }
    }
}

// Only a project that holds something asks: one with no track, no marker and
// no file (the start-up project, marked unsaved when its rate followed the
// device) ends at once and keeps its unsaved mark; a marker, a track or a
// file is something to lose.
TEST(CloseProject, AnUntouchedProjectEndsWithoutAsking) {
    // touch adds one kind of content to a fresh project, and asks says whether Quit should prompt
    // for it.
    struct Case {
        const char* name;
        std::function<void(App&)> touch;
        bool asks;
    };
    const Case cases[] = {
        {"untouched", [](App&) {}, false},
        {"a marker",
         [](App& app) {
             app.project.markers.push_back(core::Marker{1, 0, "m", 0});
         },
         true},
        {"a track",
         [](App& app) {
             app.project.add_track_with_asset(sine_asset("a", 0.1, app.project.sample_rate), 0);
         },
         true},
        {"a file", [](App& app) { app.project.path = "/nowhere/song.quillet"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobFixture f;
        App& app = *f.app;
        c.touch(app);
        // Every case is marked unsaved, so content alone decides whether Quit asks.
        app.project.dirty = true;
        ask(f, Trigger::QuitItem);
        // Without content the close is requested at once. With content it waits for the prompt.
        EXPECT_EQ(close_requested(*f.gui), !c.asks);
        EXPECT_EQ(app.pending_modal.has_value(), c.asks);
        // The unsaved mark stays in every case. Ending at once does not clear it, and the prompt
        // is still unanswered.
        EXPECT_TRUE(app.project.dirty);
    }
}

// A project file dropped on the window replaces the open project as Open does:
// with unsaved work, only after the prompt; Save saves the open project first,
// Cancel opens nothing. An audio file dropped beside it is imported.
TEST(CloseProject, ADroppedProjectAsksAsOpenDoes) {
    TempDir dir;
    // The stored project's extension is upper case, yet the drop below opens it as a project.
    core::Project stored(48000);
    stored.name = "Stored";
    const fs::path file = dir / "Stored.QUILLET";
    ASSERT_TRUE(core::write_project_file(stored, file));
    const fs::path wav = dir / "tone.wav";
    // sox writes a 0.25 s, 48 kHz, stereo, 16-bit 440 Hz tone. An exit code of 0 means the file
    // exists.
    ASSERT_EQ(quillet::testing::run_tool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16",
                                          wav.string(), "synth", "0.25", "sine", "440"}),
              0);
    // A drop is delivered as a frame whose input lists the dropped paths.
    auto drop = [](JobFixture& f, const fs::path& path) {
        gui::FrameInput input;
        input.dropped_files = {path.string()};
        f.frame(input);
    };

    for (Answer answer : {Answer::Save, Answer::DontSave, Answer::Cancel}) {
        SCOPED_TRACE(static_cast<int>(answer));
        JobFixture f;
        App& app = *f.app;
        const fs::path work =
            dir / ("work" + std::to_string(static_cast<int>(answer)) + ".quillet");
        app.project.path = work;
        app.project.name = "Work";
        // Importing the dropped tone adds a track and marks the project changed, so there is
        // unsaved work to ask about.
        drop(f, wav);
        ASSERT_TRUE(f.settle());
        ASSERT_EQ(app.project.tracks.size(), 1u) << app.status.text;
        ASSERT_TRUE(app.project.dirty);
        const std::uint64_t identity = app.project.identity();

        drop(f, file);
        ASSERT_TRUE(app.pending_modal.has_value());
        const auto* prompt = std::get_if<SaveChangesModal>(&*app.pending_modal);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->project_name, "Work");
        // No job starts while the prompt is open. The open waits for the answer.
        EXPECT_EQ(app.pending_jobs, 0u);
        switch (answer) {
            case Answer::Save:
                f.frame(key_input(gui::Key::Enter));
                break;
            case Answer::DontSave: {
                SaveChangesModal working = *prompt;
                working.save = false;
                ModalFlags flags;
                flags.apply = true;
                finish_modal_frame(app, working, flags);
                break;
            }
            // The default branch is reached only by Cancel.
            default:
                f.frame(key_input(gui::Key::Escape));
                break;
        }
        ASSERT_TRUE(f.settle());
        const bool opened = answer != Answer::Cancel;
        EXPECT_EQ(app.project.path == file, opened);
        EXPECT_EQ(app.project.identity() != identity, opened);
        EXPECT_EQ(fs::exists(work), answer == Answer::Save);
    }
}

// The fake dialog exits at once with status 1, so the Save As dialog for an untitled project is
// cancelled.
TEST(CloseProject, UntitledSaveAsThatIsCancelledGoesNowhere) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    // Cancel writes nothing and leaves the project as it was.
    fs::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\nexit 1\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    JobFixture f;
    App& app = *f.app;
    app.project.add_track_with_asset(sine_asset("a", 0.1, app.project.sample_rate), 0);
    // Adding a track marks the project unsaved. Since it has no path, saving it needs the Save As
    // dialog.
    ASSERT_TRUE(app.project.dirty);
    ASSERT_FALSE(app.project.path.has_value());

    run_command(app, *f.gui, Command{CommandKind::NewProject, 0});
    // Enter chooses Save. Because the project has no file, close_after_save holds the New until
    // the save ends.
    f.frame(key_input(gui::Key::Enter));
    EXPECT_TRUE(app.close_after_save.has_value());
    ASSERT_TRUE(f.settle());
    // After the dialog's cancel has settled, a frame lets the app drop the New that was waiting.
    f.frame();
    // The save never started: nothing waits for it, and a later save of the
    // same project does not replace it.
    EXPECT_FALSE(app.close_after_save.has_value());
    // The New never ran, so the track is still there.
    EXPECT_EQ(app.project.tracks.size(), 1u);
    app.project.path = dir / "later.quillet";
    save_project(app, false);
    ASSERT_TRUE(f.settle());
    // A later save writes its file and does not start the abandoned New. The project keeps its
    // track.
    EXPECT_TRUE(fs::exists(dir / "later.quillet"));
    EXPECT_EQ(app.project.tracks.size(), 1u);
}

}  // namespace
}  // namespace quillet::ui

// Applying background results to the application record: what each kind
// changes, the status texts, the pending count, and results that arrive for a
// project that changed or was replaced meanwhile.
#include <gtest/gtest.h>

#include "job_fixtures.hpp"
#include "quillet/core/marker.hpp"
#include "quillet/core/track.hpp"
#include "quillet/ui/app/frame.hpp"

using namespace quillet;
using namespace quillet::ui;
using ui::testing::JobFixture;
using ui::testing::sine_asset;
using Message = BackgroundMessage;

namespace {

// Sends the message through the app's own result channel and polls at once, so each test sees the
// message applied exactly as the frame loop would apply it, with no real job running.
void deliver(App& app, Message::Kind kind) {
    app.result_sender.send(Message{std::move(kind)});
    poll_background_messages(app);
}

// Builds a finished import; a null asset yields sample rate 0 rather than a dereference, and the
// path is fixed because no expectation here depends on it.
Message::ImportDone imported(core::AssetRef asset, double ms = 12.0) {
    Message::ImportDone m;
    m.sample_rate = asset ? asset->sample_rate() : 0;
    m.outcome = std::move(asset);
    m.elapsed_ms = ms;
    m.path = "/music/x.wav";
    return m;
}

}  // namespace

// A successful import adds a track, selects it, marks the project dirty and takes one job off the
// pending count; only the first track in a project changes the zoom.
TEST(BackgroundMessages, ImportsAddTracksAndFitTheFirst) {
    JobFixture f;
    App& app = *f.app;
    app.timeline_view.view_width = 1000.0f;
    app.pending_jobs = 2;

    deliver(app, imported(sine_asset("ten", 10.0, app.project.sample_rate)));
    ASSERT_EQ(app.project.tracks.size(), 1u);
    EXPECT_EQ(app.pending_jobs, 1u);
    EXPECT_EQ(app.timeline_view.selected_track, app.project.tracks[0].id);
    // The fit uses 85% of the 1000 px view: 850 px over 10 s gives 85 px per second.
    EXPECT_DOUBLE_EQ(app.timeline_view.pixels_per_second, 85.0);
    // The elapsed time is rounded to whole milliseconds: 12.0 gives "12ms", and 7.4 below gives
    // "7ms".
    EXPECT_EQ(app.status.text, "Imported 'ten' (10.00s) in 12ms");
    EXPECT_FALSE(app.status.is_error);
    EXPECT_TRUE(app.project.dirty);

    // The second import selects its track but leaves the zoom alone.
    app.timeline_view.scroll_seconds = 3.0;
    deliver(app, imported(sine_asset("half", 0.5, app.project.sample_rate), 7.4));
    ASSERT_EQ(app.project.tracks.size(), 2u);
    EXPECT_EQ(app.timeline_view.selected_track, app.project.tracks[1].id);
    EXPECT_DOUBLE_EQ(app.timeline_view.pixels_per_second, 85.0);
    EXPECT_DOUBLE_EQ(app.timeline_view.scroll_seconds, 3.0);
    EXPECT_EQ(app.status.text, "Imported 'half' (0.50s) in 7ms");
    // Two imports started from a count of 2 bring it to 0; the failure below must not take it
    // below that.
    EXPECT_EQ(app.pending_jobs, 0u);

    // A failure changes nothing but the status; the count stays at 0.
    Message::ImportDone failed;
    // The error text is carried into the status unchanged after the "Import error: " prefix,
    // non-ASCII characters included.
    failed.outcome = tl::unexpected(std::string("Audio decode error: hỏng"));
    deliver(app, std::move(failed));
    EXPECT_EQ(app.project.tracks.size(), 2u);
    EXPECT_EQ(app.status.text, "Import error: Audio decode error: hỏng");
    EXPECT_TRUE(app.status.is_error);
    EXPECT_EQ(app.pending_jobs, 0u);

    // A short first file is fitted as if it lasted two seconds.
    JobFixture g;
    g.app->timeline_view.view_width = 1000.0f;
    deliver(*g.app, imported(sine_asset("short", 0.5, g.app->project.sample_rate)));
    // 0.5 s is treated as 2 s: 850 px / 2 s = 425 px per second.
    EXPECT_DOUBLE_EQ(g.app->timeline_view.pixels_per_second, 425.0);
}

// A save writes a copy of the project. The tag records which project and which revision the copy
// came from, and the dirty flag is cleared only when nothing has changed since then.
TEST(BackgroundMessages, SavesUpdateOnlyTheProjectThatWasSaved) {
    JobFixture f;
    App& app = *f.app;
    app.project.mark_changed();
    // Taken after the first edit, so the edit on the next line makes the tag one revision behind
    // the live project.
    const ProjectTag tag = ProjectTag::of(app.project);
    auto saved = [&](ProjectTag t) {
        Message::SaveDone m;
        m.outcome = Message::SavedProject{"/songs/Song.quillet", "Song"};
        m.elapsed_ms = 31.6;
        m.saved = t;
        return m;
    };

    // An edit after the copy was taken: the file lacks it, the flag stays.
    app.project.mark_changed();
    // Path and name are still taken from the result even though the project stays dirty; 31.6 ms
    // rounds to "32ms".
    deliver(app, saved(tag));
    EXPECT_EQ(app.project.path, std::filesystem::path("/songs/Song.quillet"));
    EXPECT_EQ(app.project.name, "Song");
    EXPECT_TRUE(app.project.dirty);
    EXPECT_EQ(app.status.text, "Saved project 'Song.quillet' in 32ms");

    // A plug-in state captured after the copy: unsaved, although the revision
    // is the same.
    ProjectTag before_state = ProjectTag::of(app.project);
    // The tag counts plug-in state captures separately from the project revision, so a capture
    // alone is enough to keep the project unsaved.
    before_state.plugin_states = app.plugin_state_changes;
    ++app.plugin_state_changes;
    deliver(app, saved(before_state));
    EXPECT_TRUE(app.project.dirty);

    // Nothing changed since the copy: saved.
    ProjectTag current = ProjectTag::of(app.project);
    // Both the revision and the plug-in capture count match the live state, so this save clears
    // the dirty flag.
    current.plugin_states = app.plugin_state_changes;
    deliver(app, saved(current));
    EXPECT_FALSE(app.project.dirty);

    // The project was replaced while the save ran: the new one keeps its own
    // name, file and changes; the status still tells what was written.
    const ProjectTag old = ProjectTag::of(app.project);
    // Replacing the project gives it a new identity, so a tag from the old one must not touch the
    // new project's path, name or flag.
    new_project(app);
    app.project.mark_changed();
    deliver(app, saved(old));
    EXPECT_EQ(app.project.path, std::nullopt);
    EXPECT_EQ(app.project.name, "Untitled Project");
    EXPECT_TRUE(app.project.dirty);
    EXPECT_EQ(app.status.text, "Saved project 'Song.quillet' in 32ms");

    // A failed save changes neither the path nor the dirty flag; only the status shows the error.
    Message::SaveDone failed;
    failed.outcome = tl::unexpected(std::string("I/O error: Permission denied"));
    failed.saved = ProjectTag::of(app.project);
    deliver(app, std::move(failed));
    EXPECT_EQ(app.project.path, std::nullopt);
    EXPECT_TRUE(app.project.dirty);
    EXPECT_EQ(app.status.text, "Save error: I/O error: Permission denied");
    EXPECT_TRUE(app.status.is_error);
}

// Opening swaps in the loaded project and resets the view: the first track is selected, the clip
// selection and scroll are cleared, and the view is refitted.
TEST(BackgroundMessages, OpensReplaceTheProjectAndTheView) {
    JobFixture f;
    App& app = *f.app;
    app.timeline_view.view_width = 1200.0f;
    app.timeline_view.scroll_seconds = 9.0;
    app.timeline_view.selected_clip = ClipRef{1, 2};
    // A dialog is left open so the test can check that a successful open does not close it.
    app.pending_modal = ShortcutSheetModal{};
    // A failed plug-in of the old project is remembered by its slot id.
    settings::AuPluginSlot slot;
    slot.id = 4242;
    slot.component_type = 1;
    // Creating a plug-in for this slot records a failure text under slot id 4242; a successful
    // open must clear it.
    app.audio.au_registry->get_or_create(slot, 48000);
    ASSERT_TRUE(app.audio.au_registry->failure_text(4242));

    auto loaded = std::make_unique<core::Project>(44100);
    loaded->name = "Loaded";
    for (const char* name : {"A", "B"}) {
        const std::uint64_t id = loaded->add_track_with_asset(sine_asset(name, 20.0, 44100), 0);
        (void)id;
    }
    loaded->markers.push_back(core::Marker{7, 100, "Verse", 0});
    // Revision 1 and a clear dirty flag mimic a project freshly read from disk.
    loaded->revision = 1;
    loaded->dirty = false;
    const std::uint64_t first_track = loaded->tracks[0].id;
    const std::uint64_t identity = loaded->identity();
    Message::OpenDone done;
    done.outcome = std::move(loaded);
    done.elapsed_ms = 5.2;
    app.pending_jobs = 1;
    deliver(app, std::move(done));

    EXPECT_EQ(app.project.identity(), identity);
    EXPECT_EQ(app.project.sample_rate, 44100u);
    EXPECT_EQ(app.timeline_view.selected_track, first_track);
    EXPECT_EQ(app.timeline_view.selected_clip, std::nullopt);
    EXPECT_DOUBLE_EQ(app.timeline_view.scroll_seconds, 0.0);
    // The view width is expected to become 900 even though 1200 was set before the open.
    EXPECT_EQ(app.timeline_view.view_width, 900.0f);
    // 85% of 900 px is 765 px, spread over the loaded 20 s tracks.
    EXPECT_DOUBLE_EQ(app.timeline_view.pixels_per_second, 765.0 / 20.0);
    EXPECT_EQ(app.status.text, "Opened 'Loaded' (2 tracks, 1 markers) in 5ms");
    EXPECT_EQ(app.pending_jobs, 0u);
    EXPECT_FALSE(app.audio.au_registry->failure_text(4242));
    // The open dialog stays.
    EXPECT_TRUE(app.pending_modal);

    // An empty project: no track to select, fitted as two seconds.
    Message::OpenDone empty;
    empty.outcome = std::make_unique<core::Project>(48000);
    deliver(app, std::move(empty));
    EXPECT_EQ(app.timeline_view.selected_track, std::nullopt);
    // An empty project is fitted as 2 s: 765 px / 2 s = 382.5 px per second.
    EXPECT_DOUBLE_EQ(app.timeline_view.pixels_per_second, 382.5);

    // A failure leaves the project alone.
    const std::uint64_t before = app.project.identity();
    Message::OpenDone failed;
    failed.outcome = tl::unexpected(
        std::string("Audio decode error: File không đúng định dạng Quillet (.quillet)"));
    deliver(app, std::move(failed));
    // The identity is unchanged, so the failed open did not replace the project.
    EXPECT_EQ(app.project.identity(), before);
    EXPECT_EQ(app.status.text,
              "Open project error: Audio decode error: File không đúng định dạng Quillet "
              "(.quillet)");
    EXPECT_TRUE(app.status.is_error);

    // A new project forgets the live plug-ins the same way.
    app.audio.au_registry->get_or_create(slot, 48000);
    ASSERT_TRUE(app.audio.au_registry->failure_text(4242));
    new_project(app);
    EXPECT_FALSE(app.audio.au_registry->failure_text(4242));
}

// A scan result clears the running flag and stores the list even when it is empty. Effects
// carrying the platform manufacturer code are counted as built-in, and the rest as third-party.
TEST(BackgroundMessages, PluginScans) {
    JobFixture f;
    App& app = *f.app;
    app.au_scan_running = true;
    app.pending_jobs = 1;
    std::vector<au::AuEffectInfo> effects(3);
    // Only the middle of the three default effects is built-in, which gives "2 3rd-party + 1
    // Built-in".
    effects[1].component_manufacturer = au::kPlatformManufacturerCode;
    deliver(app, Message::AudioUnitsScanned{effects, 40.4});
    EXPECT_FALSE(app.au_scan_running);
    ASSERT_TRUE(app.au_effects);
    EXPECT_EQ(*app.au_effects, effects);
    // 40.4 ms rounds to "40ms".
    EXPECT_EQ(app.status.text, "Found 3 LV2 plug-ins (2 3rd-party + 1 Built-in) in 40ms");

    // The status still reports an empty scan, with zeros in every count.
    deliver(app, Message::AudioUnitsScanned{{}, 1.0});
    ASSERT_TRUE(app.au_effects);
    EXPECT_TRUE(app.au_effects->empty());
    EXPECT_EQ(app.status.text, "Found 0 LV2 plug-ins (0 3rd-party + 0 Built-in) in 1ms");
    // Update and scan results that no counted job sent never wrap the count.
    EXPECT_EQ(app.pending_jobs, 0u);
}

// A check or install result clears its running flag and stores its error or result. A check writes
// to the status only when it was started by hand or when an update is available.
TEST(BackgroundMessages, UpdateChecksAndInstalls) {
    JobFixture f;
    App& app = *f.app;
    set_status_message(app, "before", false);
    auto check_failed = [](bool manual) {
        return Message::UpdateCheckDone{tl::unexpected(std::string("HTTP 500")), manual};
    };
    auto checked = [](bool available, bool required, bool manual) {
        update::UpdateCheckResult r;
        r.current_version = "0.1.0";
        r.latest_version = available ? "0.2.0" : "0.1.0";
        r.update_available = available;
        r.required = required;
        return Message::UpdateCheckDone{r, manual};
    };

    // An automatic check that fails keeps quiet.
    app.update_check_running = true;
    // The error is stored in update_error even though the status is left as it was.
    deliver(app, check_failed(false));
    EXPECT_FALSE(app.update_check_running);
    EXPECT_EQ(app.update_error, "HTTP 500");
    EXPECT_EQ(app.status.text, "before");
    deliver(app, check_failed(true));
    EXPECT_EQ(app.status.text, "HTTP 500");
    EXPECT_TRUE(app.status.is_error);

    set_status_message(app, "before", false);
    // A successful check clears any earlier error.
    deliver(app, checked(false, false, false));
    EXPECT_EQ(app.update_error, std::nullopt);
    ASSERT_TRUE(app.update_result);
    EXPECT_EQ(app.status.text, "before");
    deliver(app, checked(false, false, true));
    EXPECT_EQ(app.status.text, "Quillet v0.1.0 is up to date.");

    // A required update ends the tour and replaces the open dialog.
    app.tour = TourState{};
    app.pending_modal = ShortcutSheetModal{};
    // A required update takes over: the tour is ended and the dialog is replaced by the update
    // dialog.
    deliver(app, checked(true, true, false));
    EXPECT_EQ(app.tour, std::nullopt);
    ASSERT_TRUE(app.pending_modal);
    EXPECT_TRUE(std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal));
    EXPECT_EQ(app.status.text, "Quillet v0.2.0 update is available!");

    app.update_install_running = true;
    deliver(app, Message::UpdateInstallDone{tl::unexpected(std::string("checksum mismatch"))});
    EXPECT_FALSE(app.update_install_running);
    EXPECT_EQ(app.update_error, "checksum mismatch");
    EXPECT_TRUE(app.status.is_error);
    // A finished install sets the status and asks the fixture to relaunch the installed binary;
    // the fixture records the path instead of restarting.
    deliver(app,
            Message::UpdateInstallDone{update::UpdateInstalled{"0.2.0", "/opt/q/bin/quillet"}});
    EXPECT_EQ(app.status.text, "Updated to Quillet v0.2.0. Restarting…");
    EXPECT_EQ(f.relaunched, std::vector<std::filesystem::path>{"/opt/q/bin/quillet"});
    // Reset before the next delivery; update_install_message keeps the text shown for the install.
    app.update_restart.reset();
    EXPECT_EQ(app.update_install_message, app.status.text);
    // An install that only downloaded and verified a package reports where the package was saved
    // and is not an error.
    deliver(app, Message::UpdateInstallDone{
                     update::UpdatePackageOpened{"0.2.0", "/home/u/Downloads/quillet.tar", ""}});
    EXPECT_EQ(app.status.text,
              "Downloaded & verified Quillet v0.2.0 (/home/u/Downloads/quillet.tar).");
    EXPECT_FALSE(app.status.is_error);
    EXPECT_EQ(app.pending_jobs, 0u);
}

// Status prefixes follow the app's language setting, which is read when each message arrives;
// error details and texts already produced by the job pass through unchanged.
TEST(BackgroundMessages, TextsFollowTheLanguage) {
    JobFixture f("vi");
    deliver(*f.app, Message::ExportDone{true, "Audio stream contains no frames", 3.0});
    EXPECT_EQ(f.app->status.text, "Lỗi xuất: Audio stream contains no frames");
    f.app->language = Language::Japanese;
    // The first field is the error flag, so false makes this a success; its text is shown as
    // given, followed by the rounded time (2.6 ms gives 3ms).
    deliver(*f.app, Message::ExportDone{false, "'mix.wav' を書き出しました", 2.6});
    EXPECT_EQ(f.app->status.text, "'mix.wav' を書き出しました (3ms)");
    EXPECT_FALSE(f.app->status.is_error);
}

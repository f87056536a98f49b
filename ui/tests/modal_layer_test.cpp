/*
 * Tests the modal dialog layer of the app: which window shape each pending dialog gets, how one
 * frame's flags keep, close or apply a dialog, and what applying a dialog's result does to the
 * project and status line. Plug-in add requests are checked for tracks, the master bus and a
 * vanished track, including the background unit creation and editor window on the real LV2 host.
 * Each test builds its own AppFixture and drives its App directly, through run_command, or through
 * fixture frames carrying input. Object ids come from a counter that the plug-in test reads before
 * and after a request.
 */
#include "quillet/ui/app/modal_host.hpp"

#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/ui/app/command.hpp"

namespace quillet::ui {
namespace {

using ui::testing::add_clip_track;

TEST(ModalLayer, WindowsOfEveryKind) {
    struct Case {
        PendingModal modal;
        const char* title;
        float max_width;
        std::optional<gui::Vec2> fixed;
    };
    const Case cases[] = {
        {GenerateToneModal{}, "Generate Tone", 450, {}},
        {GenerateChirpModal{}, "Generate Chirp Sweep", 450, {}},
        {GenerateNoiseModal{}, "Generate White Noise", 450, {}},
        {AmplifyModal{}, "Amplify Selection", 450, {}},
        {PeakNormalizeModal{}, "Peak Normalize", 450, {}},
        {LoudnessNormalizeModal{}, "Loudness Normalize (ITU-R BS.1770 LUFS)", 450, {}},
        {TruncateSilenceModal{}, "Truncate Silence", 450, {}},
        {AudioDevicesModal{}, "PulseAudio Devices (Linux)", 540, {}},
        {EditMarkerModal{}, "Edit Marker", 450, {}},
        {ExportByMarkersModal{}, "Export Multiple by Markers", 450, {}},
        {TimePitchModal{}, "Time & Pitch (WSOLA / Resample)", 450, {}},
        {AudioUnitsModal{}, "LV2 Studio Plug-ins", 580, gui::Vec2{580, 500}},
        {ShortcutSheetModal{}, "Keyboard Shortcuts — Quillet Studio", 720, gui::Vec2{720, 560}},
        {QuickSetupModal{}, "Quick Setup", 450, {}},
        {SoftwareUpdateModal{}, "Quillet Software Update", 450, {}},
    };
    // Collects every dialog's id; insert returns false in second on a duplicate, so two dialogs
    // sharing an id fail the test.
    std::set<std::string> ids;
    for (const Case& c : cases) {
        // English is checked exactly; width and fixed size must not depend on the language.
        const ModalWindowShape shape = modal_window_shape(c.modal, Language::English);
        EXPECT_EQ(shape.title, c.title);
        EXPECT_EQ(shape.max_width, c.max_width) << c.title;
        EXPECT_EQ(shape.fixed_size, c.fixed) << c.title;
        EXPECT_TRUE(ids.insert(shape.id).second) << shape.id;
        // Every language has its own title.
        EXPECT_NE(modal_window_shape(c.modal, Language::Japanese).title, "") << c.title;
    }
}

// Builds ModalFlags from three booleans, in the order apply, close, open, so the cases below read
// as one call each.
ModalFlags flags(bool apply, bool close, bool open) {
    ModalFlags f;
    f.apply = apply;
    f.close = close;
    f.open = open;
    return f;
}

TEST(ModalLayer, EachFrameEndsInOneOfThreeWays) {
    testing::AppFixture f;
    App& app = *f.app;
    // Kept: the body's edits survive into the next frame.
    app.pending_modal = AmplifyModal{};
    // A default flags argument keeps the dialog, and the edited body value (gain 6) replaces the
    // pending one.
    finish_modal_frame(app, AmplifyModal{6.0f}, {});
    EXPECT_EQ(app.pending_modal, PendingModal(AmplifyModal{6.0f}));
    // Closed by the title bar's button or by the body.
    finish_modal_frame(app, AmplifyModal{6.0f}, flags(false, false, false));
    EXPECT_FALSE(app.pending_modal);
    app.pending_modal = AmplifyModal{};
    // close set with the window still open means the body asked to close.
    finish_modal_frame(app, AmplifyModal{6.0f}, flags(false, true, true));
    EXPECT_FALSE(app.pending_modal);
    // Applied: the result runs, then the dialog closes whatever the result.
    app.pending_modal = AmplifyModal{};
    finish_modal_frame(app, AmplifyModal{6.0f}, flags(true, false, true));
    EXPECT_FALSE(app.pending_modal);
    // The fixture project holds no audio, so applying Amplify runs and fails; the dialog closes
    // regardless.
    EXPECT_EQ(app.status.text, "Amplify: there is no audio in the range");
    // The main action of a dialog without a result only closes it.
    for (PendingModal m : {PendingModal(AudioDevicesModal{}), PendingModal(ShortcutSheetModal{}),
                           PendingModal(AudioUnitsModal{})}) {
        // A sentinel status and the saved revision expose any write the result might make.
        app.status = {"unchanged", false};
        const auto revision = app.project.revision;
        app.pending_modal = m;
        finish_modal_frame(app, m, flags(true, false, true));
        EXPECT_FALSE(app.pending_modal);
        EXPECT_EQ(app.status.text, "unchanged");
        EXPECT_EQ(app.project.revision, revision);
    }
}

TEST(ModalLayer, MarkerRenameTrimsAndIgnoresBlankNames) {
    testing::AppFixture f;
    App& app = *f.app;
    // Adds one marker so markers[0] exists; its current name is the baseline for the blank rename.
    run_command(app, *f.gui, Command{CommandKind::AddMarker, 0});
    const core::Marker marker = app.project.markers[0];
    app.status = {"unchanged", false};
    const auto undo = app.project.undo_stack.size();
    // A name made only of spaces and a tab counts as blank: no rename, no status, no undo entry.
    carry_out_modal_result(app, EditMarkerModal{"   \t ", marker.id, marker.frame});
    EXPECT_EQ(app.project.markers[0].name, marker.name);
    EXPECT_EQ(app.status.text, "unchanged");
    EXPECT_EQ(app.project.undo_stack.size(), undo);
    // The trailing U+3000 ideographic space is trimmed too, so trimming covers more than ASCII
    // whitespace.
    carry_out_modal_result(app, EditMarkerModal{"  Chorus\u3000", marker.id, marker.frame});
    EXPECT_EQ(app.project.markers[0].name, "Chorus");
    EXPECT_EQ(app.status.text, "Renamed marker → 'Chorus'.");
    // A real rename pushes exactly one undo entry.
    EXPECT_EQ(app.project.undo_stack.size(), undo + 1);
}

TEST(ModalLayer, ResultsOfSelectionOperations) {
    testing::AppFixture f;
    App& app = *f.app;
    // Nothing to work on: the failures reach the status line as errors.
    carry_out_modal_result(app, TruncateSilenceModal{});
    EXPECT_TRUE(app.status.is_error);
    // rfind with position 0 is a starts-with check: the message begins with the dialog's name,
    // whatever follows.
    EXPECT_EQ(app.status.text.rfind("Truncate Silence: ", 0), 0u) << app.status.text;
    TimePitchModal pitch;
    pitch.mode = core::TimePitchMode::Pitch;
    pitch.semitones = 2.0f;
    carry_out_modal_result(app, pitch);
    EXPECT_TRUE(app.status.is_error);
    // The label shows the signed semitone count with one decimal: 2.0f becomes "+2.0 st".
    EXPECT_EQ(app.status.text.rfind("Change Pitch (+2.0 st): ", 0), 0u) << app.status.text;

    // A two-second clip at half speed lasts four seconds.
    add_clip_track(app.project, 0, 96000);
    TimePitchModal speed;
    speed.mode = core::TimePitchMode::Speed;
    speed.speed = 0.5f;
    carry_out_modal_result(app, speed);
    EXPECT_FALSE(app.status.is_error) << app.status.text;
    EXPECT_EQ(app.status.text, "Applied Change Speed (0.50×) · new duration 4.00s.");
}

TEST(ModalLayer, AddingAPlugin) {
    testing::AppFixture f;
    App& app = *f.app;
    add_clip_track(app.project, 0, 480, "Vocals");
    const std::uint64_t track = app.project.tracks[0].id;

    AuAddRequest request;
    request.name = "Comp";
    request.manufacturer_name = "Maker";
    // The component type is copied unchanged into the slot, as checked below.
    request.component_type = 0x61756678;
    request.target = track;
    request.open_ui_on_add = false;
    // Adding to a track must push exactly one undo entry.
    const auto undo = app.project.undo_stack.size();
    carry_out_au_add_request(app, request);
    ASSERT_EQ(app.project.tracks[0].fx.au_plugins.size(), 1u);
    const settings::AuPluginSlot& slot = app.project.tracks[0].fx.au_plugins[0];
    EXPECT_EQ(slot.name, "Comp");
    EXPECT_EQ(slot.component_type, 0x61756678u);
    EXPECT_TRUE(slot.enabled);
    EXPECT_EQ(app.project.undo_stack.size(), undo + 1);
    // The status names the plug-in, its maker and the target track's name.
    EXPECT_EQ(app.status.text, "Added LV2 plug-in 'Comp' (Maker) to 'Vocals'.");

    // No target means the master bus.
    request.target.reset();
    carry_out_au_add_request(app, request);
    ASSERT_EQ(app.project.master_fx.au_plugins.size(), 1u);
    EXPECT_EQ(app.status.text, "Added LV2 plug-in 'Comp' (Maker) to 'Master Bus'.");
    // The master slot's id is larger because ids come from a counter that only grows.
    EXPECT_GT(app.project.master_fx.au_plugins[0].id, slot.id);

    // A track deleted while the browser was open: nothing changes, but the id
    // is used up.
    const auto revision = app.project.revision;
    const std::uint64_t before = core::next_object_id();
    request.target = 999999;
    app.status = {"unchanged", false};
    carry_out_au_add_request(app, request);
    EXPECT_EQ(app.project.revision, revision);
    EXPECT_EQ(app.status.text, "unchanged");
    EXPECT_EQ(core::next_object_id(), before + 2);
}

// The browser's request for the installed effect "maker: name".
AuAddRequest request_for(const std::string& display) {
    // If the effect is not listed, the request stays default with an empty name, which the caller
    // uses to detect a missing plug-in.
    AuAddRequest request;
    if (const auto effect = quillet::testing::find_listed_effect(display)) {
        request.component_type = effect->type;
        request.component_subtype = effect->subtype;
        request.component_manufacturer = effect->manufacturer;
        request.version = effect->version;
        request.name = effect->name;
        request.manufacturer_name = effect->maker;
    }
    return request;
}

std::vector<std::string> open_editor_titles() {
    std::vector<std::string> titles;
    // The lambda captures nothing, so it converts to a plain callback; the vector travels through
    // the context pointer.
    quillet_au_list_open_editors(
        [](void* ctx, QuilletAuInstance*, const char* title, bool) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(title);
        },
        &titles);
    return titles;
}

// The unit is created on another thread: wait for it, briefly.
template <class F>
bool eventually(F f) {
    // Polls up to 500 times with 10 ms sleeps, about five seconds, stopping as soon as f returns
    // true.
    for (int i = 0; i < 500 && !f(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A final check decides, so a success right after the last sleep still counts.
    return f();
}

TEST(ModalLayer, AnAddedPluginGetsItsUnitInTheBackgroundOrItsEditor) {
    testing::AppFixture f;
    App& app = *f.app;
    add_clip_track(app.project, 0, 480, "Vocals");
    AuAddRequest request = request_for("Steve Harris: Simple amplifier");
    // These tests need the swh LV2 bundle installed on the machine; otherwise they stop here.
    ASSERT_FALSE(request.name.empty()) << "the swh LV2 plug-ins are not installed";
    const auto& registry = app.audio.au_registry;
    ASSERT_TRUE(registry);

    // Without its editor: the unit is created ahead of playback, no window opens.
    request.target = app.project.tracks[0].id;
    request.open_ui_on_add = false;
    carry_out_au_add_request(app, request);
    const std::uint64_t on_track = app.project.tracks[0].fx.au_plugins.at(0).id;
    // The registry is keyed by slot id; the unit appears there once the background thread has
    // created it.
    EXPECT_TRUE(eventually([&] { return registry->get(on_track) != nullptr; }));
    EXPECT_EQ(open_editor_titles(), std::vector<std::string>{});

    // With its editor, on the master bus: the window names the bus and the plug-in.
    request.target.reset();
    request.open_ui_on_add = true;
    carry_out_au_add_request(app, request);
    const std::uint64_t on_master = app.project.master_fx.au_plugins.at(0).id;
    EXPECT_TRUE(eventually([&] { return !open_editor_titles().empty(); }));
    // The editor title is the target's name, an em dash, then the plug-in name.
    EXPECT_EQ(open_editor_titles(), std::vector<std::string>{"Master Bus \u2014 Simple amplifier"});
    ASSERT_TRUE(registry->get(on_master));
    // Closes the editor so the window does not outlive the test.
    quillet_au_close_window(registry->get(on_master)->handle);
}

TEST(ModalLayer, RefreshingTheDevicesRefreshesTheOpenDeviceDialog) {
    testing::AppFixture f;
    App& app = *f.app;
    run_command(app, *f.gui, Command{CommandKind::OpenAudioDevices, 0});
    ASSERT_TRUE(app.pending_modal);
    // Lists the dialog was opened with, since gone from the system.
    auto& dialog = std::get<AudioDevicesModal>(*app.pending_modal);
    // Replaces the dialog's lists with devices the system does not report, so a refresh must
    // visibly overwrite them.
    dialog.outputs = {{"Unplugged", 48000, 2, false, {}}};
    dialog.inputs = {{"Unplugged mic", 48000, 1, false, {}}};
    run_command(app, *f.gui, Command{CommandKind::RefreshAudioDevices, 0});
    ASSERT_TRUE(app.pending_modal);
    // After the refresh the dialog holds exactly the app's freshly read output and input lists.
    EXPECT_EQ(std::get<AudioDevicesModal>(*app.pending_modal),
              (AudioDevicesModal{app.output_devices, app.input_devices}));
    // Another dialog is left alone.
    app.pending_modal = AmplifyModal{6.0f};
    run_command(app, *f.gui, Command{CommandKind::RefreshAudioDevices, 0});
    EXPECT_EQ(app.pending_modal, PendingModal(AmplifyModal{6.0f}));
}

TEST(ModalLayer, DrawnInTheFrameAndClosedByEscape) {
    testing::AppFixture f;
    App& app = *f.app;
    run_command(app, *f.gui, Command{CommandKind::GenerateTone, 0});
    f.frame();
    f.frame();
    ASSERT_TRUE(app.pending_modal);
    EXPECT_TRUE(std::holds_alternative<GenerateToneModal>(*app.pending_modal));

    gui::FrameInput input;
    gui::KeyEvent escape;
    escape.key = gui::Key::Escape;
    input.key_events.push_back(escape);
    // One frame with an Escape key event closes an ordinary dialog.
    f.frame(input);
    EXPECT_FALSE(app.pending_modal);

    // While the quick tour runs, Escape belongs to the tour.
    run_command(app, *f.gui, Command{CommandKind::Amplify, 0});
    app.tour = TourState{};
    // The same Escape while a tour state exists leaves the dialog open.
    f.frame(input);
    EXPECT_TRUE(app.pending_modal);
    app.tour.reset();

    // The quick setup reads its own keys: Escape cancels it (opened on request),
    // leaving the language, theme and keymap of its opening.
    run_command(app, *f.gui, Command{CommandKind::OpenQuickSetup, 0});
    // Switching the keymap while the dialog is open stands in for a choice made inside it; Escape
    // must restore the keymap the fixture started with.
    app.keymap = KeymapPreset::Logic;
    f.frame(input);
    EXPECT_FALSE(app.pending_modal);
    EXPECT_EQ(app.keymap, KeymapPreset::Quillet);
}

}  // namespace
}  // namespace quillet::ui

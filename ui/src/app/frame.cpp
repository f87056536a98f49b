// One frame, in order:
//  1. menu commands   2. palette and language copies   3. background results
//  4. dropped files   5. keyboard shortcuts   6. engine bookkeeping
//  7. menu row and top chrome   8. status bar   9. FX side panel
//  10. timeline area   11. the timeline's request   12. modal layer
//  13. quick tour   14. menus   15. next repaint
#include "quillet/ui/app/frame.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "quillet/native/menu_bar.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/fx_panel/fx_panel.hpp"
#include "quillet/ui/fx_panel/fx_panel_actions.hpp"
#include "quillet/ui/plugins/plugin_editor.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "quillet/ui/timeline/timeline_panel.hpp"

namespace quillet::ui {
namespace {

constexpr auto kMemoryPeriod = std::chrono::milliseconds(1500);
constexpr auto kDevicePeriod = std::chrono::milliseconds(1500);
constexpr auto kAudioUnitPeriod = std::chrono::milliseconds(350);

bool any_plugin_slot(const core::Project& project) {
    if (!project.master_fx.au_plugins.empty())
        return true;
    return std::any_of(project.tracks.begin(), project.tracks.end(),
                       [](const core::Track& t) { return !t.fx.au_plugins.empty(); });
}

// The engine's side of the timeline, read once per frame.
TimelineTransport timeline_transport(const App& app, Clock::time_point now) {
    TimelineTransport t;
    t.now = now;
    t.playhead_frame = playhead_frame(app);
    t.playing = read_engine(app).playing;
    t.recording = live_recording(app);
    return t;
}

}  // namespace

std::chrono::milliseconds next_frame_delay(bool recording, bool playing, float output_peak,
                                           std::uint64_t pending_jobs) {
    if (recording || playing || output_peak > 1e-4f || pending_jobs > 0) {
        return std::chrono::milliseconds(8);
    }
    return std::chrono::milliseconds(1500);
}

gui::Rect tour_header_column_rect(gui::Rect a) {
    const float w = a.width();
    const float h = a.height();
    return gui::Rect::from_min_size({a.min.x, a.min.y + 34.0f},
                                    {std::min(w, 242.0f), std::clamp(h - 34.0f, 80.0f, 380.0f)});
}

gui::Rect tour_canvas_rect(gui::Rect a) {
    return gui::Rect::from_min_size(
        {a.min.x + 242.0f, a.min.y},
        {std::max(a.width() - 242.0f, 120.0f), std::min(a.height(), 370.0f)});
}

void run_menu_commands(App& app, gui::Gui& gui) {
    std::vector<Command> commands;
    for (std::uint32_t id : native::take_menu_actions()) {
        if (auto c = command_for_menu_id(id))
            commands.push_back(*c);
    }
    for (const Command& c : commands)
        run_command(app, gui, c);
}

void engine_bookkeeping(App& app, Clock::time_point now) {
    const EngineReadout engine = read_engine(app);
    // 1. The play range follows the selection, except during playback with the
    //    loop off, when it stays as playback started.
    if (!(app.audio.engine && engine.playing && !app.project.loop_enabled)) {
        app.project.update_play_range();
    }
    // 2. Every change so far reaches the mixer in this frame.
    publish_snapshot(app);
    //    A take whose device, disk or track failed ends now, keeping its clip;
    //    a finished take whose last sync failed, and a suspended output
    //    device, are told.
    follow_recording(app);
    follow_take_syncs(app);
    follow_output_suspension(app);
    // 3. The meters watch the selected track.
    if (app.audio.engine) {
        set_metering_target(app, app.timeline_view.selected_track.value_or(0), app.master_tab);
    }
    // 4. Memory read-out; the first one also starts the automatic update check.
    if (now - app.frame_timers.memory >= kMemoryPeriod) {
        app.ram_mib = read_resident_mib();
        app.frame_timers.memory = now;
        if (!app.auto_update_check_started) {
            app.auto_update_check_started = true;
            start_update_check(app, false);
        }
    }
    // 5. Plug-in states, only while a slot exists.
    if (any_plugin_slot(app.project) && now - app.frame_timers.audio_units >= kAudioUnitPeriod) {
        app.frame_timers.audio_units = now;
        sync_au_states(app, false);
    }
    //    A plug-in whose output went bad (the mixer muted it) is named.
    report_plugin_output_fault(app);
    // 6. The output device.
    if (now - app.frame_timers.device >= kDevicePeriod) {
        app.frame_timers.device = now;
        watch_output_device(app);
    }
}

void carry_out_timeline_request(App& app, gui::Gui& gui, const TimelineRequest& request) {
    using Kind = TimelineRequest::Kind;
    switch (request.kind) {
        case Kind::Seek:
            if (app.audio.engine)
                seek_engine(app, request.value);
            break;
        case Kind::SelectTrack:
            app.timeline_view.selected_track = request.value;
            app.inspector_shown = true;
            app.master_tab = false;
            break;
        case Kind::NewTrack: {
            const std::uint64_t id =
                add_track(app, fmt::format("Audio {}", app.project.tracks.size() + 1));
            app.timeline_view.selected_track = id;
            break;
        }
        case Kind::ImportAudio:
            run_command(app, gui, Command{CommandKind::ImportAudio, 0});
            break;
        case Kind::LoadDemoSession:
            load_demo_session(app);
            break;
        case Kind::StartRecording:
            start_recording(app);
            break;
        case Kind::EditMarker: {
            const auto& markers = app.project.markers;
            const auto it =
                std::find_if(markers.begin(), markers.end(),
                             [&](const core::Marker& m) { return m.id == request.value; });
            if (it != markers.end())
                app.pending_modal = EditMarkerModal{it->name, it->id, it->frame};
            break;
        }
    }
}

NativeMenuState native_menu_state_of(const App& app, const gui::Gui& gui) {
    NativeMenuState s;
    s.language = app.language;
    s.keymap = app.keymap;
    for (const auto& d : app.output_devices)
        s.output_device_names.push_back(d.name);
    for (const auto& d : app.input_devices)
        s.input_device_names.push_back(d.name);
    s.selected_output_name = app.audio.output_device_name;
    s.selected_input_name = app.audio.input_device_name;
    s.marker_count = app.project.markers.size();
    s.can_undo = !app.project.undo_stack.empty();
    s.can_redo = !app.project.redo_stack.empty();
    s.has_selection = app.project.selection && app.project.selection->valid();
    s.has_tracks = !app.project.tracks.empty();
    s.has_noise_profile = app.project.noise_profile != nullptr;
    s.inspector_shown = app.inspector_shown;
    s.auto_scroll = app.timeline_view.auto_scroll;
    s.smart_snap = app.timeline_view.magnetic_snap;
    s.auto_crossfade = app.project.auto_crossfade;
    s.snap_zero_crossing = app.project.snap_zero_crossing;
    s.dark_mode = app.theme == Theme::Dark;
    s.text_input_focused = gui.text_focus();
    s.follow_system_output = app.audio.follow_default;
    s.mono_monitor = app.project.master_fx.mono_monitor;
    return s;
}

void update(App& app, gui::Gui& gui) {
    const Clock::time_point now = Clock::now();

    // 1-2. Menu commands run before anything else; the frame then draws with
    //      the palette and language they left.
    run_menu_commands(app, gui);
    const ThemePalette palette = app.palette;
    const Language language = app.language;

    // 3-6. A file dialog answered since the last frame counts as a result.
    poll_background_messages(app);
    poll_file_dialog(app);
    if (!gui.input().dropped_files.empty()) {
        const std::vector<std::string> dropped = gui.input().dropped_files;
        import_audio_files(app, gui, dropped);
    }
    handle_shortcuts(app, gui);
    engine_bookkeeping(app, now);

    // 7. The menu row, then the top chrome below it.
    show_menu_row(app, gui, palette, language);
    gui::PanelFrame top;
    top.fill = palette.surface_alt;
    top.stroke = palette.border;
    top.inner_margin = {6.0f, 6.0f, 5.0f, 6.0f};
    gui.top_panel("top_studio_chrome", top, 20.0f,
                  [&](gui::Ui& ui) { show_top_chrome(app, gui, ui, palette, language); });

    // 8. The status bar.
    gui::PanelFrame bottom;
    bottom.fill = palette.surface_alt;
    bottom.stroke = palette.border;
    bottom.inner_margin = {12.0f, 12.0f, 4.0f, 4.0f};
    gui.bottom_panel("status_bar", bottom, 20.0f,
                     [&](gui::Ui& ui) { status_bar_closure(app, gui, ui, palette, language); });

    // 9. The FX side panel.
    if (app.inspector_shown) {
        const FxMeterReadings meters = read_fx_meters(app);
        gui::PanelFrame side;
        side.fill = palette.surface;
        side.stroke = palette.border;
        side.inner_margin = {10.0f, 10.0f, 8.0f, 8.0f};
        FxRequestSlot fx_request;
        const gui::Rect r = gui.right_panel(
            "fx_side_panel", side, 310.0f, 272.0f, 430.0f,
            [&](gui::Ui& ui) { show_fx_side_panel(ui, app, palette, meters, fx_request); });
        app.tour_highlight_rects.rects[4] =
            gui::Rect{r.min, {r.max.x, r.min.y + std::min(r.height(), 560.0f)}};
        if (fx_request)
            carry_out_fx_request(app, *fx_request, language);
    }

    // 10-11. The timeline area and the one request it hands back.
    std::optional<TimelineRequest> request;
    const TimelineTransport transport = timeline_transport(app, now);
    const gui::Rect area = gui.central_panel("timeline_panel", [&](gui::Ui& ui) {
        request = show_timeline_panel(ui, palette, language, app.keymap, app.project, transport,
                                      app.timeline_view,
                                      {&app.spectrogram_cache, app.spectrogram_settings});
    });
    app.tour_highlight_rects.rects[2] = tour_header_column_rect(area);
    app.tour_highlight_rects.rects[3] = tour_canvas_rect(area);
    if (request)
        carry_out_timeline_request(app, gui, *request);

    // 12-13. An installed update's restart follows its dialog.
    show_modal_layer(app, gui);
    follow_update_restart(app, gui, now);
    show_file_dialog_window(app, gui);
    // The plug-in editors lie above the dialogs and below the tour.
    show_plugin_editor_windows(gui, palette, language);
    if (app.tour)
        draw_quick_tour(app, gui);

    // 14. The menus are rebuilt only when what they show changed.
    NativeMenuState menu = native_menu_state_of(app, gui);
    if (!app.native_menu_state || *app.native_menu_state != menu) {
        build_native_menu(menu);
        app.native_menu_state = std::move(menu);
    }

    // Names of the user's own drawn without a glyph (a script the interface
    // language's fonts leave out) get their glyphs from the next frame on.
    if (add_missing_glyphs(gui, app.font_request))
        gui.request_repaint();

    // The window's close requests of this frame, answered last.
    answer_close_requests(app, gui);

    // 15. The next frame.
    const EngineReadout engine = read_engine(app);
    const auto delay =
        next_frame_delay(engine.recording, engine.playing, engine.output_peak, app.pending_jobs);
    gui.request_repaint_after(std::chrono::duration<double>(delay).count());
}

}  // namespace quillet::ui

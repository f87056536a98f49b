// The application record: the one object the frame loop owns for the whole run
// and hands to `update` every frame. It holds the project, the view state, the
// audio slot, the channels, the status line, the open dialog, the preferences
// and the theme. Only the interface thread touches it; background jobs get
// copies of what they need and answer through the background-result channel.
//
// Panels and dialogs keep their state here rather than in statics of their own.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/au/au_effect_info.hpp"
#include "quillet/core/clipboard.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/spectrogram_settings.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/audio_system.hpp"
#include "quillet/ui/app/background_message.hpp"
#include "quillet/ui/app/close_project.hpp"
#include "quillet/ui/app/file_dialogs.hpp"
#include "quillet/ui/app/gesture_undo.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/app/software_update.hpp"
#include "quillet/ui/app/tour.hpp"
#include "quillet/ui/dialogs/pending_modal.hpp"
#include "quillet/ui/fx_panel/fx_panel_layout.hpp"
#include "quillet/ui/menus/native_menu.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "quillet/ui/theme/theme.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"
#include "quillet/ui/timeline/timeline_view.hpp"
#include "quillet/update/update_check_result.hpp"

namespace quillet::ui {

using Clock = std::chrono::steady_clock;

// The one status line: every result and failure the user should notice ends
// here. A newer text replaces the older one at once.
struct StatusMessage {
    std::string text;
    bool is_error = false;
};

// Pacing of the frame's periodic tasks; each stamp is reset when its task runs.
struct FrameTimers {
    Clock::time_point memory;
    Clock::time_point device;
    Clock::time_point audio_units;
};

// The open flags of the FX panel's sections, in panel order.
enum class FxSection : std::uint8_t {
    ParametricEq,
    Compressor,
    GateAndDeEsser,
    NoiseReduction,
    StereoDelay,
    StereoReverb,
    Spectrogram,
    TruePeakLimiter,
    MasterEq,
    MasterGlueCompressor,
};

struct App {
    core::Project project;
    TimelineView timeline_view;
    AudioSystem audio;
    BackgroundSender result_sender;
    // The menu state installed last; none until the first frame builds the menus.
    std::optional<NativeMenuState> native_menu_state;
    BackgroundReceiver result_receiver;
    core::Clipboard clipboard;
    std::vector<AudioDeviceInfo> output_devices;
    std::vector<AudioDeviceInfo> input_devices;
    StatusMessage status;
    // The output device the status line last called suspended; none once it
    // plays again.
    std::optional<std::string> suspended_output;
    // The text of the last failed update check or install.
    std::optional<std::string> update_error;
    // The last successful update check of this run.
    std::optional<update::UpdateCheckResult> update_result;
    // The update dialog's notice after a finished install.
    std::optional<std::string> update_install_message;
    // Under it, for a package saved in Downloads: what the file is and the
    // command that installs it.
    std::optional<std::string> update_install_hint;
    // An installed update waiting to restart the program.
    std::optional<PendingRestart> update_restart;
    // The installed effect plug-ins; none until the first scan has finished.
    std::optional<std::vector<au::AuEffectInfo>> au_effects;
    // Wakes the frame loop from any thread; jobs keep a copy.
    gui::RepaintHandle repaint;
    // The open file dialog, if any, and where its answer goes.
    std::shared_ptr<FileDialogSession> file_dialog;
    FileDialogContinuation file_dialog_answer;
    std::optional<PendingModal> pending_modal;
    // Where the open dialog drew its main action in the last frame.
    std::optional<gui::Rect> modal_main_action_rect;
    // Where its labelled sliders' tracks lay, top down.
    std::vector<gui::Rect> modal_slider_tracks;
    // Where it drew its choices and buttons, by name.
    std::vector<std::pair<std::string, gui::Rect>> modal_placed;
    // New, Open or Quit waiting for the save its prompt started.
    std::optional<CloseAfterSave> close_after_save;
    TourHighlightRects tour_highlight_rects;
    std::optional<TourState> tour;
    FrameTimers frame_timers;
    dsp::SpectrogramSettings spectrogram_settings;
    // Spectrogram tiles, their channel and their textures.
    SpectrogramTileCache spectrogram_cache;
    // Background jobs started and not yet answered.
    std::uint64_t pending_jobs = 0;
    // The number of the latest import (one per dropped or chosen set of
    // files), and the failures of one import so far, in the interface's
    // words: a second failing file adds to the line instead of replacing it.
    std::uint64_t import_batch = 0;
    std::uint64_t failed_import_batch = 0;
    std::vector<std::string> import_failures;
    // Set once when the record ends (the program ends: Quit, the window
    // closed, SIGTERM or SIGINT): imports and exports still running stop at
    // their next block and remove what they were writing. Jobs keep a copy
    // (`JobReply::cancel`).
    std::shared_ptr<std::atomic<bool>> jobs_cancelled = std::make_shared<std::atomic<bool>>(false);
    // Counts the plug-in state captures that changed a slot. They set the
    // unsaved flag without a new revision, so a save compares this too before
    // it clears the flag.
    std::uint64_t plugin_state_changes = 0;
    // The program's own resident memory in MiB (mapped files not counted).
    double ram_mib = 0.0;
    // Milliseconds from the program's start to the end of building this record.
    double startup_ms = 0.0;
    ThemePalette palette;
    std::array<bool, 10> fx_section_open{};
    Theme theme = Theme::Light;
    bool inspector_shown = true;
    // The FX inspector shows the master bus instead of the selected track.
    bool master_tab = false;
    // The undo entries of the gestures in progress: the FX panel's, and the
    // transport bar's master gain slider.
    GestureUndo fx_panel_undo;
    GestureUndo transport_undo;
    FxPanelLayout fx_panel_layout;
    // The automatic update check of this run has been started.
    bool auto_update_check_started = false;
    bool update_check_running = false;
    // A manual check found no update address in this build (the update dialog
    // says so instead of checking).
    bool update_address_missing = false;
    bool update_install_running = false;
    bool au_scan_running = false;
    // The program ends after this frame: nothing unsaved stands in the way.
    bool quit_confirmed = false;
    KeymapPreset keymap = KeymapPreset::Quillet;
    Language language = Language::Vietnamese;
    // The fonts installed: the language's (or every language's while the
    // quick setup shows), and the glyphs the user's own names needed.
    FontRequest font_request;
    // How the updater starts its threads and the new program (tests replace it).
    UpdateHooks update_hooks;
    // The running program's real path, resolved once at start; empty when unknown.
    std::filesystem::path program_path;

    App(BackgroundSender sender, BackgroundReceiver receiver)
        : result_sender(std::move(sender)), result_receiver(std::move(receiver)) {}
    // Ends the background jobs before anything they answer to goes: jobs not
    // yet started are dropped, running ones are waited for (a bounded wait).
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Builds the record at start-up: reads the preference files, installs fonts
    // and theme, starts the audio engine, creates the empty project and decides
    // what opens first. Never fails: every missing file, device or directory has
    // a fallback. `args` is the whole command line, program path included.
    static std::unique_ptr<App> create(gui::Gui& gui, Clock::time_point started_at,
                                       const std::vector<std::string>& args);

    bool fx_open(FxSection section) const {
        return fx_section_open[static_cast<std::size_t>(section)];
    }
};

// ---- start-up decisions, apart from the window so they can be tested ----

// What the data directory holds at start-up.
struct StartupFiles {
    bool data_dir_known = false;
    std::optional<std::string> language;
    std::optional<std::string> theme;
    std::optional<std::string> keymap;
    std::optional<std::string> audio_output;
    bool tour_seen = false;
};
StartupFiles read_startup_files();

struct StartupChoices {
    Language language = Language::Vietnamese;
    // No valid language.txt was read.
    bool first_run = true;
    bool show_quick_setup = false;
    bool start_tour = false;
    bool dark = false;
    KeymapPreset keymap = KeymapPreset::Quillet;
    // The output device remembered by name; none for the system default.
    std::optional<std::string> saved_output;
    // The fonts to install: the language's, or every language's for the
    // quick setup (none).
    std::optional<Language> font_language;
    // Files named on the command line (every argument after the program's
    // path that is no "--" option), as the desktop passes them: opened as
    // files dropped on the window are.
    std::vector<std::string> files;
};
StartupChoices decide_startup(const StartupFiles& files, const std::vector<std::string>& args,
                              std::optional<Language> system_language);

// ---- operations on the record ----

// Replaces the status text (the caller keeps its own copy) and its error flag.
void set_status_message(App& app, std::string_view text, bool is_error);

// Resets to an empty project: ends a recording (discarding it), stops and
// rewinds the engine, new project at the device rate, live plug-ins
// forgotten, fresh timeline view. Keeps the clipboard, the device choice, the open dialog, the tour
// and the preferences.
void new_project(App& app);

// Asks the system to open a web page with xdg-open (http and https only);
// the status shows `success_text`, or "Visit {}" when the tool could not start.
void open_url(App& app, std::string_view url, std::string_view success_text);

// Appends a track with default settings after an undo snapshot; returns its id.
std::uint64_t add_track(App& app, std::string name);

// Lists the output and input devices again.
void refresh_audio_devices(App& app);

void switch_language(App& app, gui::Gui& gui, Language language);
void toggle_theme(App& app, gui::Gui& gui);
void open_quick_setup(App& app, gui::Gui& gui);

// Copies the changed states of live plug-ins into their slots (every live one
// when forced); sets the unsaved flag and returns true when a slot changed.
bool sync_au_states(App& app, bool forced);
// Shows on the status line, as an error, a live plug-in whose output the mixer
// found not finite since the last call (the host muted it); once for each time
// its output goes bad.
void report_plugin_output_fault(App& app);

// Starts the quick tour: closes the open dialog, loads the demo session when
// no track holds a clip, and starts at the first step.
void start_quick_tour(App& app);
// The first two steps of `start_quick_tour`: the open dialog closed, and the
// demo session loaded (and published at once) when no track holds a clip.
void prepare_quick_tour(App& app);
// Adds the three-track demo session to the project (three undo steps, the
// chirp track in split view and selected); nothing when a signal cannot be
// generated.
void load_demo_session(App& app);

// The program's own (anonymous) resident memory in MiB, 0 when it cannot be
// read; pages of memory-mapped files are not counted.
double read_resident_mib();

}  // namespace quillet::ui

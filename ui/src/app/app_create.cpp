/*
 * Builds the application record at start-up and brings it to its first frame. The saved files, the
 * command line and the system language decide language, theme, keymap, output device and which
 * start-up dialog or tour to show; fonts and theme go to the toolkit. Audio starts next, and the
 * new project takes the device's rate before the first snapshot is published, so the mixer starts
 * on the final rate. The status line then reports the engine, timings are taken, and the
 * quick-setup dialog, the tour and any files from the desktop follow in that order.
 */
#include "quillet/base/log.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/native/app_icon.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/app_icon.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/menus/native_menu.hpp"
#include "quillet/ui/text/engine_error_text.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/theme/fonts.hpp"

namespace quillet::ui {

std::unique_ptr<App> App::create(gui::Gui& gui, Clock::time_point started_at,
                                 const std::vector<std::string>& args) {
    // The menu callback wakes this window's frame loop.
    set_menu_repaint_handle(gui.repaint_handle());
    // The window icon comes from PNG bytes handed to the native layer.
    const auto icon = app_icon_png();
    ql_set_app_icon_png(icon.data(), icon.size());

    const StartupFiles files = read_startup_files();
    // The language detected from the system is one input beside the saved files and arguments; the
    // result also carries the font language, the first-run flags and the files to open.
    const StartupChoices choices = decide_startup(files, args, detect_system_language());
    FontRequest fonts;
    install_fonts(gui, fonts, choices.font_language);

    // The sender and receiver both go to the record; background results come back through this
    // channel and are drained once per frame.
    auto [sender, receiver] = base::make_channel<BackgroundMessage>();
    auto app = std::make_unique<App>(std::move(sender), std::move(receiver));
    app->font_request = std::move(fonts);
    app->repaint = gui.repaint_handle();
    app->spectrogram_cache.textures = gui.textures();
    app->language = choices.language;
    app->theme = choices.dark ? Theme::Dark : Theme::Light;
    app->keymap = choices.keymap;
    app->palette = apply_theme(gui, choices.dark);

    app->audio.au_registry = au::AuRegistry::create();

    // The remembered output device when it is still there, else the default.
    std::optional<std::string> requested;
    // A saved device name counts only when the current device list still finds it; otherwise
    // `requested` stays empty and the default device is used.
    if (choices.saved_output && find_output_device(*app, *choices.saved_output)) {
        requested = choices.saved_output;
    }
    start_audio(*app, requested);

    // The new project takes the device's rate; a rate other than the default
    // is a change the mixer must hear.
    const std::uint32_t rate =
        app->audio.engine ? app->audio.engine->device_rate : core::kFallbackSampleRate;
    // With a device at 48000 Hz and a different fallback, the project becomes 48000 Hz and is
    // marked changed; a device below the minimum rate is raised to `kMinSampleRate`.
    if (rate != core::kFallbackSampleRate) {
        app->project.sample_rate = std::max(rate, core::kMinSampleRate);
        app->project.mark_changed();
    }
    publish_snapshot(*app);

    if (app->audio.engine) {
        const std::string device = app->audio.output_device_name.value_or(
            std::string(texts::kDefaultDevice(app->language)));
        set_status_message(*app,
                           texts::kEngineStarted.format(app->language, kAudioSystemName, device,
                                                        app->audio.engine->device_rate / 1000.0),
                           false);
    } else {
        // Without a recorded audio error, the failure message gets an empty reason.
        set_status_message(*app,
                           texts::kEngineFailed.format(
                               app->language, kAudioSystemName,
                               app->audio.last_audio_error
                                   ? engine_error_text(app->language, *app->audio.last_audio_error)
                                   : std::string()),
                           false);
    }

    // Memory and start-up time are taken here, so the device refresh and dialog setup below are
    // not counted.
    app->ram_mib = read_resident_mib();
    app->startup_ms = std::chrono::duration<double, std::milli>(Clock::now() - started_at).count();

    refresh_audio_devices(*app);
    // The dialog records theme, keymap and language as they were at open; a first run also follows
    // it with the tour.
    if (choices.show_quick_setup) {
        QuickSetupModal setup;
        setup.theme_at_open_dark = choices.dark;
        setup.first_run = choices.first_run;
        setup.follow_tour = choices.first_run;
        setup.keymap_at_open = choices.keymap;
        setup.chosen_language = choices.language;
        setup.language_at_open = choices.language;
        setup.detected_language = detect_system_language();
        setup.step = 0;
        app->pending_modal = setup;
    }

    const auto now = Clock::now();
    // All three frame timers start from the same instant.
    app->frame_timers = {now, now, now};
    // Every effect section starts closed except the parametric EQ and the true-peak limiter.
    app->fx_section_open = {};
    app->fx_section_open[static_cast<std::size_t>(FxSection::ParametricEq)] = true;
    app->fx_section_open[static_cast<std::size_t>(FxSection::TruePeakLimiter)] = true;

    if (choices.start_tour)
        start_quick_tour(*app);
    // Files the desktop opens with the program: imported, or opened when they
    // are projects, as if dropped on the window.
    if (!choices.files.empty())
        import_audio_files(
            *app, std::vector<std::filesystem::path>(choices.files.begin(), choices.files.end()));

    base::log_info("quillet_ui::app", "start-up took {:.0f} ms (language {}, first run {}, {} Hz)",
                   app->startup_ms, language_code(app->language), choices.first_run,
                   app->project.sample_rate);
    return app;
}

}  // namespace quillet::ui

// The quick setup overlay, the record's side: keys, the drawn wizard's clicks,
// a theme request, and the end of the wizard.
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/app/quick_setup_host.hpp"
#include "quillet/ui/dialogs/quick_setup_texts.hpp"
#include "quillet/ui/theme/fonts.hpp"

namespace quillet::ui {

// The wizard is copied out of the pending modal, changed by this frame's keys and clicks, then
// stored back unless an action ends it. A QuickSetupModal must be pending: std::get throws on any
// other alternative.
void show_quick_setup_overlay(App& app, gui::Gui& gui) {
    QuickSetupModal wizard = std::get<QuickSetupModal>(*app.pending_modal);
    QuickSetupChoices choices{app.language, app.keymap, app.theme};
    const QuickSetupChoices before = choices;
    std::optional<QuickSetupAction> action =
        quick_setup_keys(wizard, choices, gui.input().key_events);
    std::optional<Theme> theme_request;
    for (const QuickSetupInput& input : draw_quick_setup(gui, wizard, choices, app.palette)) {
        const QuickSetupOutcome out = apply_quick_setup_input(wizard, choices, input);
        if (!action)
            action = out.action;
        // Only the last theme request of the frame is kept.
        if (out.theme_request)
            theme_request = out.theme_request;
    }
    // The choices take effect at once: the whole interface follows them.
    app.language = choices.language;
    app.keymap = choices.keymap;
    // The theme is applied and the palette rebuilt only when the request differs from the current
    // theme.
    if (theme_request && *theme_request != app.theme) {
        app.theme = *theme_request;
        app.palette = apply_theme(gui, app.theme == Theme::Dark);
    }
    if (action) {
        finish_quick_setup(app, gui, wizard, *action);
    } else {
        // A repaint is asked for only when the wizard or the choices differ from what was stored,
        // so an idle wizard does not redraw every frame.
        if (!app.pending_modal || !(std::get<QuickSetupModal>(*app.pending_modal) == wizard) ||
            !(choices == before))
            gui.request_repaint();
        app.pending_modal = wizard;
    }
}

void finish_quick_setup(App& app, gui::Gui& gui, const QuickSetupModal& wizard,
                        QuickSetupAction action) {
    // The modal goes first. Cancel restores the language, keymap, theme and fonts recorded when
    // the wizard opened, and writes no preference file.
    app.pending_modal.reset();
    gui.request_repaint();
    if (action == QuickSetupAction::Cancel) {
        app.language = wizard.language_at_open;
        app.keymap = wizard.keymap_at_open;
        app.theme = wizard.theme_at_open_dark ? Theme::Dark : Theme::Light;
        app.palette = apply_theme(gui, wizard.theme_at_open_dark);
        install_fonts(gui, app.font_request, wizard.language_at_open);
        return;
    }
    // Any other action persists all three choices and installs fonts for the chosen language
    // alone.
    const Language chosen = wizard.chosen_language;
    app.language = chosen;
    write_language_file(chosen);
    write_theme_file(app.theme == Theme::Dark);
    write_keymap_file(app.keymap);
    install_fonts(gui, app.font_request, chosen);
    switch (action) {
        case QuickSetupAction::OpenAudioFiles:
            // Returns before the tour check, so no tour follows the file dialog.
            import_audio_dialog(app);
            return;
        case QuickSetupAction::LoadDemo:
            load_demo_session(app);
            publish_snapshot(app);
            break;
        default:
            set_status_message(app, texts::kQsReady(chosen), false);
            break;
    }
    // The tour follows directly, at its first step, without a demo of its own.
    if (wizard.follow_tour)
        app.tour = TourState{};
}

}  // namespace quillet::ui

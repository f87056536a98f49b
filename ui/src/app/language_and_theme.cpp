/*
 * Switches the interface language and theme and opens quick setup, storing the chosen language and
 * theme through write_language_file and write_theme_file. Fonts are reinstalled only when the new
 * language needs other fonts or the setup dialog is involved.
 */
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/theme/fonts.hpp"

namespace quillet::ui {
namespace {

bool uses_latin_fonts(Language l) {
    return l == Language::Vietnamese || l == Language::English;
}

}  // namespace

void switch_language(App& app, gui::Gui& gui, Language language) {
    // While quick setup is open, the chosen language always applies, even the current one; the
    // modal is then closed and fonts are reinstalled.
    const bool setup_open =
        app.pending_modal && std::holds_alternative<QuickSetupModal>(*app.pending_modal);
    const Language current = app.language;
    if (setup_open) {
        app.language = language;
        write_language_file(language);
        app.pending_modal.reset();
        install_fonts(gui, app.font_request, language);
    } else if (language == current) {
        return;
    } else {
        app.language = language;
        write_language_file(language);
        // Vietnamese and English share the Latin fonts.
        if (!(uses_latin_fonts(language) && uses_latin_fonts(current)))
            install_fonts(gui, app.font_request, language);
    }
    set_status_message(app, texts::kLanguageSwitched(language), false);
}

void toggle_theme(App& app, gui::Gui& gui) {
    // The theme flips and its palette is applied in the same step, so the next frame draws with
    // the new colours.
    app.theme = app.theme == Theme::Dark ? Theme::Light : Theme::Dark;
    const bool dark = app.theme == Theme::Dark;
    app.palette = apply_theme(gui, dark);
    write_theme_file(dark);
}

void open_quick_setup(App& app, gui::Gui& gui) {
    app.tour.reset();
    install_fonts(gui, app.font_request, std::nullopt);
    QuickSetupModal setup;
    setup.theme_at_open_dark = app.theme == Theme::Dark;
    setup.first_run = false;
    setup.follow_tour = false;
    setup.keymap_at_open = app.keymap;
    setup.chosen_language = app.language;
    setup.language_at_open = app.language;
    // The setup records the language detected from the system next to the current one, which is
    // its initial choice.
    setup.detected_language = detect_system_language();
    setup.step = 0;
    app.pending_modal = setup;
}

}  // namespace quillet::ui

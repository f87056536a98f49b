/*
 * Draws the status bar's single row. From the left it shows a spinner or a coloured activity dot,
 * then the status text, which is cut to a width that leaves 460 points for the controls on the
 * right. From the right edge it shows the language chip with its menu, the shortcut sheet toggle,
 * the quick tour button and the figures line. The free helpers above compute the text width, the
 * dot colour and the figures text, and the row calls each of them. Choices made in the language
 * menu are only recorded while drawing; switch_language and open_quick_setup run after the row is
 * finished.
 */
#include <algorithm>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"
#include "quillet/ui/text/key_text.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {

// For example, 800 available gives 340, and anything under 570 gets the floor of 110.
float status_text_width(float available_width) {
    return std::max(available_width - 460.0f, 110.0f);
}

// An error or a recording outranks playback, so recording while playing still shows red.
ActivityDot activity_dot(bool status_is_error, bool recording, bool playing) {
    if (status_is_error || recording)
        return ActivityDot::Red;
    if (playing)
        return ActivityDot::Green;
    return ActivityDot::Faint;
}

std::string figures_line(Language language, double ram_mib, double startup_ms,
                         std::optional<std::uint32_t> device_rate, float latency_ms,
                         std::uint64_t underrun_frames) {
    // Without a device rate the line shows 48; a rate of 44100 gives 44.1.
    const double khz = device_rate ? *device_rate / 1000.0 : 48.0;
    std::string delay;
    // The delay part appears only with a known rate and a latency of at least 0.05 ms; otherwise
    // it is left empty.
    if (device_rate && latency_ms >= 0.05f)
        delay = texts::kFiguresDelayCompensation.format(language, latency_ms);
    return texts::kFigures.format(language, ram_mib, startup_ms, khz, delay, underrun_frames);
}

namespace {

using gui::ButtonLook;
using gui::Color;
using gui::FontId;

// Filled while the menu is drawn and read only after the whole row is done. Either field stays
// unset when nothing was picked.
struct LanguageMenuChoice {
    std::optional<Language> language;
    bool quick_setup = false;
};

void language_menu(gui::Ui& ui, Language current, LanguageMenuChoice& choice) {
    for (Language l : kAllLanguages) {
        // The entries are indexed by the language's enum value, and each label is rendered in the
        // current language.
        const auto label = texts::kLanguageMenuEntries[static_cast<std::size_t>(l)](current);
        if (ui.selectable(label, l == current, FontId::proportional(12.0f)))
            choice.language = l;
    }
    ui.separator();
    if (ui.selectable(texts::kQuickSetupGuide(current), false, FontId::proportional(12.0f))) {
        choice.quick_setup = true;
    }
}

}  // namespace

void status_bar_closure(App& app, gui::Gui& gui, gui::Ui& ui, const ThemePalette& palette,
                        Language language) {
    const EngineReadout engine = read_engine(app);
    LanguageMenuChoice choice;
    ui.horizontal([&](gui::Ui& row) {
        // 1. Activity: a spinner while jobs run, else a dot.
        if (app.pending_jobs != 0) {
            row.spinner(gui.style().interact_height);
        } else {
            const gui::Rect cell = row.allocate_rect({7.0f, 7.0f});
            const ActivityDot dot =
                activity_dot(app.status.is_error, engine.recording, engine.playing);
            const Color color = dot == ActivityDot::Red     ? palette.red
                                : dot == ActivityDot::Green ? palette.green
                                                            : palette.text_faint;
            row.painter().circle_filled(cell.center(), 3.0f, color);
        }

        // 2. The status text, cut to its region; hovering shows all of it.
        const float width = status_text_width(row.available_size().x);
        row.label_truncated(app.status.text, FontId::proportional(11.0f),
                            app.status.is_error ? palette.red : palette.text_muted, {width, 16.0f});

        // 3. From the right edge leftwards.
        row.right_to_left([&](gui::Ui& right) {
            // The language chip and its menu.
            gui::FrameStyle chip;
            chip.fill = palette.surface;
            chip.stroke = palette.border;
            chip.stroke_width = 0.8f;
            chip.rounding = 4.0f;
            chip.inner_margin = {4.0f, 4.0f, 0.0f, 0.0f};
            right.framed(chip, [&](gui::Ui& inner) {
                ButtonLook look;
                look.font = FontId::proportional(9.5f);
                look.frameless = true;
                look.padding = gui::Vec2{2.0f, 1.0f};
                const auto r = inner.menu_button(
                    texts::kLanguageChip(language), look, "language_chip",
                    [&](gui::Ui& menu) { language_menu(menu, language, choice); });
                r.on_hover_text(gui, texts::kLanguageChipHover(language));
            });

            // The shortcut sheet.
            right.add_space(5.0f);
            // The button is highlighted as selected while the shortcut sheet is the pending modal.
            const bool sheet_open =
                app.pending_modal && std::holds_alternative<ShortcutSheetModal>(*app.pending_modal);
            ButtonLook sheet;
            sheet.font = FontId::proportional(9.5f);
            if (sheet_open) {
                sheet.text_color = palette.accent;
                sheet.fill = palette.accent.tint(28);
                sheet.selected = true;
            }
            const auto sheet_response =
                right.button(linux_key_text(texts::kShortcutsButton(language)), sheet, "shortcuts");
            sheet_response.on_hover_text(gui, linux_key_text(texts::kActiveKeymapHover.format(
                                                  language, keymap_display_name(app.keymap))));
            if (sheet_response.clicked)
                toggle_shortcut_sheet(app);

            // The quick tour.
            right.add_space(5.0f);
            ButtonLook tour;
            tour.font = FontId::proportional(9.5f);
            tour.text_color = palette.accent;
            // The fill is stronger while a tour is running. Clicking ends a running tour and
            // otherwise starts one.
            tour.fill = palette.accent.tint(app.tour ? 44 : 20);
            const auto tour_response = right.button(texts::kTourButton(language), tour, "tour");
            tour_response.on_hover_text(gui, texts::kTourHover(language));
            if (tour_response.clicked) {
                if (app.tour) {
                    app.tour.reset();
                } else {
                    start_quick_tour(app);
                }
            }

            // The figures line.
            right.add_space(6.0f);
            // The rate is read only when an engine exists; otherwise figures_line falls back to 48
            // kHz.
            const std::optional<std::uint32_t> rate =
                app.audio.engine ? std::optional<std::uint32_t>(app.audio.engine->device_rate)
                                 : std::nullopt;
            const std::string figures = figures_line(language, app.ram_mib, app.startup_ms, rate,
                                                     engine.latency_ms, engine.underrun_frames);
            // Any underrun turns the whole figures line to the accent colour.
            right.label(figures, FontId::proportional(10.0f),
                        engine.underrun_frames > 0 ? palette.accent : palette.text_muted);
        });
    });

    // What the language menu asked for, after the chip has been drawn.
    if (choice.language)
        switch_language(app, gui, *choice.language);
    // Both choices can be acted on in the same frame, and the language switch is applied first.
    if (choice.quick_setup)
        open_quick_setup(app, gui);
}

}  // namespace quillet::ui

// The rows every edit and generator dialog is built from.
#include "dialog_bodies.hpp"

#include <algorithm>
#include <string>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// Each column is the largest width over its own span: labels are measured in the body font, values
// in the value font. An empty span leaves that column at 0.
SliderColumns slider_columns(const gui::Gui& gui, std::span<const std::string_view> labels,
                             std::span<const std::string> values) {
    SliderColumns c;
    for (std::string_view l : labels)
        c.label = std::max(c.label, gui.text_size(l, gui.style().text.body).x);
    for (const std::string& v : values)
        c.value = std::max(c.value, gui.text_size(v, slider_value_font()).x);
    return c;
}

// In a fixed-width face, texts with the same number of characters measure the same. So measuring
// the range ends and the reset value bounds every value text of those lengths.
gui::FontId slider_value_font() {
    return gui::FontId::monospace(10.0f);
}

namespace {

void label_cell(gui::Ui& row, float width, std::string_view text, gui::Color colour) {
    // The cell takes the full height of the row, so the label's vertical centre lines up with the
    // slider and buttons beside it.
    const gui::Rect cell = row.allocate_rect({width, row.max_rect().height()});
    row.painter().text({cell.min.x, cell.center().y}, gui::kLeftCenter, text,
                       row.gui().style().text.body, colour);
}

}  // namespace

bool labeled_slider_row(ModalEnv& env, gui::Ui& ui, const SliderColumns& columns,
                        std::string_view label, float& value, float min, float max, float reset,
                        float width, std::string_view value_text, gui::Color fill) {
    bool changed = false;
    ui.horizontal([&](gui::Ui& row) {
        label_cell(row, columns.label, label, env.palette.text_faint);
        // Taken before `slider_row` moves the cursor: this is the slider's left edge, used below
        // for the track's ends.
        const float x = row.cursor().x;
        // The value text has a column of its own: the slider's read-out zone
        // is too narrow for "1.00× (+0%)" or "-14.0 LUFS".
        changed = slider_row(row, env.palette, value, fill, {}, min, max, reset, width).changed;
        // The value cell is right-aligned, so numbers of different lengths end at one edge.
        const gui::Rect cell = row.allocate_rect({columns.value, row.max_rect().height()});
        row.painter().text({cell.max.x, cell.center().y}, gui::kRightCenter, value_text,
                           slider_value_font(), env.palette.text_muted);
        // Probes find the cell by the text it shows, for example "value -14.0 LUFS".
        place(env, "value " + std::string(value_text), cell);
        // The row centres its items; the track runs 5 points inside the
        // slider's ends (see slider_row).
        const float y = row.max_rect().center().y;
        // A slider 200 wide starting at x 40 records a track from 45 to 235 at the row's centre
        // height.
        env.flags.slider_tracks.push_back({{x + 5.0f, y}, {x + width - 5.0f, y}});
    });
    return changed;
}

std::optional<std::size_t> preset_row(ModalEnv& env, gui::Ui& ui, const SliderColumns& columns,
                                      std::string_view label,
                                      std::span<const std::string_view> presets,
                                      gui::FunctionRef<bool(std::size_t)> active) {
    // Stays empty when no preset is clicked this frame.
    std::optional<std::size_t> clicked;
    const gui::Style& style = ui.gui().style();
    ui.horizontal([&](gui::Ui& row) {
        label_cell(row, columns.label, label, env.palette.text_faint);
        for (std::size_t i = 0; i < presets.size(); ++i) {
            gui::ButtonLook look;
            look.font = style.text.button;
            // `active` is asked once per preset on every frame, so the highlight follows the
            // caller's current value.
            if (active(i)) {
                look.fill = style.selection_fill;
                look.stroke = style.selection_stroke;
            }
            // The preset text doubles as the button's id.
            const gui::Response r = row.button(presets[i], look, presets[i]);
            // Names go by index: preset_0, preset_1 and so on.
            place(env, "preset_" + std::to_string(i), r.rect);
            if (r.clicked)
                clicked = i;
        }
    });
    return clicked;
}

void note_frame(ModalEnv& env, gui::Ui& ui, gui::FunctionRef<void(gui::Ui&)> content) {
    gui::FrameStyle frame;
    frame.fill = env.palette.base;
    frame.stroke = env.palette.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 5.0f;
    frame.inner_margin = {8.0f, 8.0f, 6.0f, 6.0f};
    ui.framed(frame, content);
}

bool choice(ModalEnv& env, gui::Ui& row, std::string name, std::string_view text, bool selected) {
    const bool clicked = row.selectable(text, selected, row.gui().style().text.body);
    // `last_item` is the rect of the selectable just drawn.
    place(env, std::move(name), row.last_item());
    return clicked;
}

void place(ModalEnv& env, std::string name, gui::Rect rect) {
    // Entries are appended in draw order, and a repeated name adds a second entry.
    env.flags.placed.emplace_back(std::move(name), rect);
}

void main_button(ModalEnv& env, gui::Ui& ui, std::string_view text, bool enabled) {
    gui::ButtonLook look;
    look.font = ui.gui().style().text.button;
    ui.horizontal([&](gui::Ui& row) {
        // The disabled state is set on the row, not on `ui`, so it covers only this button.
        row.set_enabled(enabled);
        const gui::Response r = row.button(text, look, "main_action");
        // The rect is recorded even when the button is disabled.
        env.flags.main_action_rect = r.rect;
        // Checking `enabled` as well keeps the apply flag off, whatever the button reports for a
        // disabled row.
        if (r.clicked && enabled)
            env.flags.apply = true;
    });
}

}  // namespace quillet::ui

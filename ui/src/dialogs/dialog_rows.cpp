// The rows every edit and generator dialog is built from.
#include "dialog_bodies.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

bool labeled_slider_row(ModalEnv& env, gui::Ui& ui, std::string_view label, float& value, float min,
                        float max, float reset, float width, std::string_view value_text,
                        gui::Color fill) {
    bool changed = false;
    ui.horizontal([&](gui::Ui& row) {
        row.label(label, row.gui().style().text.body, env.palette.text_faint);
        const float x = row.cursor().x;
        changed =
            slider_row(row, env.palette, value, fill, value_text, min, max, reset, width).changed;
        // The row centres its items; the track runs 5 points inside the
        // slider's ends (see slider_row).
        const float y = row.max_rect().center().y;
        env.flags.slider_tracks.push_back({{x + 5.0f, y}, {x + width - 5.0f, y}});
    });
    return changed;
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

void main_button(ModalEnv& env, gui::Ui& ui, std::string_view text, bool enabled) {
    gui::ButtonLook look;
    look.font = ui.gui().style().text.button;
    ui.horizontal([&](gui::Ui& row) {
        row.set_enabled(enabled);
        const gui::Response r = row.button(text, look, "main_action");
        env.flags.main_action_rect = r.rect;
        if (r.clicked && enabled)
            env.flags.apply = true;
    });
}

}  // namespace quillet::ui

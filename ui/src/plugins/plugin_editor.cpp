// The plug-in editor windows: the rules of their controls, then the drawing.
#include "quillet/ui/plugins/plugin_editor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillet/base/utf8.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/plugins/plugin_texts.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// [SECTION] Rules ---------------------------------------------------------------

gui::Vec2 plugin_editor_window_size(gui::Vec2 preferred) {
    // A width under 100 or a height under 80 counts as unsaid and gets 540 × 400. Other sizes are
    // clamped, so a preferred (440, 108) becomes (440, 220).
    const float w = preferred.x < 100.0f ? 540.0f : std::clamp(preferred.x, 320.0f, 1200.0f);
    const float h = preferred.y < 80.0f ? 400.0f : std::clamp(preferred.y, 220.0f, 900.0f);
    return {w, h};
}

namespace {

// Row height and gap serve both plugin_editor_preferred_size and the rows' layout, so the
// estimated size follows the drawn one.
constexpr float kRowHeight = 22.0f;
constexpr float kRowGap = 6.0f;
constexpr float kBodyMargin = 12.0f;
constexpr float kPreferredWidth = 440.0f;

// Equal or reversed bounds count as open, just like infinite ones.
bool finite_range(const EditorParameter& p) {
    return std::isfinite(p.min_value) && std::isfinite(p.max_value) && p.max_value > p.min_value;
}

}  // namespace

// With no parameters, one row is still counted. For example, 3 parameters give 24 + 3 × 28 = 108
// points of height at 440 points wide.
gui::Vec2 plugin_editor_preferred_size(std::size_t parameters) {
    const float rows = static_cast<float>(std::max<std::size_t>(parameters, 1));
    // Never under the 80 points below which a size counts as unsaid: a plug-in
    // with one control gets a small window, not the default one.
    return {kPreferredWidth, std::max(2 * kBodyMargin + rows * (kRowHeight + kRowGap), 80.0f)};
}

// If the info call fails, the parameter comes back default-constructed. Missing names become empty
// strings, and a choice whose call fails is skipped, so there may be fewer choices than
// choice_count.
EditorParameter read_editor_parameter(QuilletAuInstance* handle, std::uint32_t index) {
    EditorParameter p;
    QuilletAuParameterInfo info{};
    if (quillet_au_parameter_info(handle, index, &info) != 0)
        return p;
    p.name = base::replace_invalid_utf8(info.name != nullptr ? info.name : "");
    p.min_value = info.min_value;
    p.max_value = info.max_value;
    p.default_value = info.default_value;
    p.flags = info.flags;
    for (std::uint32_t c = 0; c < info.choice_count; ++c) {
        QuilletAuParameterChoice choice{};
        if (quillet_au_parameter_choice(handle, index, c, &choice) == 0) {
            p.choices.push_back(
                {base::replace_invalid_utf8(choice.label != nullptr ? choice.label : ""),
                 choice.value});
        }
    }
    return p;
}

// The toggled flag takes precedence over enumeration, and an enumeration with no readable choices
// falls back to a slider.
EditorControl editor_control(const EditorParameter& p) {
    if ((p.flags & QUILLET_AU_PARAMETER_TOGGLED) != 0)
        return EditorControl::Switch;
    if ((p.flags & QUILLET_AU_PARAMETER_ENUMERATION) != 0 && !p.choices.empty())
        return EditorControl::Choices;
    return EditorControl::Slider;
}

EditorRange editor_range(const EditorParameter& p) {
    EditorRange r;
    if (finite_range(p)) {
        r.min = p.min_value;
        r.max = p.max_value;
    } else {
        // A bound the plug-in leaves open: a range around the default that
        // holds it, one unit at least. It never reaches below zero from a
        // default that is not negative: such a value (a frequency, a time) may
        // not be meaningful there, and a filter handed a negative cut-off can
        // blow up.
        const float d = std::isfinite(p.default_value) ? p.default_value : 0.0f;
        // Here is an example of an open minimum with a default of 1000 and a maximum of 20000: the
        // span is 1000 and there is room above zero, so the range is 0 to 20000. With both bounds
        // open and a default of −5, the range is −10 to 0.
        const float span = std::max(std::fabs(d), 1.0f);
        const bool positive_room = !std::isfinite(p.max_value) || p.max_value > 0.0f;
        r.min = std::isfinite(p.min_value)   ? p.min_value
                : d >= 0.0f && positive_room ? 0.0f
                                             : d - span;
        r.max = std::isfinite(p.max_value) ? p.max_value : std::max(d + span, r.min + 1.0f);
        // This catches a range that comes out empty. For example, an open minimum with a default
        // of 3 and a maximum of 0 gives 0 to 0, and the maximum becomes 1.
        if (!(r.max > r.min))
            r.max = r.min + 1.0f;
    }
    // A range that reaches zero or below stays linear, even when the plug-in asks for a
    // logarithmic scale.
    r.logarithmic = (p.flags & QUILLET_AU_PARAMETER_LOGARITHMIC) != 0 && r.min > 0.0f;
    return r;
}

// The range is recomputed on each call and never cached, so it always matches the parameter passed
// in.
float editor_position(const EditorParameter& p, float value) {
    const EditorRange r = editor_range(p);
    return knob_position(value, r.min, r.max, r.logarithmic);
}

// Rounding an integer parameter can step outside the range, for example a minimum of 0.4 rounding
// to 0. The last clamp brings the value back inside.
float editor_value_at(const EditorParameter& p, float t) {
    const EditorRange r = editor_range(p);
    float v = knob_value_at(std::clamp(t, 0.0f, 1.0f), r.min, r.max, r.logarithmic);
    if ((p.flags & QUILLET_AU_PARAMETER_INTEGER) != 0)
        v = std::round(v);
    return std::clamp(v, r.min, r.max);
}

std::string editor_value_text(const EditorParameter& p, float value) {
    for (const auto& c : p.choices) {
        if (std::fabs(c.value - value) <= 1e-6f * std::max(1.0f, std::fabs(c.value)))
            return c.label;
    }
    if (!std::isfinite(value))
        return "—";
    if ((p.flags & QUILLET_AU_PARAMETER_INTEGER) != 0)
        return fmt::format("{:.0f}", value);
    const float a = std::fabs(value);
    if (a >= 1000.0f)
        return fmt::format("{:.0f}", value);
    if (a >= 100.0f)
        return fmt::format("{:.1f}", value);
    return fmt::format("{:.2f}", value);
}

// [SECTION] Drawing -------------------------------------------------------------

namespace {

// Reaches draw_editor through the C listing callback's `void*` context and collects one drawn
// record per open editor.
struct EditorPoll {
    gui::Gui& gui;
    const ThemePalette& palette;
    Language language;
    std::vector<PluginEditorDrawn> drawn;
};

// One parameter's row: its name, its control, the read-out. The control's
// rectangle is returned for the probe.
gui::Rect parameter_row(gui::Ui& ui, const ThemePalette& palette, QuilletAuInstance* handle,
                        std::uint32_t index) {
    // The parameter's description and current value are read again on every frame, so changes made
    // inside the plug-in show at once.
    const EditorParameter p = read_editor_parameter(handle, index);
    const float value = quillet_au_get_parameter(handle, index);
    gui::Rect control;
    ui.horizontal(
        [&](gui::Ui& row) {
            // The name column takes 38% of the row, at most 180 points.
            const float name_width = std::min(180.0f, row.available_size().x * 0.38f);
            row.label_truncated(p.name, gui::FontId::proportional(11.5f), palette.text,
                                {name_width, kRowHeight});
            const gui::Vec2 start = row.cursor();
            switch (editor_control(p)) {
                case EditorControl::Switch: {
                    // The switch is on when the value is above the midpoint of the range, and
                    // toggling it writes exactly the maximum or the minimum.
                    const float mid = (editor_range(p).min + editor_range(p).max) / 2;
                    bool on = value > mid;
                    if (toggle_switch(row, palette, on, palette.accent).changed) {
                        const EditorRange r = editor_range(p);
                        quillet_au_set_parameter(handle, index, on ? r.max : r.min);
                    }
                    break;
                }
                case EditorControl::Choices: {
                    gui::ButtonLook look;
                    look.font = gui::FontId::proportional(11.0f);
                    // The button shows the current value's text. A menu entry is marked selected
                    // only when its value is exactly equal to the current one.
                    row.menu_button(editor_value_text(p, value), look,
                                    "choices_" + std::to_string(index), [&](gui::Ui& menu) {
                                        for (const auto& c : p.choices) {
                                            if (menu.selectable(c.label, c.value == value,
                                                                gui::FontId::proportional(11.5f))) {
                                                quillet_au_set_parameter(handle, index, c.value);
                                                menu.close_menu();
                                            }
                                        }
                                    });
                    break;
                }
                case EditorControl::Slider: {
                    // The slider works in 0..1 positions and leaves 46 points for the read-out,
                    // with a width of at least 60.
                    float t = editor_position(p, value);
                    const float t_default = editor_position(p, p.default_value);
                    const float width = std::max(row.available_size().x - 46.0f, 60.0f);
                    if (slider_row(row, palette, t, palette.accent, editor_value_text(p, value),
                                   0.0f, 1.0f, t_default, width)
                            .changed) {
                        // A double-click asks for the default itself, exactly.
                        const float v = t == t_default ? p.default_value : editor_value_at(p, t);
                        quillet_au_set_parameter(handle, index, v);
                    }
                    break;
                }
            }
            // The control's rectangle runs from where the name column ends to the furthest point
            // the row reached, across the full row height.
            control = gui::Rect{{start.x, row.max_rect().min.y},
                                {row.min_rect().max.x, row.max_rect().max.y}};
        },
        kRowHeight);
    return control;
}

void draw_editor(EditorPoll& poll, QuilletAuInstance* handle, const char* title, bool raise) {
    const std::uint32_t count = quillet_au_parameter_count(handle);
    PluginEditorDrawn drawn;
    drawn.handle = handle;
    drawn.title = base::replace_invalid_utf8(title != nullptr ? title : "");
    // The window id comes from the handle's address, so each instance keeps its own window state
    // for as long as the handle lives.
    drawn.window_id = fmt::format("plugin_editor_{}", static_cast<const void*>(handle));
    drawn.raised = raise;
    gui::ToolWindow window;
    window.title = drawn.title;
    window.id = drawn.window_id;
    // The size is worked out from the parameter count and used only as the window's initial size.
    window.initial_size = plugin_editor_window_size(plugin_editor_preferred_size(count));
    window.raise = raise;
    window.font = poll.gui.style().text.body;
    gui::ToolWindow::Placement placed;
    // `placed` is filled in by tool_window and read after it returns, for the frame and close
    // button.
    window.placed = &placed;
    const bool open = poll.gui.tool_window(window, [&](gui::Ui& ui) {
        drawn.body = ui.max_rect();
        ui.set_item_spacing({6.0f, kRowGap});
        // With no parameters, a notice is shown and the loop below draws nothing.
        if (count == 0) {
            ui.label(texts::kEditorNoControls(poll.language), gui::FontId::proportional(11.5f),
                     poll.palette.text_muted);
        }
        for (std::uint32_t i = 0; i < count; ++i)
            drawn.controls.push_back(parameter_row(ui, poll.palette, handle, i));
    });
    drawn.frame = placed.frame;
    drawn.close_button = placed.close_button;
    // Closing the tool window also closes the plug-in's window.
    if (!open)
        quillet_au_close_window(handle);
    poll.drawn.push_back(std::move(drawn));
}

}  // namespace

// Lists the open editors through the host and draws one window for each, in the order the host
// reports them. It returns their drawn records in the same order.
std::vector<PluginEditorDrawn> show_plugin_editor_windows(gui::Gui& gui,
                                                          const ThemePalette& palette,
                                                          Language language) {
    EditorPoll poll{gui, palette, language, {}};
    quillet_au_list_open_editors(
        [](void* context, QuilletAuInstance* handle, const char* title, bool raise) {
            draw_editor(*static_cast<EditorPoll*>(context), handle, title, raise);
        },
        &poll);
    return std::move(poll.drawn);
}

}  // namespace quillet::ui

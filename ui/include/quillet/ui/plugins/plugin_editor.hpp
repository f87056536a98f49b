// The plug-in editor windows: one window inside Quillet per open editor of the
// plug-in host, with one control per parameter (a slider over the parameter's
// range, logarithmic where the port asks for it, in whole steps for integer
// ports; a switch for toggled ports; a menu of the labelled values for
// enumerations). A double-click puts a control back to its default; the value
// is shown as text beside it.
//
// A moved control goes to the plug-in at once (`quillet_au_set_parameter`,
// which marks its state dirty); the frame's periodic plug-in state pass then
// copies the state into the slot. Closing a window closes the editor
// (`quillet_au_close_window`). Windows are known by their instance, never by
// their title: two editors with one title are two windows.
//
// Interface thread only. The rules of the controls are plain functions below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillet/gui/geometry.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

// What one editor window showed in a frame, for the tests and the window
// test's probe.
struct PluginEditorDrawn {
    QuilletAuInstance* handle = nullptr;
    std::string title;
    std::string window_id;
    bool raised = false;
    // The window's frame and close button, the body's region, and each
    // parameter's control, in parameter order.
    gui::Rect frame;
    gui::Rect close_button;
    gui::Rect body;
    std::vector<gui::Rect> controls;
};

// Draws every open editor, in opening order, and closes those whose close
// button was clicked.
std::vector<PluginEditorDrawn> show_plugin_editor_windows(gui::Gui& gui,
                                                          const ThemePalette& palette,
                                                          Language language);

// ---- the rules, apart from drawing ----

// The window's content size from the editor's preferred size: a width under 100
// gives 540, else it is clamped to 320..1200; a height under 80 gives 400, else
// it is clamped to 220..900.
gui::Vec2 plugin_editor_window_size(gui::Vec2 preferred);
// The generic editor's preferred size for `parameters` controls.
gui::Vec2 plugin_editor_preferred_size(std::size_t parameters);

// One parameter as the editor presents it (names with invalid UTF-8 repaired).
struct EditorParameter {
    std::string name;
    float min_value = 0.0f;
    float max_value = 1.0f;
    float default_value = 0.0f;
    std::uint32_t flags = 0;  // QUILLET_AU_PARAMETER_*
    struct Choice {
        std::string label;
        float value = 0.0f;
    };
    std::vector<Choice> choices;
};
// The parameter `index` of a live instance.
EditorParameter read_editor_parameter(QuilletAuInstance* handle, std::uint32_t index);

enum class EditorControl : std::uint8_t { Slider, Switch, Choices };
// Toggled ports get a switch; enumerations with labelled values a menu of them;
// everything else a slider.
EditorControl editor_control(const EditorParameter& p);

// The slider's range: the port's bounds, or where one is missing (a bound the
// plug-in does not state) a range around the default. Logarithmic only when
// the port says so and the range is positive.
struct EditorRange {
    float min = 0.0f;
    float max = 1.0f;
    bool logarithmic = false;
};
EditorRange editor_range(const EditorParameter& p);
// The slider's position of `value`, 0..1.
float editor_position(const EditorParameter& p, float value);
// The value at slider position t (0..1): on the logarithmic scale where the
// range is one, rounded to a whole number for integer ports.
float editor_value_at(const EditorParameter& p, float t);
// The value as the control's read-out: a labelled value's label, whole
// numbers for integer ports, else three significant figures or so.
std::string editor_value_text(const EditorParameter& p, float value);

}  // namespace quillet::ui

// The light and dark palettes, and how a theme sets the look of the toolkit.
#pragma once

#include "quillet/gui/color.hpp"
#include "quillet/gui/style.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

// 22 opaque colours and the dark flag; every program-drawn widget reads them.
struct ThemePalette {
    gui::Color base;
    gui::Color faint;
    gui::Color surface_alt;
    gui::Color surface;
    gui::Color control;
    gui::Color groove;
    gui::Color hover;
    gui::Color pressed;
    gui::Color border;
    gui::Color border_strong;
    gui::Color grid;
    gui::Color line;
    gui::Color text;
    gui::Color text_muted;
    gui::Color text_faint;
    gui::Color accent;
    gui::Color selection_tint;
    gui::Color green;
    gui::Color amber;
    gui::Color red;
    gui::Color blue;
    gui::Color accent_bright;
    bool is_dark = false;

    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

ThemePalette palette_for(bool dark);
// The toolkit style of a palette: widget states, selection, windows, spacing
// and text styles.
gui::Style style_for(const ThemePalette& palette);
// Sets the toolkit's style for the theme and returns its palette.
ThemePalette apply_theme(gui::Gui& gui, bool dark);

}  // namespace quillet::ui

// The window's own chrome: the menu row with the window buttons, the top
// chrome's title and transport rows, and the status bar. The drawing functions
// take the frame's copies of the palette and the language; the geometry and
// texts are plain functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillet/core/project.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Gui;
class Ui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

// The window has no system frame: a menu row runs across the very top, with
// minimise, maximise and close at its right end.
inline constexpr float kMenuRowHeight = 24.0f;
inline constexpr float kWindowButtonWidth = 40.0f;
// Rows of the top chrome under the menu row.
inline constexpr float kTitleRowHeight = 26.0f;
inline constexpr float kTitleButtonHeight = 22.0f;
inline constexpr float kTransportRowHeight = 34.0f;
// Room at the title row's left kept empty, where the design placed the system's
// window buttons.
inline constexpr float kTitleLeftGap = 74.0f;

// The title row's drag strip inside the top panel's content rectangle.
gui::Rect title_strip_rect(gui::Rect content);
// "Quillet — {name}", with " •" while there are unsaved changes.
std::string window_title_text(const core::Project& project);
// The horizontal centre of a title `width` wide between the title bounds,
// centred on the window and kept 14 points from the bounds; none when there is
// no room (the title is then left out).
std::optional<float> title_center_x(float left_bound, float right_bound, float content_center,
                                    float width);

void show_menu_row(App& app, gui::Gui& gui, const ThemePalette& palette, Language language);
// The installed menus at the left of the menu row, walked by pointer and keys,
// and the About box. With `items_locked` every item is shown disabled (while
// the quick setup is open: a command would drop it).
void show_menu_bar_menus(gui::Gui& gui, gui::Ui& row, Language language, bool items_locked);
void show_top_chrome(App& app, gui::Gui& gui, gui::Ui& ui, const ThemePalette& palette,
                     Language language);

// ---- status bar ----

// Width of the status text: what the row leaves after 460 points, at least 110.
float status_text_width(float available_width);

enum class ActivityDot { Red, Green, Faint };
// Red for an error status or a running recording, green while playing, else faint.
ActivityDot activity_dot(bool status_is_error, bool recording, bool playing);

// "RAM {:.1} MB  ·  Init {:.0}ms  ·  {:.1} kHz{}  ·  {} underruns": the device
// rate is 48 kHz without an engine; the delay-compensation part appears while an
// engine runs with at least 0.05 ms of latency.
std::string figures_line(Language language, double ram_mib, double startup_ms,
                         std::optional<std::uint32_t> device_rate, float latency_ms,
                         std::uint64_t underrun_frames);

void status_bar_closure(App& app, gui::Gui& gui, gui::Ui& ui, const ThemePalette& palette,
                        Language language);

}  // namespace quillet::ui

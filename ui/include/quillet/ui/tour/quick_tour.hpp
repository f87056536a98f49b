// The quick tour: six steps that each point at one area of the window (tools,
// transport, track headers, timeline, effects inspector, meters), dim the rest
// and explain the area in a card beside it, with an arrow from the card to
// the area. The screen is the window below the menu row, which stays usable.
//
// The rules are plain functions over plain records, tested by tables: the
// keys, the target of a step, the glide of the highlight, the card's placement
// and the texts of a step. `draw_quick_tour` (frame.hpp) draws with them;
// `start_quick_tour` (app.hpp) starts a tour; `end_quick_tour` ends one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet/gui/geometry.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/ui/app/preferences.hpp"
#include "quillet/ui/app/tour.hpp"

namespace quillet::gui {
class Gui;
}  // namespace quillet::gui

namespace quillet::ui {

struct App;

inline constexpr std::uint64_t kTourSteps = 6;
// The card's width at most, the height placement assumes, and the margin
// between card, highlight and screen edges.
inline constexpr float kTourCardMaxWidth = 348.0f;
inline constexpr float kTourCardHeight = 228.0f;
inline constexpr float kTourMargin = 14.0f;

// The keys of this frame: Escape ends the tour (whatever else was pressed);
// Right or Enter moves on, and past the last step ends it; Left moves back
// from above the first step.
struct TourKeys {
    std::uint64_t step = 0;
    bool end = false;
    friend bool operator==(const TourKeys&, const TourKeys&) = default;
};
TourKeys tour_keys(std::uint64_t step, std::span<const gui::KeyEvent> events);

// The window below the menu row, each coordinate rounded to 1/32 point.
gui::Rect tour_screen(gui::Rect window, float menu_row_height);

// The highlight the step aims at: the area its panel recorded (steps past the
// last use the last step's), or a 320 × 120 rectangle centred on the screen
// when that area was never drawn; grown by 5 points (tools, transport, meters)
// or 3 (headers, timeline, inspector), and kept 2 points inside the screen.
gui::Rect tour_target(std::uint64_t step, const TourHighlightRects& recorded, gui::Rect screen);

// One frame of the highlight's glide towards the target: the fraction
// 1 − e^(−16·dt) of the way (dt clamped to 4..50 ms), or the target itself
// when there is no previous highlight or it is within 0.75 point (the sum of
// the four coordinates' distances). `moving` asks for another frame.
struct TourGlide {
    gui::Rect highlight;
    bool moving = false;
};
TourGlide glide_highlight(std::optional<gui::Rect> last, gui::Rect target, float dt);

// std::clamp with its lower bound above the upper one is undefined; here the
// lower bound wins, so a card that cannot fit keeps the top-left margin.
float clamp_low_wins(float value, float low, float high);

enum class ArrowEdge : std::uint8_t { Top, Bottom, Left, Right };

// Where the card goes: right of the track headers (step 2) or left of the
// inspector (step 4) when there is room, otherwise centred under the target,
// or over it when only that fits. `arrow` is the arrow's position along the
// edge (x on the top and bottom edges, y on the side edges).
struct TourCardPlacement {
    gui::Vec2 top_left;
    float width = 0.0f;
    ArrowEdge edge = ArrowEdge::Top;
    float arrow = 0.0f;
};
TourCardPlacement place_tour_card(std::uint64_t step, gui::Rect target, gui::Rect screen);

// A key chip and its label.
struct TourPair {
    std::string keys;
    std::string label;
};
struct TourStepText {
    std::string title;
    std::string body;
    std::vector<TourPair> pairs;
};
// The step's texts in the language. The keys it names, in its chips and its
// body, are the active keymap preset's (`preset_key_names` where the presets
// differ). Key chips stay in their designed form (shown in Linux form).
TourStepText tour_step_text(std::uint64_t step, Language language, KeymapPreset keymap);

// Ends the tour: no tour, then "1" written to tour_seen_v1.txt (failures are
// ignored; without a data directory nothing is written).
void end_quick_tour(App& app);

// Where the last drawn frame put the card and its buttons (tests and the
// window test's probe aim at them).
struct TourCardRects {
    gui::Rect card;
    gui::Rect close;
    gui::Rect end;
    gui::Rect next;
    // Empty on the first step.
    gui::Rect back;
};
const TourCardRects& tour_card_rects(gui::Gui& gui);

}  // namespace quillet::ui

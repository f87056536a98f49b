// Index:
//   [SECTION] Rules
//   [SECTION] Knob
//   [SECTION] Slider row
//   [SECTION] Toggle switch
//   [SECTION] Gain-reduction meter
//   [SECTION] Chip
#include "quillet/ui/widgets/widgets.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "quillet/gui/gui.hpp"

namespace quillet::ui {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Maps t in 0..1 onto 3π/4..9π/4, a 270° sweep clockwise on screen from lower left to lower right.
// t = 0.5 gives 3π/2, straight up.
float knob_angle(float t) {
    return 3.0f * kPi / 4.0f + t * 3.0f * kPi / 2.0f;
}

}  // namespace

// [SECTION] Rules ---------------------------------------------------------------

float knob_position(float value, float min, float max, bool logarithmic) {
    // Linear case: 0.5 in 0..2 → 0.25. Log case, used only when min > 0: 1000 in 20..20000 → ln 50
    // / ln 1000 ≈ 0.566. The 1e-6 floor keeps min == max from dividing by zero.
    float t = 0.0f;
    if (logarithmic && min > 0.0f) {
        t = std::log(value / min) / std::log(max / min);
    } else {
        t = (value - min) / std::max(max - min, 0.000001f);
    }
    // A value outside the range (or not a number) sits at the nearest end.
    if (!(t >= 0.0f))
        return 0.0f;
    return std::min(t, 1.0f);
}

// The inverse of knob_position for the same range and scale.
float knob_value_at(float t, float min, float max, bool logarithmic) {
    if (logarithmic && min > 0.0f)
        return min * std::pow(max / min, t);
    return min + (max - min) * t;
}

// Movements under 0.01 px, or NaN, give nullopt so the caller leaves the value untouched. Each
// pixel moves 0.0055 of the knob's travel, about 182 px for the full range, or 0.22 of that with
// fine on. Dragging up, with negative dy, raises the value.
std::optional<float> knob_drag(float value, float dy, bool fine, float min, float max,
                               bool logarithmic) {
    if (!(std::fabs(dy) > 0.01f))
        return std::nullopt;
    const float s = fine ? 0.22f : 1.0f;
    const float t = knob_position(value, min, max, logarithmic);
    const float t2 = std::clamp(t - 0.0055f * dy * s, 0.0f, 1.0f);
    return knob_value_at(t2, min, max, logarithmic);
}

// 14 segments per radian, held to 4–48, with NaN giving 4. The full 3π/2 sweep would need 66 and
// is capped at 48.
int knob_arc_segments(float start, float end) {
    const float n = std::ceil(std::fabs(end - start) * 14.0f);
    if (!(n >= 4.0f))
        return 4;
    return static_cast<int>(std::min(n, 48.0f));
}

std::optional<float> slider_value_at(float x, float press_x, float left, float width, float min,
                                     float max) {
    // A quick drag can leave the read-out's limit behind between two frames;
    // the press decides whether the gesture is the track's.
    const float limit = left + width + 4.0f;
    // The gesture is rejected only when both the press and the current x lie more than 4 px past
    // the track's end.
    if (!(press_x <= limit) && !(x <= limit))
        return std::nullopt;
    // The track is inset 5 px at each end, and the length floor of 1 px avoids dividing by zero or
    // a negative length.
    const float start = left + 5.0f;
    const float length = (left + width - 5.0f) - start;
    const float t = std::clamp((x - start) / std::max(length, 1.0f), 0.0f, 1.0f);
    return min + (max - min) * t;
}

float gain_reduction_fraction(float gain_reduction_db) {
    // Reduction arrives as negative dB: -6 → 6 → 0.25, and positive values give 0. The NaN check
    // is needed because clamping passes a NaN through.
    const float amount = std::clamp(-gain_reduction_db, 0.0f, 24.0f);
    return std::isnan(amount) ? 0.0f : amount / 24.0f;
}

std::string gain_reduction_text(float gain_reduction_db) {
    // The sign is always shown, e.g. "-6.0 dB", and 0 prints as "+0.0 dB".
    return fmt::format("{:+.1f} dB", gain_reduction_db);
}

// The colour for a label drawn on a fill of palette.text.
gui::Color label_on_text_fill(const ThemePalette& palette) {
    return palette.is_dark ? palette.base : gui::Color::white();
}

// Unselected chips sit on the surface colour. Selected, enabled chips fill with the text colour
// and a contrasting label. Selected, disabled chips use the groove fill.
ChipLook chip_look(const ThemePalette& palette, bool selected, bool enabled) {
    if (!selected)
        return {palette.surface, palette.border, enabled ? palette.text_muted : palette.text_faint};
    if (enabled)
        return {palette.text, palette.text, label_on_text_fill(palette)};
    return {palette.groove, palette.border_strong, palette.text_faint};
}

// [SECTION] Knob ----------------------------------------------------------------

gui::Color knob_label_colour(const ThemePalette& palette) {
    // `text_faint` reads at about 3:1 on a card; the captions name the knobs
    // and must read as well as the panel's other captions.
    return palette.text_muted;
}

// Holds at most 49 points, which is the 48-segment cap from knob_arc_segments plus one. A
// non-positive or NaN width, or a transparent colour, draws nothing.
void knob_arc(const gui::Painter& painter, float width, gui::Color colour, gui::Vec2 centre,
              float radius, float start, float end) {
    if (!(width > 0.0f) || colour.a == 0)
        return;
    const int n = knob_arc_segments(start, end);
    gui::Vec2 points[49];
    for (int i = 0; i <= n; ++i) {
        const float a = start + (end - start) * static_cast<float>(i) / static_cast<float>(n);
        points[i] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
    }
    painter.polyline(std::span<const gui::Vec2>(points, static_cast<std::size_t>(n + 1)), width,
                     colour, false);
}

gui::Response knob(gui::Ui& ui, const ThemePalette& palette, float& value, bool logarithmic,
                   bool bipolar, gui::Color arc_colour, std::string_view label, float min,
                   float max, float default_value, float diameter, std::string_view value_text) {
    // 14 px below the dial for the value read-out, or 26 px with a label line. The width is never
    // under 52 px.
    const float height = diameter + (label.empty() ? 14.0f : 26.0f);
    gui::Response r = ui.allocate({std::max(diameter, 52.0f), height}, gui::Sense::ClickAndDrag,
                                  ui.next_auto_id());
    // A double-click resets to the default, and any drag in that same frame is ignored.
    if (r.double_clicked) {
        value = default_value;
        r.changed = true;
    } else if (r.dragged) {
        const bool fine = ui.gui().input().modifiers.shift;
        if (auto v = knob_drag(value, r.drag_delta.y, fine, min, max, logarithmic)) {
            value = *v;
            r.changed = true;
        }
    }

    const gui::Painter p = ui.painter();
    const float cx = r.rect.center().x;
    // The dial sits 2 px below the top of the allocated rect.
    const float cy = r.rect.min.y + diameter / 2 + 2.0f;
    const float radius = 0.44f * diameter;
    const bool lit = r.hovered || r.dragged;
    // The groove always spans the full 270° track.
    knob_arc(p, 2.2f, palette.groove, {cx, cy}, radius, 3.0f * kPi / 4.0f, 9.0f * kPi / 4.0f);
    const float t = knob_position(value, min, max, logarithmic);
    // A bipolar knob lights its arc from the default value's position. Otherwise the arc starts at
    // the track's beginning. min and max order the ends so the arc always sweeps upward in angle.
    const float origin = bipolar ? knob_angle(knob_position(default_value, min, max, logarithmic))
                                 : 3.0f * kPi / 4.0f;
    const float at = knob_angle(t);
    if (std::fabs(at - origin) > 0.01f)
        knob_arc(p, 2.3f, arc_colour, {cx, cy}, radius, std::min(origin, at), std::max(origin, at));
    const float body = radius - 3.2f;
    p.circle_filled({cx, cy}, body, palette.control);
    p.circle_stroke({cx, cy}, body, 1.0f, lit ? palette.border_strong : palette.border);
    const gui::Vec2 dir{std::cos(at), std::sin(at)};
    // The pointer runs from 25% to 80% of the body radius.
    p.line({cx + dir.x * 0.25f * body, cy + dir.y * 0.25f * body},
           {cx + dir.x * 0.8f * body, cy + dir.y * 0.8f * body}, 1.8f, palette.text);
    p.text({cx, cy + radius + 7.0f}, gui::kCenterCenter, value_text, gui::FontId::monospace(10.0f),
           lit ? palette.text : palette.text_muted);
    if (!label.empty()) {
        p.text({cx, cy + radius + 19.0f}, gui::kCenterCenter, label, kKnobLabelFont,
               knob_label_colour(palette));
    }
    return r;
}

// [SECTION] Slider row ----------------------------------------------------------

gui::Response slider_row(gui::Ui& ui, const ThemePalette& palette, float& value,
                         gui::Color fill_colour, std::string_view value_text, float min, float max,
                         float default_value, float width) {
    // 46 extra pixels to the right of the track hold the read-out.
    const float extra = value_text.empty() ? 0.0f : 46.0f;
    gui::Response r =
        ui.allocate({width + extra, 18.0f}, gui::Sense::ClickAndDrag, ui.next_auto_id());
    if (r.double_clicked) {
        value = default_value;
        r.changed = true;
    } else if ((r.dragged || r.clicked) && r.interact_pos) {
        // The press point is used when known, otherwise the current point.
        const float press_x = r.press_origin ? r.press_origin->x : r.interact_pos->x;
        if (auto v = slider_value_at(r.interact_pos->x, press_x, r.rect.min.x, width, min, max)) {
            value = *v;
            r.changed = true;
        }
    }

    const gui::Painter p = ui.painter();
    const float start = r.rect.min.x + 5.0f;
    const float end = r.rect.min.x + width - 5.0f;
    const float cy = r.rect.center().y;
    const float t = std::clamp((value - min) / std::max(max - min, 0.000001f), 0.0f, 1.0f);
    // A NaN value puts the handle at the track's start.
    const float xv = start + (std::isnan(t) ? 0.0f : t) * (end - start);
    p.rect_filled({{start, cy - 2.0f}, {end, cy + 2.0f}}, 2.0f, palette.groove);
    // The coloured fill appears only once it would be more than 1 px long.
    if (xv - start > 1.0f)
        p.rect_filled({{start, cy - 2.0f}, {xv, cy + 2.0f}}, 2.0f, fill_colour);
    const bool lit = r.hovered || r.dragged;
    p.circle_filled({xv, cy}, lit ? 6.0f : 5.5f, palette.control);
    p.circle_stroke({xv, cy}, lit ? 6.0f : 5.5f, 1.1f,
                    r.dragged ? fill_colour : palette.border_strong);
    if (!value_text.empty()) {
        p.text({r.rect.max.x, cy}, gui::kRightCenter, value_text, gui::FontId::monospace(10.0f),
               palette.text_muted);
    }
    return r;
}

// [SECTION] Toggle switch -------------------------------------------------------

gui::Response toggle_switch(gui::Ui& ui, const ThemePalette& palette, bool& on,
                            gui::Color on_colour) {
    const gui::Id id = ui.next_auto_id();
    gui::Response r = ui.allocate({28.0f, 15.0f}, gui::Sense::Click, id);
    if (r.clicked) {
        on = !on;
        r.changed = true;
    }
    // animate_bool uses the same id as the allocation, so the eased 0..1 state follows this switch
    // and slides the knob between x0 and x1.
    const float p_on = ui.gui().animate_bool(id, on);
    const gui::Painter p = ui.painter();
    // Half the height rounded down, e.g. 15 → 7, with a cap of 255.
    const float rounding = std::min(std::floor(r.rect.height() / 2), 255.0f);
    const gui::Color fill = on ? on_colour : (r.hovered ? palette.border_strong : palette.groove);
    p.rect_filled(r.rect, rounding, fill);
    p.rect_stroke(r.rect, rounding, 1.0f, on ? on_colour : palette.border);
    const float x0 = r.rect.min.x + 7.5f;
    const float x1 = r.rect.max.x - 7.5f;
    const gui::Vec2 knob_at{x0 + (x1 - x0) * p_on, r.rect.center().y};
    p.circle_filled(knob_at, 5.5f, gui::Color::white());
    p.circle_stroke(knob_at, 5.5f, 0.6f, palette.border);
    return r;
}

// [SECTION] Gain-reduction meter ------------------------------------------------

void gain_reduction_meter(gui::Ui& ui, const ThemePalette& palette, float gain_reduction_db,
                          float width) {
    const gui::Rect rect = ui.allocate_rect({width, 18.0f});
    const gui::Painter p = ui.painter();
    p.rect_filled(rect, 4.0f, palette.groove);
    p.rect_stroke(rect, 4.0f, 1.0f, palette.border);
    const float a = gain_reduction_fraction(gain_reduction_db);
    // The threshold equals about 0.1 dB (0.004 × 24). The bar grows leftward from the right edge,
    // inset 2 px.
    if (a > 0.004f) {
        const float right = rect.max.x - 2.0f;
        const float left = right - (right - (rect.min.x + 2.0f)) * a;
        p.rect_filled({{left, rect.min.y + 2.0f}, {right, rect.max.y - 2.0f}}, 2.0f, palette.amber);
    }
    const float cy = rect.center().y;
    p.text({rect.min.x + 8.0f, cy}, gui::kLeftCenter, "GR", gui::FontId::monospace(9.5f),
           palette.text_faint);
    p.text({rect.max.x - 8.0f, cy}, gui::kRightCenter, gain_reduction_text(gain_reduction_db),
           gui::FontId::monospace(10.0f), palette.text);
}

// [SECTION] Chip ----------------------------------------------------------------

bool chip(gui::Ui& ui, const ThemePalette& palette, std::string_view label, bool selected,
          bool enabled) {
    const ChipLook look = chip_look(palette, selected, enabled);
    gui::ButtonLook b;
    b.font = gui::FontId::proportional(10.5f);
    b.fill = look.fill;
    b.stroke = look.outline;
    b.stroke_width = 1.0f;
    b.rounding = 4.0f;
    b.text_color = look.text;
    // Each call draws a fresh auto id into the button's id, so chips with the same label stay
    // distinct. Only the click is reported back.
    const gui::Response r = ui.button(label, b, fmt::format("chip#{}", ui.next_auto_id()));
    return r.clicked;
}

}  // namespace quillet::ui

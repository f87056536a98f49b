/*
 * Draws an interactive three-band parametric EQ graph and converts between pixels and EQ values.
 * EqGraphGeometry maps frequency on a logarithmic axis from 20 Hz to 20 kHz, and gain on a linear
 * ±18 dB axis, into a rectangle inset from the allocated one, and maps pointer positions back. A
 * handle table ties each draggable handle to a frequency and gain member pair and a frequency
 * range. eq_curve_graph hit-tests a handle when a drag starts and keeps its index in gui storage
 * under the widget id until the drag stops. It writes the dragged values into the config, then
 * paints the grid, a 64-bin spectrum, the response curve of freshly designed biquads, and the
 * numbered handles.
 */
#include "quillet/ui/fx_panel/eq_curve_graph.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillet/dsp/parametric_eq.hpp"
#include "quillet/gui/gui.hpp"

namespace quillet::ui {
namespace {

// Natural log of 1000, the ratio 20000 / 20, so a fraction t in [0, 1] maps to 20 · e^(kLn1000 ·
// t) across the three decades from 20 Hz to 20 kHz.
constexpr float kLn1000 = 6.9077554f;

// The member pointers choose which config fields a handle edits; low and high bound the frequency
// a drag can set.
struct HandleField {
    float settings::ParametricEqConfig::*frequency;
    float settings::ParametricEqConfig::*gain;
    float low;
    float high;
};
// Indexed directly by handle number, so every handle passed to the functions below must lie in
// 0..kEqHandleCount-1. The ranges overlap: 40–400, 250–6000 and 2500–16000 Hz.
constexpr HandleField kHandles[kEqHandleCount] = {
    {&settings::ParametricEqConfig::low_freq_hz, &settings::ParametricEqConfig::low_gain_db, 40.0f,
     400.0f},
    {&settings::ParametricEqConfig::mid_freq_hz, &settings::ParametricEqConfig::mid_gain_db, 250.0f,
     6000.0f},
    {&settings::ParametricEqConfig::high_freq_hz, &settings::ParametricEqConfig::high_gain_db,
     2500.0f, 16000.0f},
};

// Matched to kGridLabels by position: the entry 1000 is printed as "1k".
constexpr float kGridFrequencies[] = {50, 100, 250, 500, 1000, 2500, 5000, 10000};
constexpr const char* kGridLabels[] = {"50", "100", "250", "500", "1k", "2.5k", "5k", "10k"};

}  // namespace

EqGraphGeometry EqGraphGeometry::of(gui::Rect graph) {
    // The plot area is the allocated rect inset 6 px on the left and right and 8 px on the top and
    // bottom.
    return {graph.min.x + 6.0f, graph.max.x - 6.0f, graph.min.y + 8.0f, graph.max.y - 8.0f};
}

float EqGraphGeometry::x(float hz) const {
    // Example: 1000 Hz gives ln(50) / ln(1000) ≈ 3.912 / 6.908 ≈ 0.566 of the width. A NaN passes
    // through both clamps unchanged and is caught below.
    const float f = std::clamp(hz, 20.0f, 20000.0f);
    const float t = std::clamp(std::log(f / 20.0f) / kLn1000, 0.0f, 1.0f);
    // A frequency that is not a number sits at the left edge.
    return left + width() * (std::isnan(t) ? 0.0f : t);
}

float EqGraphGeometry::y(float db) const {
    const float g = std::clamp(db, -18.0f, 18.0f);
    // Gain maps linearly: 0 dB gives t = 0.5 (mid height), +18 dB the top, −18 dB the bottom. A
    // NaN gain lands at mid height.
    const float t = std::clamp((g + 18.0f) / 36.0f, 0.0f, 1.0f);
    return bottom - height() * (std::isnan(t) ? 0.5f : t);
}

float EqGraphGeometry::frequency_at(float px, int handle) const {
    // Inverse of x(). The width floor of 1 avoids dividing by zero on a collapsed rect, and the
    // result is clamped to the handle's range. For example, the pointer at the far left gives 20
    // Hz, which the high handle turns into 2500 Hz.
    const float t = std::clamp((px - left) / std::max(width(), 1.0f), 0.0f, 1.0f);
    const float f = 20.0f * std::exp(kLn1000 * t);
    const auto [low, high] = eq_handle_range(handle);
    return std::clamp(f, low, high);
}

float EqGraphGeometry::gain_at(float py) const {
    const float t = std::clamp((bottom - py) / std::max(height(), 1.0f), 0.0f, 1.0f);
    // Inverse of y(): a pointer three quarters of the way up gives 0.75 · 36 − 18 = 9 dB.
    return std::clamp(t * 36.0f - 18.0f, -18.0f, 18.0f);
}

gui::Vec2 eq_handle_value(const settings::ParametricEqConfig& eq, int handle) {
    const HandleField& h = kHandles[handle];
    return {eq.*(h.frequency), eq.*(h.gain)};
}

std::pair<float, float> eq_handle_range(int handle) {
    return {kHandles[handle].low, kHandles[handle].high};
}

std::optional<int> eq_hit_handle(const EqGraphGeometry& g, const settings::ParametricEqConfig& eq,
                                 gui::Vec2 pointer) {
    std::optional<int> best;
    // Only handles whose drawn centre lies within kEqHandleReach pixels of the pointer can be
    // picked; distance is measured in screen space, not in Hz or dB.
    float best_distance = kEqHandleReach;
    for (int i = 0; i < kEqHandleCount; ++i) {
        const gui::Vec2 v = eq_handle_value(eq, i);
        const float d = std::hypot(pointer.x - g.x(v.x), pointer.y - g.y(v.y));
        // Strictly nearer: on a tie the lower index keeps it.
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

void eq_drag_handle(const EqGraphGeometry& g, settings::ParametricEqConfig& eq, int handle,
                    gui::Vec2 pointer) {
    // Dragging any handle switches the whole equaliser on.
    eq.enabled = true;
    eq.*(kHandles[handle].frequency) = g.frequency_at(pointer.x, handle);
    eq.*(kHandles[handle].gain) = g.gain_at(pointer.y);
}

// Gives 112 log-spaced frequencies: i = 0 gives 20 Hz, i = 111 gives 20 kHz, and each step
// multiplies by 1000^(1/111).
std::array<float, 112> eq_curve_frequencies() {
    std::array<float, 112> f;
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = 20.0f * std::exp(kLn1000 * static_cast<float>(i) / 111.0f);
    return f;
}

std::vector<float> eq_response_db(const settings::ParametricEqConfig& eq, std::uint32_t rate,
                                  std::span<const float> frequencies) {
    // With a zero rate no filter can be designed, so every frequency reads a flat 0 dB.
    std::vector<float> level(frequencies.size(), 0.0f);
    if (rate == 0)
        return level;
    // A fresh equaliser designs exactly the coefficients processing uses.
    dsp::ParametricEq fresh;
    fresh.update(eq, static_cast<float>(rate));
    for (const dsp::Biquad& b : fresh.bands()) {
        if (!b.enabled)
            continue;
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            // Evaluates each biquad's H(z) = (b0 + b1 z⁻¹ + b2 z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²) at z =
            // e^{jw}. The sign of the imaginary parts drops out because only the squared magnitude
            // is used.
            const double w = 2.0 * std::numbers::pi * frequencies[i] / rate;
            const double c1 = std::cos(w), s1 = std::sin(w);
            const double c2 = std::cos(2.0 * w), s2 = std::sin(2.0 * w);
            const double nr = b.b0 + b.b1 * c1 + b.b2 * c2;
            const double ni = b.b1 * s1 + b.b2 * s2;
            const double dr = 1.0 + b.a1 * c1 + b.a2 * c2;
            const double di = b.a1 * s1 + b.a2 * s2;
            // The 1e-12 floors keep the division and the log finite, so a band bottoms out at −120
            // dB. Bands add in dB because their magnitudes multiply in cascade.
            const double h2 = (nr * nr + ni * ni) / std::max(dr * dr + di * di, 1e-12);
            level[i] += static_cast<float>(10.0 * std::log10(std::max(h2, 1e-12)));
        }
    }
    return level;
}

// Fills the area between a polyline and a horizontal level. Each point adds a vertex on the line
// (even index) and one directly below or above it at the level (odd index). Fewer than two points
// draw nothing.
void fill_to_level(const gui::Painter& painter, std::span<const gui::Vec2> points, float level,
                   gui::Color colour) {
    if (points.size() < 2)
        return;
    std::vector<gui::MeshVertex> vertices;
    vertices.reserve(points.size() * 2);
    for (const gui::Vec2 p : points) {
        vertices.push_back({p, colour});
        vertices.push_back({{p.x, level}, colour});
    }
    std::vector<std::uint32_t> indices;
    indices.reserve((points.size() - 1) * 6);
    for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
        const std::uint32_t a = 2 * i;
        // Two triangles per segment, with a = 2i: (a, a+2, a+3) and (a, a+3, a+1), joining the
        // line vertices to their level vertices.
        indices.insert(indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    painter.mesh(vertices, indices);
}

bool eq_curve_graph(gui::Ui& ui, const ThemePalette& palette, settings::ParametricEqConfig& eq,
                    std::uint32_t sample_rate, const std::array<float, 64>& spectrum, float width,
                    float height) {
    gui::Gui& gui = ui.gui();
    const gui::Id id = ui.next_auto_id();
    const gui::Response r = ui.allocate({width, height}, gui::Sense::ClickAndDrag, id);
    const EqGraphGeometry g = EqGraphGeometry::of(r.rect);

    // The handle being dragged, kept from drag start to drag stop.
    bool changed = false;
    // A new drag either stores the hit handle or clears the slot, so an index left from an earlier
    // drag cannot be picked up.
    if (r.drag_started) {
        std::optional<int> hit;
        if (r.interact_pos)
            hit = eq_hit_handle(g, eq, *r.interact_pos);
        if (hit) {
            gui.store<int>(id) = *hit;
        } else {
            gui.forget(id);
        }
    }
    std::optional<int> target;
    if (r.dragged || r.drag_started) {
        // The default −1 means no handle is stored; any out-of-range stored value is dropped, and
        // target stays empty.
        const int stored = gui.store<int>(id, -1);
        if (stored >= 0 && stored < kEqHandleCount)
            target = stored;
        else
            gui.forget(id);
    }
    if (r.dragged && target && r.interact_pos) {
        eq_drag_handle(g, eq, *target, *r.interact_pos);
        changed = true;
    }
    // Forgetting happens after this frame's drawing decisions are made, so target still marks the
    // handle as active on the frame the drag stops.
    if (r.drag_stopped)
        gui.forget(id);

    const gui::Painter p = ui.painter().with_clip(r.rect);
    const bool dark = palette.is_dark;
    p.rect_filled(r.rect, 6.0f, palette.base);
    for (std::size_t i = 0; i < std::size(kGridFrequencies); ++i) {
        const float x = g.x(kGridFrequencies[i]);
        p.line({x, g.top}, {x, g.bottom - 10.0f}, 0.6f, palette.grid);
        p.text({x, r.rect.max.y - 2.0f}, {gui::HAlign::Center, gui::VAlign::Bottom}, kGridLabels[i],
               gui::FontId::monospace(8.5f), palette.text_faint);
    }
    for (int k = 1; k <= 5; ++k) {
        // Five lines at sixths of the height correspond to −12, −6, 0, +6 and +12 dB; k == 3 is
        // the 0 dB line and uses the stronger colour.
        const float y = g.bottom - g.height() * static_cast<float>(k) / 6.0f;
        p.line({g.left, y}, {g.right, y}, 0.8f, k == 3 ? palette.border_strong : palette.grid);
    }

    // The spectrum is drawn only when some bin is above −84 dB. Levels from −84 to 0 dB rise from
    // 10 px above the bottom over at least 12 px, and the 64 bins sit at equal widths, not on the
    // log frequency axis.
    if (std::any_of(spectrum.begin(), spectrum.end(), [](float l) { return l > -84.0f; })) {
        const float base = g.bottom - 10.0f;
        const float span = std::max(base - g.top, 12.0f);
        std::array<gui::Vec2, 64> points;
        for (std::size_t i = 0; i < 64; ++i) {
            const float level = std::clamp((spectrum[i] + 84.0f) / 84.0f, 0.0f, 1.0f);
            points[i] = {g.left + g.width() * (static_cast<float>(i) + 0.5f) / 64.0f,
                         base - (std::isnan(level) ? 0.0f : level) * span};
        }
        const gui::Color fill = dark ? gui::Color::from_premultiplied(24, 25, 26, 34)
                                     : gui::Color::from_premultiplied(9, 9, 10, 28);
        fill_to_level(p, points, base, fill);
        p.polyline(points, 1.0f,
                   dark ? gui::Color::from_premultiplied(73, 75, 77, 95)
                        : gui::Color::from_premultiplied(29, 29, 32, 90),
                   false);
    }

    // Built once on first use and shared by every later frame.
    static const std::array<float, 112> kFrequencies = eq_curve_frequencies();
    const std::vector<float> level = eq_response_db(eq, sample_rate, kFrequencies);
    std::array<gui::Vec2, 112> curve;
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = {g.x(kFrequencies[i]), g.y(level[i])};
    const gui::Color colour = eq.enabled ? palette.accent : palette.text_faint;
    const gui::Color area = colour.tint(eq.enabled ? 24 : 14);
    // The response curve is filled toward the 0 dB line, so boosts fill below the curve and cuts
    // fill above it.
    fill_to_level(p, curve, g.y(0.0f), area);
    p.polyline(curve, 1.7f, colour, false);

    static constexpr const char* kLabels[] = {"1", "2", "3"};
    for (int i = 0; i < kEqHandleCount; ++i) {
        const gui::Vec2 v = eq_handle_value(eq, i);
        const gui::Vec2 c{g.x(v.x), g.y(v.y)};
        // target is set only during a drag, so only the dragged handle is filled with the accent
        // and labelled in white.
        const bool active = target == i;
        p.circle_filled(c, 7.0f, active ? palette.accent : palette.control);
        p.circle_stroke(c, 7.0f, 1.4f, eq.enabled ? palette.accent : palette.border_strong);
        p.text(c, gui::kCenterCenter, kLabels[i], gui::FontId::monospace(8.5f),
               active       ? gui::Color::white()
               : eq.enabled ? palette.text
                            : palette.text_faint);
    }
    p.rect_stroke(r.rect, 6.0f, 1.0f, palette.border);
    return changed;
}

}  // namespace quillet::ui

// The EQ curve graph: the response of a five-band equaliser drawn over the
// live spectrum, with three handles (low shelf, mid peak, high shelf) that
// drag their band's frequency and gain. The response comes from the very
// coefficients the strip processes with (`dsp::ParametricEq::bands()`), so
// the curve is what the user hears.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillet/gui/geometry.hpp"
#include "quillet/gui/painter.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/settings/track_fx_config.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::ui {

// Handles 0, 1, 2: low shelf, mid peak, high shelf (the order breaks ties).
inline constexpr int kEqHandleCount = 3;
// A drag grabs the nearest handle closer than this many points.
inline constexpr float kEqHandleReach = 24.0f;

// The plot area and its axes: 20 Hz .. 20 kHz logarithmic across, −18 ..
// +18 dB up.
struct EqGraphGeometry {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    // The graph's rectangle inset 6 points left and right, 8 top and bottom.
    static EqGraphGeometry of(gui::Rect graph);
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    float x(float hz) const;
    float y(float db) const;
    // What a handle dragged to the pointer writes: a frequency within the
    // handle's range and a gain within ±18 dB.
    float frequency_at(float px, int handle) const;
    float gain_at(float py) const;
};

// A handle's frequency and gain as stored.
gui::Vec2 eq_handle_value(const settings::ParametricEqConfig& eq, int handle);
// A handle's range of frequencies while dragged.
std::pair<float, float> eq_handle_range(int handle);
// The handle a drag starting at `pointer` grabs: the nearest within 24
// points, the lower index on a tie; none when every handle is farther.
std::optional<int> eq_hit_handle(const EqGraphGeometry& g, const settings::ParametricEqConfig& eq,
                                 gui::Vec2 pointer);
// A drag of the handle to `pointer`: writes its frequency and gain and
// switches a disabled EQ on.
void eq_drag_handle(const EqGraphGeometry& g, settings::ParametricEqConfig& eq, int handle,
                    gui::Vec2 pointer);

// The 112 frequencies of the curve, 20 Hz to 20 kHz evenly on the log axis.
std::array<float, 112> eq_curve_frequencies();
// The response in dB at each frequency: the sum over the bands the update
// leaves active (a flat 0 dB without any, or at rate 0).
std::vector<float> eq_response_db(const settings::ParametricEqConfig& eq, std::uint32_t rate,
                                  std::span<const float> frequencies);

// Fills the area between a polyline and the horizontal line at `level` as one
// mesh: the spans' quadrilaterals share their edges, so no seam shows between
// them as it does between separately anti-aliased shapes.
void fill_to_level(const gui::Painter& painter, std::span<const gui::Vec2> points, float level,
                   gui::Color colour);

// Draws the graph `width` × `height` and handles the handle drags; true when
// a drag changed the configuration this frame. The drag target lives in the
// per-widget store under the graph's id from drag start to drag stop.
bool eq_curve_graph(gui::Ui& ui, const ThemePalette& palette, settings::ParametricEqConfig& eq,
                    std::uint32_t sample_rate, const std::array<float, 64>& spectrum, float width,
                    float height);

}  // namespace quillet::ui

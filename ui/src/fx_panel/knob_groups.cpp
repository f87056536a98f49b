/*
 * Turns knob values into read-out text and lays out rows of knobs in equal-width columns.
 * knob_columns formats each slot's read-out with knob_readout, then draws it through knob() and
 * reports whether any knob moved. noise_reduction_knobs gives it three slots. One of them is a
 * float copy of the whole-number smoothing setting, kept in the gui store under one id for as long
 * as the primary button stays held.
 */
#include "quillet/ui/fx_panel/knob_groups.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {

// At 1000 Hz and above the value is shown in kilohertz with one decimal, so 2500 gives "2.5k";
// below that it is whole hertz, so 440 gives "440".
std::string frequency_text(float hz) {
    if (hz >= 1000.0f)
        return fmt::format("{:.1f}k", hz / 1000.0f);
    return fmt::format("{:.0f}", hz);
}

std::string knob_readout(KnobReadout readout, float value) {
    switch (readout) {
        case KnobReadout::Frequency:
            return frequency_text(value);
        case KnobReadout::HighPassHz:
            // The high-pass reads OFF at or below 21 Hz, and the low-pass reads OFF at or above
            // 19900 Hz.
            return value <= 21.0f ? std::string("OFF") : frequency_text(value);
        case KnobReadout::LowPassHz:
            return value >= 19900.0f ? std::string("OFF") : frequency_text(value);
        case KnobReadout::SignedDb:
            return fmt::format("{:+.1f}dB", value);
        case KnobReadout::Db1:
            return fmt::format("{:.1f}dB", value);
        case KnobReadout::Db0:
            return fmt::format("{:.0f}dB", value);
        case KnobReadout::ReductionDb:
            return fmt::format("-{:.0f}dB", value);
        case KnobReadout::Ratio:
            return fmt::format("{:.1f}:1", value);
        case KnobReadout::Ms1:
            return fmt::format("{:.1f}ms", value);
        case KnobReadout::Ms0:
            return fmt::format("{:.0f}ms", value);
        case KnobReadout::Percent:
            // Percent values are fractions, so 0.25 reads "25%".
            return fmt::format("{:.0f}%", value * 100.0f);
        case KnobReadout::Times:
            return fmt::format("{:.2f}x", value);
        case KnobReadout::Bins:
            // The value goes through smoothing_bins, so the read-out shows the same whole number
            // that gets stored.
            return fmt::format("{} bin", smoothing_bins(value));
        case KnobReadout::DbTruePeak:
            return fmt::format("{:.1f}dBTP", value);
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

std::uint64_t smoothing_bins(float value) {
    // The negated comparison sends zero, negative values and NaN to 0 bins.
    if (!(value > 0.0f))
        return 0;
    // Clamping to 1e9 keeps the cast within range; std::round rounds halves away from zero, so 2.5
    // becomes 3 bins.
    return static_cast<std::uint64_t>(std::round(std::min(value, 1.0e9f)));
}

bool knob_columns(gui::Ui& ui, const ThemePalette& palette, std::span<const KnobSlot> knobs,
                  KnobColours colours, bool& changed) {
    // With no slots, no space is allocated and nothing is reported.
    if (knobs.empty())
        return false;
    float height = 0.0f;
    for (const KnobSlot& k : knobs)
        height = std::max(height, k.shape->diameter + 26.0f);
    const gui::Rect area = ui.allocate_rect({ui.available_size().x, height});
    // Each knob gets an equal share of the width: 300 px and 3 knobs give 100 px columns. Every
    // slot's shape and value pointers must be non-null.
    const float column = area.width() / static_cast<float>(knobs.size());
    bool any = false;
    for (std::size_t i = 0; i < knobs.size(); ++i) {
        const KnobShape& s = *knobs[i].shape;
        float& value = *knobs[i].value;
        const float left = area.min.x + column * static_cast<float>(i);
        const gui::Rect cell{{left, area.min.y}, {left + column, area.max.y}};
        ui.child(cell, gui::Layout{gui::Direction::LeftToRight, false}, [&](gui::Ui& c) {
            // Centres a footprint at least 52 px wide: a 100 px column with a 40 px knob gets (100
            // - 52) / 2 = 24 px of leading space; a column narrower than the footprint gets none.
            c.add_space(std::max((column - std::max(s.diameter, 52.0f)) * 0.5f, 0.0f));
            // The read-out shows the value from before this frame's drag.
            const std::string text = knob_readout(s.readout, value);
            const gui::Color arc = s.accent == KnobAccent::A ? colours.accent : colours.muted;
            if (knob(c, palette, value, s.map == KnobMap::Logarithmic, s.map == KnobMap::Bipolar,
                     arc, s.label, s.min, s.max, s.default_value, s.diameter, text)
                    .changed)
                any = true;
        });
    }
    // changed is only ever set, never cleared, so a caller can pass one flag through several
    // groups.
    if (any)
        changed = true;
    return any;
}

bool noise_reduction_knobs(gui::Ui& ui, const ThemePalette& palette,
                           settings::NoiseReductionConfig& config, KnobColours colours,
                           bool& changed) {
    // SMOOTH turns a float copy of the whole number. Made afresh every frame,
    // the copy would round back after every small step and a slow drag would
    // never move it: while the button is held, the unrounded value of the
    // drag is kept and turned on.
    gui::Gui& gui = ui.gui();
    auto& dragged = gui.store<std::optional<float>>(ui.make_id("smoothing_copy"));
    const bool held = gui.input().button_down[static_cast<int>(gui::PointerButton::Primary)];
    // The kept copy is dropped once the button is released, or when the stored bin count no longer
    // matches the copy's rounded value because the setting changed some other way.
    if (dragged && (!held || smoothing_bins(*dragged) != config.freq_smoothing_bins))
        dragged.reset();
    float smoothing = dragged ? *dragged : static_cast<float>(config.freq_smoothing_bins);
    const std::array<KnobSlot, 3> slots{{
        {&fx_knobs::kNoiseReduction[0].shape, &config.reduction_db},
        {&fx_knobs::kNoiseReduction[1].shape, &config.sensitivity},
        {&fx_knobs::kSmoothing, &smoothing},
    }};
    const float before = smoothing;
    const bool any = knob_columns(ui, palette, slots, colours, changed);
    // The stored count is rewritten only when this float actually moved. The unrounded value is
    // kept only while the button is held, so the next frame resumes from it.
    if (any && smoothing != before) {
        config.freq_smoothing_bins = smoothing_bins(smoothing);
        if (held)
            dragged = smoothing;
    }
    return any;
}

}  // namespace quillet::ui

// The quick tour's rules: keys, target, glide, placement, texts.
#include <algorithm>
#include <cmath>

#include "quillet/native/au_host.hpp"
#include "quillet/ui/app/audio_system.hpp"
#include "quillet/ui/shortcuts/preset_key_names.hpp"
#include "quillet/ui/shortcuts/shortcut_texts.hpp"
#include "quillet/ui/tour/quick_tour.hpp"
#include "quillet/ui/tour/tour_texts.hpp"

namespace quillet::ui {
namespace {

using gui::Rect;
using gui::Vec2;

// Snaps a coordinate to the nearest 1/32 pixel, e.g. 10.02 → round(320.64) = 321 → 321/32 =
// 10.03125.
float round_32(float v) {
    return std::round(v * 32.0f) / 32.0f;
}

}  // namespace

// Only whether a key appears among this call's events matters, so two Right presses in one call
// still move a single step. Escape is checked first and wins over every other key, keeping the
// step and setting the flag. Right or Enter wins over Left when both appear.
TourKeys tour_keys(std::uint64_t step, std::span<const gui::KeyEvent> events) {
    auto pressed = [&](gui::Key key) {
        return std::any_of(events.begin(), events.end(),
                           [key](const gui::KeyEvent& e) { return e.key == key; });
    };
    if (pressed(gui::Key::Escape))
        return {step, true};
    if (pressed(gui::Key::Right) || pressed(gui::Key::Enter)) {
        // On the last step, advancing sets the flag instead of moving past kTourSteps - 1.
        if (step + 1 >= kTourSteps)
            return {step, true};
        return {step + 1, false};
    }
    // The step > 0 guard keeps the unsigned step from wrapping below zero.
    if (pressed(gui::Key::Left) && step > 0)
        return {step - 1, false};
    return {step, false};
}

// The window's area below the menu row, with every edge snapped to the 1/32 grid.
Rect tour_screen(Rect window, float menu_row_height) {
    return {{round_32(window.min.x), round_32(window.min.y + menu_row_height)},
            {round_32(window.max.x), round_32(window.max.y)}};
}

// Unlike std::clamp, this accepts low > high and then returns low, e.g. value 5, low 10, high 8 →
// min(5, 8) = 5 → max(10, 5) = 10.
float clamp_low_wins(float value, float low, float high) {
    return std::max(low, std::min(value, high));
}

// A step past 5 reads slot 5. A step with no recorded rectangle falls back to a 320×120 box at the
// screen centre. Slots 2 to 4 get a 3 px margin and the rest get 5 px, before the box is held
// inside the screen inset by 2 px.
Rect tour_target(std::uint64_t step, const TourHighlightRects& recorded, Rect screen) {
    const std::size_t index = static_cast<std::size_t>(std::min<std::uint64_t>(step, 5));
    Rect t =
        recorded.rects[index].value_or(Rect::from_center_size(screen.center(), {320.0f, 120.0f}));
    const bool small_margin = index >= 2 && index <= 4;
    t = t.expand(small_margin ? 3.0f : 5.0f);
    const Rect inside = screen.shrink(2.0f);
    // Kept inside the screen; on a screen too small for it the top-left wins.
    auto keep = [](float v, float lo, float hi) { return clamp_low_wins(v, lo, hi); };
    t.min.x = keep(t.min.x, inside.min.x, inside.max.x);
    // Each max is clamped with the already clamped min as its low bound, so the result never has
    // max below min.
    t.max.x = keep(t.max.x, t.min.x, inside.max.x);
    t.min.y = keep(t.min.y, inside.min.y, inside.max.y);
    t.max.y = keep(t.max.y, t.min.y, inside.max.y);
    return t;
}

// With no previous rectangle, or a gap under 0.75 px, the highlight jumps straight to the target
// and the flag is false. The gap is measured as the sum of the four edge distances. Otherwise each
// edge moves a fraction t of its remaining gap per frame. At dt = 1/60, t = 1 - exp(-0.267) ≈
// 0.23; at the 0.05 cap, t ≈ 0.55.
TourGlide glide_highlight(std::optional<Rect> last, Rect target, float dt) {
    if (!last)
        return {target, false};
    const float distance =
        std::fabs(last->min.x - target.min.x) + std::fabs(last->min.y - target.min.y) +
        std::fabs(last->max.x - target.max.x) + std::fabs(last->max.y - target.max.y);
    // Written as a negated >= so that a NaN distance also snaps.
    if (!(distance >= 0.75f))
        return {target, false};
    // A non-finite dt counts as the 0.05 s cap. Clamping keeps one frame from moving too little or
    // overshooting after a stall.
    const float step = std::clamp(std::isfinite(dt) ? dt : 0.05f, 0.004f, 0.05f);
    const float t = 1.0f - std::exp(-16.0f * step);
    auto toward = [t](Vec2 a, Vec2 b) { return a + (b - a) * t; };
    return {{toward(last->min, target.min), toward(last->max, target.max)}, true};
}

// The card is as wide as kTourCardMaxWidth, but never wider than the screen minus both margins and
// never below 0. Step 2 prefers the target's right side and step 4 its left side, each only when
// the card fits there. Every other case centres the card on the target horizontally, below it if
// it fits, above it if not. When neither fits it goes below anyway, and clamp_y then pushes it
// back on screen.
TourCardPlacement place_tour_card(std::uint64_t step, Rect target, Rect screen) {
    const float m = kTourMargin;
    const float h = kTourCardHeight;
    TourCardPlacement out;
    const float w = std::max(0.0f, std::min(screen.width() - 2 * m, kTourCardMaxWidth));
    out.width = w;
    auto clamp_x = [&](float x) {
        return clamp_low_wins(x, screen.min.x + m, screen.max.x - m - w);
    };
    auto clamp_y = [&](float y) {
        return clamp_low_wins(y, screen.min.y + m, screen.max.y - m - h);
    };
    const Vec2 c = target.center();
    if (step == 2 && target.max.x + m + w + m <= screen.max.x) {
        out.top_left = {clamp_x(target.max.x + m), clamp_y(target.min.y + 18.0f)};
        out.edge = ArrowEdge::Left;
        // The arrow follows the target's centre but stays 26 px inside the card's top and bottom.
        out.arrow = clamp_low_wins(c.y, out.top_left.y + 26.0f, out.top_left.y + h - 26.0f);
        return out;
    }
    if (step == 4 && target.min.x - m - w >= screen.min.x + m) {
        out.top_left = {clamp_x(target.min.x - m - w), clamp_y(target.min.y + 34.0f)};
        out.edge = ArrowEdge::Right;
        // On a tall target the arrow aims no lower than 120 px below the target's top.
        out.arrow = clamp_low_wins(std::min(target.min.y + 120.0f, c.y), out.top_left.y + 26.0f,
                                   out.top_left.y + h - 26.0f);
        return out;
    }
    out.top_left.x = clamp_x(c.x - w / 2.0f);
    if (target.max.y + m + h + m <= screen.max.y) {
        out.top_left.y = clamp_y(target.max.y + m);
        out.edge = ArrowEdge::Top;
    } else if (target.min.y - m - h > screen.min.y + m) {
        out.top_left.y = clamp_y(target.min.y - m - h);
        out.edge = ArrowEdge::Bottom;
    } else {
        out.top_left.y = clamp_y(target.max.y + m);
        out.edge = ArrowEdge::Top;
    }
    // The arrow's x follows the target's centre but stays 22 px inside the card's sides.
    out.arrow = clamp_low_wins(c.x, out.top_left.x + 22.0f, out.top_left.x + w - 22.0f);
    return out;
}

// A step past 5 uses the last step's texts. Keys that depend on the keymap preset come from
// preset_key_names, and the rest are literal. Pairs are appended in display order.
TourStepText tour_step_text(std::uint64_t step, Language l, KeymapPreset keymap) {
    const PresetKeyNames& keys = preset_key_names(keymap);
    const std::size_t s = static_cast<std::size_t>(std::min<std::uint64_t>(step, 5));
    TourStepText t;
    t.title = std::string(texts::kTourTitles[s](l));
    auto pair = [&](std::string keys_text, std::string_view label) {
        t.pairs.push_back({std::move(keys_text), std::string(label)});
    };
    switch (s) {
        case 0:
            t.body = std::string(texts::kTourBody0(l));
            pair("1/2/3", texts::kTourSwitchTool(l));
            pair(std::string(keys.split), texts::kTourSplitClip(l));
            pair(std::string(keys.snap), texts::kTourSnap(l));
            break;
        case 1:
            t.body = texts::kTourBody1.format(l, kAudioSystemName, keys.loop);
            pair("Space", texts::kRowPlayPause(l));
            pair("R", texts::kRowRecordMic(l));
            pair(std::string(keys.loop), texts::kTourLoop(l));
            break;
        case 2:
            t.body = std::string(texts::kTourBody2(l));
            pair(std::string(keys.mute_solo), texts::kTourMuteSolo(l));
            // Here the keys slot holds a translated phrase rather than a key.
            pair(std::string(texts::kTourDoubleClick(l)), texts::kTourResetGain(l));
            break;
        case 3:
            t.body = std::string(texts::kTourBody3(l));
            pair("Q / W", texts::kTourTrim(l));
            pair("G / H", texts::kTourFade(l));
            // The View menu's keys; "⌘+" would read "Ctrl++" in Linux form.
            pair("⌘= / ⌘-", texts::kTourZoom(l));
            break;
        case 4:
            t.body =
                texts::kTourBody4.format(l, native::kPluginFormatName, native::kPluginFormatName);
            pair("⌘\\", texts::kTourToggleFx(l));
            pair("⌘P", texts::kTourPluginBrowser.format(l, native::kPluginFormatName));
            pair("Master", texts::kTourBusLimiter(l));
            break;
        default:
            t.body = texts::kTourBody5.format(l, keys.export_wav24);
            pair(std::string(keys.export_wav24), texts::kTourExportWav(l));
            pair("⌘S", texts::kTourSave(l));
            // This pair's label is the audio system's name, not a translated text.
            pair("⌘,", kAudioSystemName);
            break;
    }
    return t;
}

}  // namespace quillet::ui

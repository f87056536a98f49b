// What the user did during one frame, as the panels read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillet/ui/gui/geometry.hpp"

namespace quillet::ui::gui {

// Modifier keys in the Linux mapping of the interface's key glyphs: ⌘ is Ctrl,
// ⌥ is Alt, ⇧ is Shift, ⌃ is Super. AltGr never counts as Alt, and Caps Lock
// and Num Lock are no modifiers.
struct Modifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;

    bool none() const { return !ctrl && !alt && !shift && !super; }
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class PointerButton { Primary = 0, Secondary = 1, Middle = 2 };

// Cursor shapes the panels ask for. The window shows them through SDL's system
// cursors; where X11 has no grabbing hand the move cursor stands in.
enum class CursorShape {
    Default,
    PointingHand,
    Grab,
    Grabbing,
    Text,
    Crosshair,
    ResizeHorizontal,
    ResizeVertical,
};

// Points scrolled per line of a classic mouse wheel notch.
inline constexpr float kPointsPerWheelLine = 50.0f;

struct FrameInput {
    // Pointer position in window points; none when the pointer is outside.
    std::optional<Vec2> pointer;
    bool button_down[3] = {false, false, false};
    Modifiers modifiers;
    // Scroll of this frame in points (wheel lines converted), positive when
    // the content should move right / down, as the wheel reports it.
    Vec2 scroll_delta;
    // Pinch zoom factor of this frame; 1 when nothing pinched (X11 has no
    // pinch source, the field exists so a gesture can be injected in tests).
    float zoom_delta = 1.0f;
    // Files dropped on the window this frame, in drop order.
    std::vector<std::string> dropped_files;
    // Seconds since the previous frame.
    float frame_seconds = 0.0f;
};

}  // namespace quillet::ui::gui

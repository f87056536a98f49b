// What the user did during one frame, as the panels read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillet/gui/geometry.hpp"

namespace quillet::gui {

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

// A key of the keyboard layout in use. Keys that type a character are named by
// the character they type without Shift (letters in lower case, so Shift+a is
// `a` with Shift held); the others have names of their own.
enum class Key : std::uint16_t {
    Unknown = 0,
    // 32..126: the printable ASCII character the key types.
    Escape = 256,
    Enter,
    Tab,
    Backspace,
    Delete,
    Insert,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// The key that types `c` (ASCII 32..126; letters in either case); Unknown for
// any other character.
constexpr Key key_for_char(char c) {
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return c >= 32 && c <= 126 ? static_cast<Key>(c) : Key::Unknown;
}
// The character a printable key types; 0 for named keys.
constexpr char char_of_key(Key key) {
    const auto v = static_cast<std::uint16_t>(key);
    return v >= 32 && v <= 126 ? static_cast<char>(v) : '\0';
}

// One press of a key, or one automatic repeat while it is held, with the
// modifiers held at that moment.
struct KeyEvent {
    Key key = Key::Unknown;
    Modifiers modifiers;
    bool repeat = false;
    // AltGr (the layout's third-level shift) was held: the key types a
    // character of its own, so it is typing rather than a command, and it never
    // counts as Alt.
    bool altgr = false;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class PointerButton { Primary = 0, Secondary = 1, Middle = 2 };

// Cursor shapes the panels ask for. The window shows them through SDL's system
// cursors, except the open and the closed hand, which it draws itself.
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
    // Key presses of this frame in order, without those a menu took as its key
    // equivalents.
    std::vector<KeyEvent> key_events;
    // The characters typed this frame (UTF-8), as the layout produced them:
    // Shift+ß on a German layout types "?" although no key event names "?".
    std::string typed_text;
    // Seconds since the previous frame.
    float frame_seconds = 0.0f;
    // The desktop asked to close the window (its window menu, a keyboard
    // shortcut of the window manager). The application answers; only a quit
    // signal ends the loop by itself.
    bool close_requested = false;
};

}  // namespace quillet::gui

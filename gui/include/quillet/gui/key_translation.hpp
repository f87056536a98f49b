// How a key press of SDL becomes the facade's `KeyEvent`. SDL's key code and
// modifier bits are given as plain numbers, so that the rules can be tested
// (and driven from other modules' tests) without SDL's headers.
#pragma once

#include <cstdint>
#include <optional>

#include "quillet/gui/input.hpp"

namespace quillet::gui {

// SDL's modifier bits (SDL_Keymod), the ones the rules read.
namespace sdl_mod {
inline constexpr std::uint16_t kLeftShift = 0x0001;
inline constexpr std::uint16_t kRightShift = 0x0002;
inline constexpr std::uint16_t kLeftCtrl = 0x0040;
inline constexpr std::uint16_t kRightCtrl = 0x0080;
inline constexpr std::uint16_t kLeftAlt = 0x0100;
inline constexpr std::uint16_t kRightAlt = 0x0200;
inline constexpr std::uint16_t kLeftGui = 0x0400;
inline constexpr std::uint16_t kRightGui = 0x0800;
inline constexpr std::uint16_t kNumLock = 0x1000;
inline constexpr std::uint16_t kCapsLock = 0x2000;
// The mode key: AltGr where SDL recognises it as such.
inline constexpr std::uint16_t kMode = 0x4000;
}  // namespace sdl_mod

// SDL's key codes of the named keys the rules know (printable ASCII keys are
// their character).
namespace sdl_key {
inline constexpr std::int32_t kReturn = '\r';
inline constexpr std::int32_t kEscape = 27;
inline constexpr std::int32_t kBackspace = 8;
inline constexpr std::int32_t kDelete = 127;
inline constexpr std::int32_t kF1 = (1 << 30) | 58;
inline constexpr std::int32_t kF5 = (1 << 30) | 62;
inline constexpr std::int32_t kHome = (1 << 30) | 74;
inline constexpr std::int32_t kEnd = (1 << 30) | 77;
inline constexpr std::int32_t kRight = (1 << 30) | 79;
inline constexpr std::int32_t kLeft = (1 << 30) | 80;
inline constexpr std::int32_t kDown = (1 << 30) | 81;
inline constexpr std::int32_t kUp = (1 << 30) | 82;
inline constexpr std::int32_t kKeypadEnter = (1 << 30) | 88;
}  // namespace sdl_key

// What the keyboard layout says about the Right Alt key. On X11 SDL reports
// AltGr as Right Alt, so only the layout tells them apart: Right Alt types the
// third level (ISO_Level3_Shift) or switches the group (Mode_switch).
struct KeyboardLayout {
    bool right_alt_is_altgr = false;
};

// The modifiers of SDL's bits: Ctrl, Alt, Shift and the Super key. AltGr is
// no Alt; Caps Lock and Num Lock are no modifiers.
Modifiers modifiers_from_sdl_bits(std::uint16_t mod, const KeyboardLayout& layout);
// AltGr is held in these bits.
bool altgr_in_sdl_bits(std::uint16_t mod, const KeyboardLayout& layout);

// The key of an SDL key code (the layout's unshifted character for printable
// ASCII keys); Unknown for keys the interface does not use, among them every
// key that types a character beyond ASCII.
Key key_from_sdl_code(std::int32_t keycode);

// A key press or repeat; none for keys the interface does not use.
std::optional<KeyEvent> key_event_from_sdl(std::int32_t keycode, std::uint16_t mod, bool repeat,
                                           const KeyboardLayout& layout);

}  // namespace quillet::gui

/*
 * Translates SDL key codes and modifier bits into the facade's Key, Modifiers and KeyEvent values,
 * using the KeyboardLayout to decide whether Right Alt acts as AltGr. The static asserts pin the
 * facade's own sdl_key and sdl_mod constants to SDL's values, so the build fails if the two ever
 * differ.
 */
#include "sdl_keys.hpp"

namespace quillet::gui {

static_assert(sdl_mod::kLeftShift == KMOD_LSHIFT && sdl_mod::kRightShift == KMOD_RSHIFT);
static_assert(sdl_mod::kLeftCtrl == KMOD_LCTRL && sdl_mod::kRightCtrl == KMOD_RCTRL);
static_assert(sdl_mod::kLeftAlt == KMOD_LALT && sdl_mod::kRightAlt == KMOD_RALT);
static_assert(sdl_mod::kLeftGui == KMOD_LGUI && sdl_mod::kRightGui == KMOD_RGUI);
static_assert(sdl_mod::kNumLock == KMOD_NUM && sdl_mod::kCapsLock == KMOD_CAPS);
static_assert(sdl_mod::kMode == KMOD_MODE);
static_assert(sdl_key::kReturn == SDLK_RETURN && sdl_key::kEscape == SDLK_ESCAPE);
static_assert(sdl_key::kBackspace == SDLK_BACKSPACE && sdl_key::kDelete == SDLK_DELETE);
static_assert(sdl_key::kF1 == SDLK_F1 && sdl_key::kF5 == SDLK_F5);
static_assert(sdl_key::kHome == SDLK_HOME && sdl_key::kEnd == SDLK_END);
static_assert(sdl_key::kLeft == SDLK_LEFT && sdl_key::kRight == SDLK_RIGHT);
static_assert(sdl_key::kUp == SDLK_UP && sdl_key::kDown == SDLK_DOWN);
static_assert(sdl_key::kKeypadEnter == SDLK_KP_ENTER);

Key key_from_sdl_code(std::int32_t code) {
    // Printable ASCII, space (32) through tilde (126), maps by its character; every other code
    // goes to the function keys or the table below.
    if (code >= 32 && code <= 126)
        return key_for_char(static_cast<char>(code));
    // Function keys map by their offset from F1: SDLK_F5 gives Key::F1 plus 4. Codes past F12 fall
    // through to the switch and end as Unknown.
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_RETURN:
        // Both the main and the keypad Enter give the same Key.
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_INSERT:
            return Key::Insert;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        default:
            return Key::Unknown;
    }
}

// KMOD_MODE always counts as AltGr; Right Alt counts only when the layout says it is AltGr.
bool altgr_in_sdl_bits(std::uint16_t mod, const KeyboardLayout& layout) {
    return (mod & KMOD_MODE) != 0 || (layout.right_alt_is_altgr && (mod & KMOD_RALT) != 0);
}

// With an AltGr layout, Right Alt alone (mod = KMOD_RALT) gives alt false here and altgr true in
// altgr_in_sdl_bits; with another layout the same bits give alt true and altgr false.
Modifiers modifiers_from_sdl_bits(std::uint16_t mod, const KeyboardLayout& layout) {
    Modifiers out;
    out.ctrl = (mod & KMOD_CTRL) != 0;
    out.shift = (mod & KMOD_SHIFT) != 0;
    // The layout's AltGr types characters: it is no Alt of ours.
    const Uint16 alt_bits = layout.right_alt_is_altgr ? KMOD_LALT : KMOD_ALT;
    out.alt = (mod & alt_bits) != 0;
    out.super = (mod & KMOD_GUI) != 0;
    return out;
}

std::optional<KeyEvent> key_event_from_sdl(std::int32_t keycode, std::uint16_t mod, bool repeat,
                                           const KeyboardLayout& layout) {
    KeyEvent key;
    key.key = key_from_sdl_code(keycode);
    // Keys with no facade value produce no event at all, rather than an event carrying
    // Key::Unknown.
    if (key.key == Key::Unknown)
        return std::nullopt;
    key.modifiers = modifiers_from_sdl_bits(mod, layout);
    key.altgr = altgr_in_sdl_bits(mod, layout);
    key.repeat = repeat;
    return key;
}

}  // namespace quillet::gui

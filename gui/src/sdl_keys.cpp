#include "sdl_keys.hpp"

namespace quillet::gui {

Key key_from_sdl(SDL_Keycode code) {
    if (code >= 32 && code <= 126)
        return key_for_char(static_cast<char>(code));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_RETURN:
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

Modifiers modifiers_from_sdl(Uint16 mod) {
    Modifiers out;
    out.ctrl = (mod & KMOD_CTRL) != 0;
    out.shift = (mod & KMOD_SHIFT) != 0;
    // AltGr reports as KMOD_MODE and is no modifier of ours.
    out.alt = (mod & KMOD_ALT) != 0;
    out.super = (mod & KMOD_GUI) != 0;
    return out;
}

}  // namespace quillet::gui

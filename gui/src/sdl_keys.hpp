// SDL's key codes and modifier states in the facade's terms (see
// key_translation.hpp for the rules), and what the X server's keymap says
// about AltGr.
#pragma once

#include <SDL.h>

#include "quillet/gui/input.hpp"
#include "quillet/gui/key_translation.hpp"

namespace quillet::gui {

inline Key key_from_sdl(SDL_Keycode code) {
    return key_from_sdl_code(code);
}
inline Modifiers modifiers_from_sdl(Uint16 mod, const KeyboardLayout& layout) {
    return modifiers_from_sdl_bits(mod, layout);
}

// Reads the layout of the window's keyboard: on X11 whether the Right Alt key
// is bound to ISO_Level3_Shift or Mode_switch. Elsewhere Right Alt is AltGr
// when SDL itself names the key the mode key. Read again on every keymap change.
KeyboardLayout read_keyboard_layout(SDL_Window* window);

}  // namespace quillet::gui

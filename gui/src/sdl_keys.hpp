// SDL's key codes and modifier states in the facade's terms.
#pragma once

#include <SDL.h>

#include "quillet/gui/input.hpp"

namespace quillet::gui {

// The key of an SDL key code (the layout's unshifted character for printable
// keys); Unknown for keys the interface does not use.
Key key_from_sdl(SDL_Keycode code);
// Ctrl, Alt, Shift and the Super key. AltGr (SDL's mode key) is no Alt, and
// Caps Lock and Num Lock are no modifiers.
Modifiers modifiers_from_sdl(Uint16 mod);

}  // namespace quillet::gui

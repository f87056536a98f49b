// The window shell's small pieces, apart from the loop: the resize edges of a
// window without system frame, the system cursors, moving the window from the
// program, and SDL's messages in our log. Interface thread only.
#pragma once

#include <SDL.h>

#include <array>

#include "quillet/gui/input.hpp"
#include "quillet/gui/key_translation.hpp"

namespace quillet::gui {

// The edges that resize a borderless window (its hit-test callback).
SDL_HitTestResult resize_edge_hit_test(SDL_Window* window, const SDL_Point* p, void*);

class SystemCursors {
  public:
    SystemCursors();
    ~SystemCursors();
    SystemCursors(const SystemCursors&) = delete;
    SystemCursors& operator=(const SystemCursors&) = delete;
    void show(CursorShape shape);

  private:
    std::array<SDL_Cursor*, 8> cursors_{};
    CursorShape shown_ = CursorShape::Default;
};

// The toolkit's own cursor wish (text fields, its scroll bars) when no panel set one.
CursorShape cursor_from_toolkit();

// The modifiers held now, in the layout's terms (AltGr is no Alt).
Modifiers current_modifiers(const KeyboardLayout& layout);

// Moves the window with the pointer while the primary button stays down. The
// drag strips are not system hit areas (that would swallow their double-clicks),
// so the program follows the pointer itself.
//
// The pointer's screen position is the window's position plus the pointer's
// position in the window, both as SDL last heard from the X server, in event
// order. (SDL's global pointer query is cached until an XInput raw event says
// the pointer moved, which synthetic input never sends.)
struct WindowDrag {
    bool active = false;
    int anchor_x = 0;
    int anchor_y = 0;
    int start_window_x = 0;
    int start_window_y = 0;

    void start(SDL_Window* window);
    void follow(SDL_Window* window);
};

// SDL's own messages go to the program's log under the target "sdl".
void forward_sdl_log(void*, int, SDL_LogPriority priority, const char* message);

}  // namespace quillet::gui

/*
 * Implements the window's frame-like behaviour for a borderless SDL window, plus a few small
 * bridges between SDL, ImGui and the program's own input and log types. The hit-test callback
 * turns pointer positions within kResizeBorder pixels of an edge into SDL resize regions, but only
 * while the window is not maximized. SystemCursors builds every cursor once, draws the two hand
 * cursors from the character pictures, and calls SDL_SetCursor only when the requested shape
 * changes. WindowDrag needs start on a primary-button press and then follow on each later event;
 * it moves the window by the pointer's offset until the button is up.
 */
#include "window_shell.hpp"

#include <imgui.h>

#include <cstddef>

#include "quillet/base/log.hpp"
#include "sdl_keys.hpp"

namespace quillet::gui {
namespace {

// Width of the window edge that resizes it (the window has no system frame).
constexpr int kResizeBorder = 5;

// Writes the pointer's screen position into x and y (both must be non-null) by adding the window
// position to SDL's window-relative pointer state, and returns that state's button mask.
Uint32 pointer_on_screen(SDL_Window* window, int* x, int* y) {
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    const Uint32 buttons = SDL_GetMouseState(x, y);
    *x += wx;
    *y += wy;
    return buttons;
}

// The open and the closed hand: SDL's system cursors have neither (its "hand"
// is the pointing hand), so they are drawn here. 'X' is the outline, '.' the
// fill, ' ' transparent; the hot spot is the palm's centre.
constexpr const char* kOpenHand[16] = {
    "      XX        ", "   XX X..XXX    ", "  X..XX..X..X   ", "  X..XX..X..X X ",
    "   X..X..X..XX.X", "   X..X..X..X..X", " XX X.......X..X", "X..XX..........X",
    "X...X.........X ", " X............X ", "  X...........X ", "  X..........X  ",
    "   X.........X  ", "    X.......X   ", "     X......X   ", "     X......X   ",
};
constexpr const char* kClosedHand[16] = {
    "                ", "                ", "                ", "    XX XX XX    ",
    "   X..X..X..XX  ", "   X.........X.X", "    X..........X", "   XX..........X",
    "  X............X", "  X...........X ", "  X...........X ", "   X..........X ",
    "    X........X  ", "     X.......X  ", "     X.......X  ", "                ",
};

// A cursor from one of the pictures above; null when SDL cannot make it (the
// caller then falls back to a system cursor).
SDL_Cursor* picture_cursor(const char* const (&rows)[16], int hot_x, int hot_y) {
    constexpr int kSize = 16;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return nullptr;
    // The pixels may only be written while the surface is locked.
    SDL_LockSurface(surface);
    for (int y = 0; y < kSize; ++y) {
        // Each row starts at y * pitch bytes rather than y * 16 * 4, because surface rows may be
        // padded.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < kSize; ++x) {
            const char c = rows[y][x];
            // Any character other than 'X' or '.' becomes fully transparent, not only ' '.
            row[x] = c == 'X'   ? SDL_MapRGBA(surface->format, 0, 0, 0, 255)
                     : c == '.' ? SDL_MapRGBA(surface->format, 255, 255, 255, 255)
                                : SDL_MapRGBA(surface->format, 0, 0, 0, 0);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_FreeSurface(surface);
    return cursor;
}

}  // namespace

SDL_HitTestResult resize_edge_hit_test(SDL_Window* window, const SDL_Point* p, void*) {
    // A maximized window reports no edges at all, so it cannot be resized from them.
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0)
        return SDL_HITTEST_NORMAL;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // With w = 800 and a border of 5, right is true for x 795..799 and left for x 0..4.
    const bool left = p->x < kResizeBorder;
    const bool right = p->x >= w - kResizeBorder;
    const bool top = p->y < kResizeBorder;
    const bool bottom = p->y >= h - kResizeBorder;
    // Only the edges: the drag strips are moved by the program itself, so that
    // a double-click on them still reaches the application.
    if (top && left)
        return SDL_HITTEST_RESIZE_TOPLEFT;
    if (top && right)
        return SDL_HITTEST_RESIZE_TOPRIGHT;
    if (bottom && left)
        return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    if (bottom && right)
        return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    if (top)
        return SDL_HITTEST_RESIZE_TOP;
    if (bottom)
        return SDL_HITTEST_RESIZE_BOTTOM;
    if (left)
        return SDL_HITTEST_RESIZE_LEFT;
    if (right)
        return SDL_HITTEST_RESIZE_RIGHT;
    return SDL_HITTEST_NORMAL;
}

// Each slot is indexed by the CursorShape value, so every shape must cast to 0..7 to fit the
// 8-entry array. A cursor that SDL fails to create stays null, and show then leaves the current
// cursor unchanged.
SystemCursors::SystemCursors() {
    cursors_[static_cast<int>(CursorShape::Default)] =
        SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors_[static_cast<int>(CursorShape::PointingHand)] =
        SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    // The hot spots (8,8) and (8,9) sit in the palm of each picture.
    SDL_Cursor* open_hand = picture_cursor(kOpenHand, 8, 8);
    cursors_[static_cast<int>(CursorShape::Grab)] =
        open_hand != nullptr ? open_hand : SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    SDL_Cursor* closed_hand = picture_cursor(kClosedHand, 8, 9);
    cursors_[static_cast<int>(CursorShape::Grabbing)] =
        closed_hand != nullptr ? closed_hand : SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    cursors_[static_cast<int>(CursorShape::Text)] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    cursors_[static_cast<int>(CursorShape::Crosshair)] =
        SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    cursors_[static_cast<int>(CursorShape::ResizeHorizontal)] =
        SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    cursors_[static_cast<int>(CursorShape::ResizeVertical)] =
        SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
}
SystemCursors::~SystemCursors() {
    for (SDL_Cursor* c : cursors_) {
        if (c != nullptr)
            SDL_FreeCursor(c);
    }
}
void SystemCursors::show(CursorShape shape) {
    // shown_ starts as Default without any cursor set, so a first show(Default) changes nothing.
    // shown_ is updated even when the slot is null.
    if (shape == shown_)
        return;
    shown_ = shape;
    if (SDL_Cursor* c = cursors_[static_cast<int>(shape)]; c != nullptr)
        SDL_SetCursor(c);
}

// The toolkit's own cursor wish (text fields, its scroll bars) when no panel set one.
CursorShape cursor_from_toolkit() {
    switch (ImGui::GetMouseCursor()) {
        case ImGuiMouseCursor_TextInput:
            return CursorShape::Text;
        case ImGuiMouseCursor_ResizeEW:
            return CursorShape::ResizeHorizontal;
        case ImGuiMouseCursor_ResizeNS:
            return CursorShape::ResizeVertical;
        case ImGuiMouseCursor_Hand:
            return CursorShape::PointingHand;
        case ImGuiMouseCursor_ResizeAll:
            // ImGui's move-everything cursor is shown as the closed hand.
            return CursorShape::Grabbing;
        // Arrow, None and every other ImGui cursor become Default.
        default:
            return CursorShape::Default;
    }
}

Modifiers current_modifiers(const KeyboardLayout& layout) {
    return modifiers_from_sdl(static_cast<Uint16>(SDL_GetModState()), layout);
}

void WindowDrag::start(SDL_Window* window) {
    // The anchor is written even when the button is up, but the drag then never starts.
    const Uint32 buttons = pointer_on_screen(window, &anchor_x, &anchor_y);
    if ((buttons & SDL_BUTTON_LMASK) == 0)
        return;
    SDL_GetWindowPosition(window, &start_window_x, &start_window_y);
    active = true;
    // Capturing the mouse keeps reporting the pointer while it leaves the window during the drag.
    SDL_CaptureMouse(SDL_TRUE);
}
void WindowDrag::follow(SDL_Window* window) {
    if (!active)
        return;
    int x = 0;
    int y = 0;
    const Uint32 buttons = pointer_on_screen(window, &x, &y);
    // Releasing the primary button ends the drag and gives up the capture.
    if ((buttons & SDL_BUTTON_LMASK) == 0) {
        active = false;
        SDL_CaptureMouse(SDL_FALSE);
        return;
    }
    // With the window starting at (100,50), the anchor at (300,60) and the pointer now at
    // (320,70), the window moves to (120,60).
    const int nx = start_window_x + x - anchor_x;
    const int ny = start_window_y + y - anchor_y;
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    // The window is only repositioned when the target differs from where it already is.
    if (nx != wx || ny != wy)
        SDL_SetWindowPosition(window, nx, ny);
}

// SDL's own messages go to the program's log under the target "sdl".
void forward_sdl_log(void*, int, SDL_LogPriority priority, const char* message) {
    base::LogLevel level = base::LogLevel::Info;
    switch (priority) {
        case SDL_LOG_PRIORITY_VERBOSE:
            level = base::LogLevel::Trace;
            break;
        case SDL_LOG_PRIORITY_DEBUG:
            level = base::LogLevel::Debug;
            break;
        case SDL_LOG_PRIORITY_INFO:
            level = base::LogLevel::Info;
            break;
        case SDL_LOG_PRIORITY_WARN:
            level = base::LogLevel::Warn;
            break;
        // ERROR, CRITICAL and any unknown priority all map to Error.
        default:
            level = base::LogLevel::Error;
            break;
    }
    // The message is passed as an argument to "{}", so braces in SDL's text are never read as
    // format fields. A null message is logged as empty.
    base::log(level, "sdl", "{}", message != nullptr ? message : "");
}

}  // namespace quillet::gui

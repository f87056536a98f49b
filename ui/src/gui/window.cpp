/*
 * Runs the application's window from start to finish. It sets up SDL and an OpenGL 3.3 core
 * window, then the toolkit back ends, the Gui and the frame handler, and loops until a quit. Each
 * turn waits for events or for the next due frame. Keys go to the handler first and then to the
 * toolkit, and wheel, drop and pointer state collect in one FrameInput. When a frame is due it
 * runs begin_frame, the handler's update and end_frame, then draws, swaps and applies the window
 * requests the Gui queued. The Gui's repaint delay, input and a registered repaint event decide
 * when the next frame is drawn.
 */
#include "quillet/ui/gui/window.hpp"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "gui/gui_impl.hpp"
#include "gui/sdl_keys.hpp"
#include "quillet/base/log.hpp"
#include "quillet/native/app_icon.hpp"

namespace quillet::ui::gui {
namespace {

constexpr std::string_view kLog = "quillet_ui::window";
// Width of the window edge that resizes it (the window has no system frame).
constexpr int kResizeBorder = 5;

// Gives an undecorated window resize edges, kResizeBorder pixels wide, except when it is
// maximized. Corners are tested before single edges, so the overlap of two bands picks the
// diagonal. For example, in an 800x600 window the point (2, 598) has left (2 < 5) and bottom (598
// >= 595) true, so it returns BOTTOMLEFT.
SDL_HitTestResult hit_test(SDL_Window* window, const SDL_Point* p, void*) {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0)
        return SDL_HITTEST_NORMAL;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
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

// Holds one SDL cursor per CursorShape, indexed by the enum's value. PointingHand and Grab share
// the hand cursor.
class SystemCursors {
  public:
    SystemCursors() {
        cursors_[static_cast<int>(CursorShape::Default)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors_[static_cast<int>(CursorShape::PointingHand)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        cursors_[static_cast<int>(CursorShape::Grab)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        cursors_[static_cast<int>(CursorShape::Grabbing)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
        cursors_[static_cast<int>(CursorShape::Text)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
        cursors_[static_cast<int>(CursorShape::Crosshair)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
        cursors_[static_cast<int>(CursorShape::ResizeHorizontal)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
        cursors_[static_cast<int>(CursorShape::ResizeVertical)] =
            SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    }
    // Skips entries whose SDL_CreateSystemCursor returned null.
    ~SystemCursors() {
        for (SDL_Cursor* c : cursors_) {
            if (c != nullptr)
                SDL_FreeCursor(c);
        }
    }
    // Calls SDL_SetCursor only when the shape changes. The shape is recorded even when its cursor
    // is null, so that shape is not tried again until another one is shown.
    void show(CursorShape shape) {
        if (shape == shown_)
            return;
        shown_ = shape;
        if (SDL_Cursor* c = cursors_[static_cast<int>(shape)]; c != nullptr)
            SDL_SetCursor(c);
    }

  private:
    // Eight slots, one per shape the constructor fills in; any other slot stays null.
    std::array<SDL_Cursor*, 8> cursors_{};
    CursorShape shown_ = CursorShape::Default;
};

// The toolkit's own cursor wish (text fields, its scroll bars) when no panel set one.
CursorShape cursor_from_toolkit() {
    // Any toolkit cursor not listed here falls back to Default.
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
            return CursorShape::Grabbing;
        default:
            return CursorShape::Default;
    }
}

// Reads SDL's current modifier state rather than an event's, and is taken once per frame.
Modifiers current_modifiers() {
    return modifiers_from_sdl(static_cast<Uint16>(SDL_GetModState()));
}

// The icon sink of the native glue shows icons on this window while it exists.
class IconSinkRegistration {
  public:
    // The lambda keeps the raw window pointer, so the sink must be cleared before the window is
    // destroyed; teardown resets this object before SDL_DestroyWindow. The surface wraps the
    // image's RGBA bytes without copying them, with a pitch of 4 bytes per pixel. It is freed
    // right after SDL_SetWindowIcon.
    explicit IconSinkRegistration(SDL_Window* window) {
        native::set_app_icon_sink([window](const native::IconImage& image) {
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
                image.width * 4, SDL_PIXELFORMAT_RGBA32);
            if (surface == nullptr)
                return;
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        });
    }
    // Clearing the sink stops later icons from reaching a destroyed window.
    ~IconSinkRegistration() { native::set_app_icon_sink(nullptr); }
    IconSinkRegistration(const IconSinkRegistration&) = delete;
    IconSinkRegistration& operator=(const IconSinkRegistration&) = delete;
};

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
    // Pointer position on the screen when the drag started.
    int anchor_x = 0;
    int anchor_y = 0;
    // Window position when the drag started.
    int start_window_x = 0;
    int start_window_y = 0;

    // Returns SDL's mouse button mask and writes the window-relative pointer position shifted by
    // the window's position.
    static Uint32 pointer_on_screen(SDL_Window* window, int* x, int* y) {
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        const Uint32 buttons = SDL_GetMouseState(x, y);
        *x += wx;
        *y += wy;
        return buttons;
    }

    // A request handled after the left button was released does nothing. Capturing the mouse keeps
    // the pointer tracked when it leaves the window.
    void start(SDL_Window* window) {
        const Uint32 buttons = pointer_on_screen(window, &anchor_x, &anchor_y);
        if ((buttons & SDL_BUTTON_LMASK) == 0)
            return;
        SDL_GetWindowPosition(window, &start_window_x, &start_window_y);
        active = true;
        SDL_CaptureMouse(SDL_TRUE);
    }
    // Ends the drag and releases the capture as soon as the left button is up.
    void follow(SDL_Window* window) {
        if (!active)
            return;
        int x = 0;
        int y = 0;
        const Uint32 buttons = pointer_on_screen(window, &x, &y);
        if ((buttons & SDL_BUTTON_LMASK) == 0) {
            active = false;
            SDL_CaptureMouse(SDL_FALSE);
            return;
        }
        // New position is the start position plus how far the pointer moved. For example, start
        // (100,50), anchor (300,60) and pointer (320,55) give (120,45).
        const int nx = start_window_x + x - anchor_x;
        const int ny = start_window_y + y - anchor_y;
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        // Skips the call when the window is already there.
        if (nx != wx || ny != wy)
            SDL_SetWindowPosition(window, nx, ny);
    }
};

// SDL's own messages go to the program's log under the target "sdl".
void forward_sdl_log(void*, int, SDL_LogPriority priority, const char* message) {
    // SDL's critical level and any unlisted priority map to Error.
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
        default:
            level = base::LogLevel::Error;
            break;
    }
    base::log(level, "sdl", "{}", message != nullptr ? message : "");
}

}  // namespace

// Returns an error text when SDL, the window or the GL context cannot be created, releasing
// whatever was already made. Otherwise it returns an empty success after the loop ends and
// everything is torn down.
tl::expected<void, std::string> run_event_loop(const WindowOptions& options,
                                               const HandlerCreator& create,
                                               const LoopHooks& hooks) {
    // Installed before SDL_Init, so messages from the set-up are forwarded too.
    SDL_LogSetOutputFunction(forward_sdl_log, nullptr);
    // Keep a desktop compositor running for our window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A click that focuses the window is also delivered to it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL turns SIGINT and SIGTERM into a quit event: the loop then ends
    // normally and the application is torn down in order.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return tl::unexpected(fmt::format("SDL video initialisation failed: {}", SDL_GetError()));
    }
    // Asks for a 3.3 core context without depth or stencil buffers, matching the "#version 330
    // core" given to the toolkit's OpenGL back end below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    // Without decorations the window is borderless and gets its resize edges from hit_test.
    if (!options.decorated)
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* window = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
        static_cast<int>(options.inner_size.x), static_cast<int>(options.inner_size.y), flags);
    if (window == nullptr) {
        std::string error = fmt::format("window creation failed: {}", SDL_GetError());
        SDL_Quit();
        return tl::unexpected(std::move(error));
    }
    SDL_SetWindowMinimumSize(window, static_cast<int>(options.min_inner_size.x),
                             static_cast<int>(options.min_inner_size.y));
    if (!options.decorated)
        SDL_SetWindowHitTest(window, hit_test, nullptr);
    // Drop events are switched off unless accepted, so the SDL_DROPFILE case sees files only when
    // they are wanted.
    SDL_EventState(SDL_DROPFILE, options.accept_file_drops ? SDL_ENABLE : SDL_DISABLE);

    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (gl == nullptr) {
        std::string error = fmt::format("OpenGL 3.3 context creation failed: {}", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return tl::unexpected(std::move(error));
    }
    SDL_GL_MakeCurrent(window, gl);
    // A swap interval of 1 ties SDL_GL_SwapWindow to the display refresh.
    SDL_GL_SetSwapInterval(1);

    // SDL_RegisterEvents returns (Uint32)-1 when no event numbers are left. The Gui then gets no
    // repaint event and frames come only from input and the repaint delay.
    const Uint32 repaint_event = SDL_RegisterEvents(1);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    auto gui = std::make_unique<Gui>(Vec2{static_cast<float>(w), static_cast<float>(h)}, false);
    if (repaint_event != static_cast<Uint32>(-1))
        gui->set_repaint_event(repaint_event);
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    // Registered after the window exists and reset before it is destroyed.
    auto icon_sink = std::make_unique<IconSinkRegistration>(window);
    std::unique_ptr<FrameHandler> handler = create(*gui);
    SystemCursors cursors;
    WindowDrag drag;

    using Clock = std::chrono::steady_clock;
    // Set to now, so the first turn draws a frame at once.
    Clock::time_point next_frame = Clock::now();
    Clock::time_point last_frame = Clock::now();
    FrameInput pending;
    bool quit = false;
    // Frames still owed after input: the toolkit settles hover and pop-up
    // states one frame after the event that changed them.
    int follow_up_frames = 0;
    // Counts presented frames. Frame 0 releases the start-up atlas pixels, and the index is passed
    // to after_present.
    std::uint64_t frame_index = 0;

    while (!quit) {
        // Sleep until the next frame is due or something happens.
        const auto now = Clock::now();
        SDL_Event event;
        bool have_event = false;
        // While a drag is active the loop polls instead of sleeping, so the window follows the
        // pointer every turn. Otherwise it blocks until the frame is due or an event arrives.
        if (next_frame > now && !drag.active) {
            // Rounded up so the wait never wakes before the frame is due. It is capped at 2^30 ms
            // to fit an int, although the one-hour fallback (3,600,000 ms) stays below the cap.
            const auto wait_ms =
                std::chrono::ceil<std::chrono::milliseconds>(next_frame - now).count();
            have_event = SDL_WaitEventTimeout(
                             &event, static_cast<int>(std::min<long long>(wait_ms, 1 << 30))) != 0;
        } else {
            have_event = SDL_PollEvent(&event) != 0;
        }
        bool input_seen = false;
        // Drains every queued event before the frame, so a burst of motion events yields one
        // frame.
        while (have_event) {
            // A key the handler takes (a menu's key equivalent) never reaches
            // the toolkit or the frame's key events.
            bool taken = false;
            if (event.type == SDL_KEYDOWN) {
                KeyEvent key;
                key.key = key_from_sdl(event.key.keysym.sym);
                key.modifiers = modifiers_from_sdl(event.key.keysym.mod);
                key.repeat = event.key.repeat != 0;
                // Keys SDL_keys cannot map reach neither the handler nor key_events, but still
                // reach the toolkit.
                if (key.key != Key::Unknown) {
                    taken = handler->take_key(*gui, key);
                    if (!taken)
                        pending.key_events.push_back(key);
                }
                input_seen = true;
            }
            if (!taken)
                ImGui_ImplSDL2_ProcessEvent(&event);
            // Runs for taken keys too. A key-down falls to default, which marks input just as the
            // block above did.
            switch (event.type) {
                case SDL_QUIT:
                    quit = true;
                    break;
                case SDL_WINDOWEVENT:
                    // Any window event counts as input (resize, exposure), so a frame follows it.
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                        quit = true;
                    input_seen = true;
                    break;
                case SDL_MOUSEWHEEL: {
                    float dx = event.wheel.preciseX;
                    float dy = event.wheel.preciseY;
                    // Negating flipped wheels gives the sign the same meaning on every device.
                    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                        dx = -dx;
                        dy = -dy;
                    }
                    // Wheel lines become points; positive y scrolls the content down.
                    pending.scroll_delta.x += dx * kPointsPerWheelLine;
                    pending.scroll_delta.y += dy * kPointsPerWheelLine;
                    input_seen = true;
                    break;
                }
                case SDL_DROPFILE:
                    if (event.drop.file != nullptr) {
                        // The path is copied into the list before SDL_free releases SDL's buffer.
                        pending.dropped_files.emplace_back(event.drop.file);
                        SDL_free(event.drop.file);
                    }
                    input_seen = true;
                    break;
                default:
                    // The repaint event makes the frame due now without counting as input, so it
                    // adds no follow-up frames. Every other unlisted event, such as motion or
                    // key-up, is input.
                    if (event.type == repaint_event) {
                        next_frame = Clock::now();
                    } else {
                        input_seen = true;
                    }
                    break;
            }
            have_event = SDL_PollEvent(&event) != 0;
        }
        if (quit)
            break;
        if (input_seen) {
            next_frame = Clock::now();
            follow_up_frames = 2;
        }
        // Follows the drag every turn, even when no frame is drawn. An active drag forces a frame
        // each turn.
        drag.follow(window);
        if (drag.active)
            next_frame = Clock::now();
        // Woken before the frame was due and with no input: the loop goes back to waiting.
        if (Clock::now() < next_frame)
            continue;

        // ---- one frame ----
        ImGui_ImplOpenGL3_NewFrame();
        // A font change rebuilds the GL font texture, and only then are the atlas pixels released.
        if (gui->apply_pending_fonts()) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
            gui->release_atlas_pixels();
        } else if (frame_index == 0) {
            // The first frame uploaded the atlas baked at start-up.
            gui->release_atlas_pixels();
        }
        ImGui_ImplSDL2_NewFrame();
        SDL_GetWindowSize(window, &w, &h);
        const auto frame_start = Clock::now();
        // Time since the previous frame's start; the first frame measures from before the loop.
        pending.frame_seconds = std::chrono::duration<float>(frame_start - last_frame).count();
        last_frame = frame_start;
        // The pointer, whether or not the window has the keyboard focus: the
        // toolkit's SDL back end tracks it only in a focused window, which
        // would leave hover and drags stale in a window the user has not
        // clicked into (and in every window without a window manager). While
        // a button is held the pointer is followed outside the window too.
        int mx = 0;
        int my = 0;
        const Uint32 buttons = SDL_GetMouseState(&mx, &my);
        const bool any_button =
            (buttons & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)) != 0;
        // No pointer is reported unless the window has the mouse focus or a button is held.
        pending.pointer.reset();
        if (SDL_GetMouseFocus() == window || any_button) {
            pending.pointer = Vec2{static_cast<float>(mx), static_cast<float>(my)};
        }
        pending.button_down[0] = (buttons & SDL_BUTTON_LMASK) != 0;
        pending.button_down[1] = (buttons & SDL_BUTTON_RMASK) != 0;
        pending.button_down[2] = (buttons & SDL_BUTTON_MMASK) != 0;
        pending.modifiers = current_modifiers();
        const bool maximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
        // The FrameInput is consumed here and then emptied, so keys, wheel movement and drops are
        // delivered to exactly one frame.
        gui->begin_frame(pending, {static_cast<float>(w), static_cast<float>(h)}, maximized);
        pending = FrameInput{};
        handler->update(*gui);
        // Read before end_frame: the handler's choice made during update. Default means no panel
        // chose one, so the toolkit's wish is used instead.
        CursorShape cursor = gui->cursor();
        gui->end_frame();
        if (cursor == CursorShape::Default)
            cursor = cursor_from_toolkit();
        cursors.show(cursor);

        int dw = 0;
        int dh = 0;
        // The drawable size can differ from the window size on high-density displays; the viewport
        // needs drawable pixels.
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        glViewport(0, 0, dw, dh);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);

        // Requests are applied after the swap. StartDrag starts a drag only if the left button is
        // still down.
        for (WindowRequest request : gui->take_window_requests()) {
            switch (request) {
                case WindowRequest::Minimize:
                    SDL_MinimizeWindow(window);
                    break;
                case WindowRequest::ToggleMaximize:
                    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0) {
                        SDL_RestoreWindow(window);
                    } else {
                        SDL_MaximizeWindow(window);
                    }
                    break;
                case WindowRequest::Close:
                    quit = true;
                    break;
                case WindowRequest::StartDrag:
                    drag.start(window);
                    break;
                case WindowRequest::ToggleFullScreen:
                    // Any fullscreen flag returns to windowed; otherwise it switches to desktop
                    // fullscreen.
                    SDL_SetWindowFullscreen(
                        window, (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0
                                    ? 0
                                    : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    break;
                case WindowRequest::Raise:
                    SDL_RaiseWindow(window);
                    break;
            }
        }
        // The hook gets the index of the frame just presented; returning false ends the loop.
        if (hooks.after_present && !hooks.after_present(frame_index))
            quit = true;
        ++frame_index;

        // Repaint delay in seconds. Follow-up frames clamp it to 0 so the next frame is due at
        // once, and a negative delay also makes the next turn poll.
        double delay = gui->repaint_delay();
        if (follow_up_frames > 0) {
            --follow_up_frames;
            delay = std::min(delay, 0.0);
        }
        // An infinite or NaN delay becomes one hour, so the wait stays finite while events still
        // wake it.
        if (!std::isfinite(delay))
            delay = 3600.0;
        next_frame = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(delay));
    }

    base::log_info(kLog, "window closed after {} frames", frame_index);
    // The handler goes first because it was built on the Gui. The toolkit back ends shut down
    // before the Gui is reset, and the GL context is deleted while its window still exists.
    handler.reset();
    icon_sink.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    gui.reset();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return {};
}

}  // namespace quillet::ui::gui

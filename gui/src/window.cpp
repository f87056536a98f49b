#include "quillet/gui/window.hpp"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "draw_digest.hpp"
#include "gui_impl.hpp"
#include "quillet/base/log.hpp"
#include "quit_signals.hpp"
#include "sdl_keys.hpp"
#include "window_shell.hpp"

namespace quillet::gui {
namespace {

constexpr std::string_view kLog = "quillet_ui::window";
using Clock = std::chrono::steady_clock;

// ---- set-up and teardown: each piece undoes itself, in reverse order of making ----

// SDL's video and event subsystems for the life of the loop.
class SdlSession {
  public:
    // `own_signal_handlers`: SIGINT, SIGTERM and SIGHUP are taken care of
    // (QuitSignals), and SDL must not install handlers of its own.
    static tl::expected<std::unique_ptr<SdlSession>, std::string> open(bool own_signal_handlers) {
        SDL_LogSetOutputFunction(forward_sdl_log, nullptr);
        // Keep a desktop compositor running for our window.
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // SDL's own handlers take a signal only where its disposition is the
        // default, so a program started with SIGINT or SIGTERM ignored (in
        // the background of a shell, by some launchers) went on recording.
        if (own_signal_handlers)
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A quit event comes only from a signal: the loop then ends and the
        // application is torn down in order. Closing the window is no quit:
        // the application answers it (it may ask to save).
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            return tl::unexpected(
                fmt::format("SDL video initialisation failed: {}", SDL_GetError()));
        }
        return std::unique_ptr<SdlSession>(new SdlSession());
    }
    ~SdlSession() { SDL_Quit(); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

  private:
    SdlSession() = default;
};

// The window and its OpenGL 3.3 core context.
class GlWindow {
  public:
    static tl::expected<std::unique_ptr<GlWindow>, std::string> open(const WindowOptions& options) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
        if (!options.decorated)
            flags |= SDL_WINDOW_BORDERLESS;
        std::unique_ptr<GlWindow> w(new GlWindow());
        w->window_ = SDL_CreateWindow(
            options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
            static_cast<int>(options.inner_size.x), static_cast<int>(options.inner_size.y), flags);
        if (w->window_ == nullptr)
            return tl::unexpected(fmt::format("window creation failed: {}", SDL_GetError()));
        SDL_SetWindowMinimumSize(w->window_, static_cast<int>(options.min_inner_size.x),
                                 static_cast<int>(options.min_inner_size.y));
        if (!options.decorated)
            SDL_SetWindowHitTest(w->window_, resize_edge_hit_test, nullptr);
        SDL_EventState(SDL_DROPFILE, options.accept_file_drops ? SDL_ENABLE : SDL_DISABLE);

        w->gl_ = SDL_GL_CreateContext(w->window_);
        if (w->gl_ == nullptr) {
            return tl::unexpected(
                fmt::format("OpenGL 3.3 context creation failed: {}", SDL_GetError()));
        }
        SDL_GL_MakeCurrent(w->window_, w->gl_);
        SDL_GL_SetSwapInterval(1);
        return w;
    }
    ~GlWindow() {
        if (gl_ != nullptr)
            SDL_GL_DeleteContext(gl_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
    }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* window() const { return window_; }
    SDL_GLContext gl() const { return gl_; }
    Vec2 size() const {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    bool maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

  private:
    GlWindow() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
};

// The toolkit's SDL and OpenGL back ends, bound to the window while it lives.
class ToolkitBackends {
  public:
    ToolkitBackends(const GlWindow& window, Gui& gui) {
        ImGui_ImplSDL2_InitForOpenGL(window.window(), window.gl());
        ImGui_ImplOpenGL3_Init("#version 330 core");
        // The back end's clipboard, seen through the text fields' stand-ins.
        gui.impl().wrap_clipboard();
    }
    ~ToolkitBackends() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ToolkitBackends(const ToolkitBackends&) = delete;
    ToolkitBackends& operator=(const ToolkitBackends&) = delete;
};

// ---- the event pump ----

// A button pressed or released, and where.
struct ButtonEvent {
    Vec2 position;
    int button = 0;  // 0 left, 1 right, 2 middle
    bool down = false;
};

struct PumpResult {
    bool quit = false;
    // The button event that ended the pump: its frame sees the pointer where
    // the button went down or up (read_pointer).
    std::optional<ButtonEvent> button;
    // Input arrived (anything but a repaint request).
    bool input_seen = false;
    // Another thread asked for a frame.
    bool repaint_requested = false;
    // The window was shown, exposed, resized or otherwise changed: what it
    // shows must be drawn again.
    bool window_changed = false;
};

// Key releases the toolkit sees one frame after their press. Its back end keeps
// only whether a key is down when a frame starts, so a key pressed and released
// between two frames (a quick tap while the program was busy drawing) never
// reached a text field: Enter did not apply a name, End did not move the cursor.
class HeldKeyReleases {
  public:
    // At the start of a pump: hands the toolkit the releases the last pump held
    // back (its frame has seen the keys down); true when there were any.
    bool release_held() {
        pressed_.clear();
        if (held_.empty())
            return false;
        for (SDL_Event& event : held_)
            ImGui_ImplSDL2_ProcessEvent(&event);
        held_.clear();
        return true;
    }
    // Whether the toolkit's copy of this event waits for the next pump: a
    // release of a key whose press it got in this one.
    bool hold(const SDL_Event& event) {
        if (event.type == SDL_KEYDOWN) {
            pressed_.push_back(event.key.keysym.scancode);
            return false;
        }
        if (event.type != SDL_KEYUP)
            return false;
        if (std::find(pressed_.begin(), pressed_.end(), event.key.keysym.scancode) ==
            pressed_.end())
            return false;
        held_.push_back(event);
        return true;
    }

  private:
    std::vector<SDL_Scancode> pressed_;
    std::vector<SDL_Event> held_;
};

// Handles one event: keys first to the handler (a menu's key equivalent is
// taken there and reaches neither the toolkit nor the frame's key events; a key
// a shortcut of the frame will use is withheld from the toolkit only), then to
// the toolkit, then into the frame's input.
void handle_event(const SDL_Event& event, Uint32 repaint_event, Gui& gui, FrameHandler& handler,
                  KeyboardLayout& layout, SDL_Window* window, HeldKeyReleases& releases,
                  FrameInput& pending, PumpResult& result) {
    bool to_toolkit = true;
    if (event.type == SDL_KEYDOWN) {
        const auto key = key_event_from_sdl(event.key.keysym.sym, event.key.keysym.mod,
                                            event.key.repeat != 0, layout);
        if (key) {
            const KeyDisposition disposition = handler.take_key(gui, *key);
            if (disposition != KeyDisposition::Taken)
                pending.key_events.push_back(*key);
            to_toolkit = disposition == KeyDisposition::Pass;
        }
        result.input_seen = true;
    }
    if (event.type == SDL_TEXTINPUT) {
        pending.typed_text += event.text.text;
        // The text fields take it with stand-ins for what the toolkit's
        // 16-bit characters cannot hold; its back end would make them U+FFFD.
        gui.impl().add_typed_text(event.text.text);
        to_toolkit = false;
    }
    if (event.type == SDL_KEYMAPCHANGED)
        layout = read_keyboard_layout(window);
    // The wheel reaches the toolkit through the frame's input (`begin_frame`);
    // handed here too, a scroll area would move twice.
    if (to_toolkit && event.type != SDL_MOUSEWHEEL && !releases.hold(event))
        ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
        case SDL_QUIT:
            result.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                pending.close_requested = true;
            result.input_seen = true;
            result.window_changed = true;
            break;
        case SDL_MOUSEWHEEL: {
            float dx = event.wheel.preciseX;
            float dy = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            // Wheel lines become points; positive y scrolls the content down.
            pending.scroll_delta.x += dx * kPointsPerWheelLine;
            pending.scroll_delta.y += dy * kPointsPerWheelLine;
            result.input_seen = true;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int index = event.button.button == SDL_BUTTON_LEFT     ? 0
                              : event.button.button == SDL_BUTTON_RIGHT  ? 1
                              : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                         : -1;
            if (index >= 0) {
                result.button = ButtonEvent{
                    {static_cast<float>(event.button.x), static_cast<float>(event.button.y)},
                    index,
                    event.type == SDL_MOUSEBUTTONDOWN};
            }
            result.input_seen = true;
            break;
        }
        case SDL_DROPFILE:
            if (event.drop.file != nullptr) {
                pending.dropped_files.emplace_back(event.drop.file);
                SDL_free(event.drop.file);
            }
            result.input_seen = true;
            break;
        default:
            if (event.type == repaint_event) {
                result.repaint_requested = true;
            } else {
                result.input_seen = true;
            }
            break;
    }
}

// Whether the next waiting event is a key press (left in the queue).
bool key_press_waiting() {
    SDL_PumpEvents();
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_KEYDOWN;
}

// Sleeps until `next_frame` or the first event (never while the window is being
// dragged), then takes the waiting events up to the first press or release of a
// button, and up to (not including) a second key press: the rest wait for the
// next frame. A frame knows the pointer only where it is now, so a click and a
// move taken in one slow frame would otherwise land the click where the pointer
// went, on another widget or on nothing. A frame runs one shortcut, so keys
// typed ahead while a frame was slow (Space, then Home) would all but one be
// lost; each gets a frame of its own, in the order typed.
PumpResult pump_events(Clock::time_point next_frame, bool dont_sleep, Uint32 repaint_event,
                       Gui& gui, FrameHandler& handler, KeyboardLayout& layout, SDL_Window* window,
                       HeldKeyReleases& releases, FrameInput& pending) {
    PumpResult result;
    // Released keys need a frame of their own at once.
    if (releases.release_held()) {
        result.input_seen = true;
        dont_sleep = true;
    }
    const auto now = Clock::now();
    SDL_Event event;
    bool have_event = false;
    if (next_frame > now && !dont_sleep) {
        const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(next_frame - now).count();
        have_event = SDL_WaitEventTimeout(
                         &event, static_cast<int>(std::min<long long>(wait_ms, 1 << 30))) != 0;
    } else {
        have_event = SDL_PollEvent(&event) != 0;
    }
    bool key_pressed = false;
    while (have_event) {
        key_pressed = key_pressed || event.type == SDL_KEYDOWN;
        handle_event(event, repaint_event, gui, handler, layout, window, releases, pending, result);
        if (result.button || (key_pressed && key_press_waiting()))
            break;
        have_event = SDL_PollEvent(&event) != 0;
    }
    return result;
}

// ---- one frame ----

// The pointer, whether or not the window has the keyboard focus: the toolkit's
// SDL back end tracks it only in a focused window, which would leave hover and
// drags stale in a window the user has not clicked into (and in every window
// without a window manager). While a button is held the pointer is followed
// outside the window too. In the frame of a button's press or release the
// pointer and that button are as the event left them, not as they are now.
void read_pointer(SDL_Window* window, const std::optional<ButtonEvent>& button, FrameInput& input) {
    int mx = 0;
    int my = 0;
    const Uint32 buttons = SDL_GetMouseState(&mx, &my);
    const bool any_button =
        (buttons & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)) != 0;
    input.pointer.reset();
    if (SDL_GetMouseFocus() == window || any_button)
        input.pointer = Vec2{static_cast<float>(mx), static_cast<float>(my)};
    input.button_down[0] = (buttons & SDL_BUTTON_LMASK) != 0;
    input.button_down[1] = (buttons & SDL_BUTTON_RMASK) != 0;
    input.button_down[2] = (buttons & SDL_BUTTON_MMASK) != 0;
    if (button) {
        input.pointer = button->position;
        input.button_down[button->button] = button->down;
    }
}

void show_window_icon(SDL_Window* window, const WindowIcon& icon) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                           icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// Carries out what the frame asked of the window; true when it asked to close.
bool apply_window_requests(Gui& gui, SDL_Window* window, WindowDrag& drag) {
    bool close = false;
    if (auto icon = gui.take_window_icon())
        show_window_icon(window, *icon);
    for (WindowRequest request : gui.take_window_requests()) {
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
                close = true;
                break;
            case WindowRequest::StartDrag:
                drag.start(window);
                break;
            case WindowRequest::ToggleFullScreen:
                SDL_SetWindowFullscreen(window,
                                        (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0
                                            ? 0
                                            : SDL_WINDOW_FULLSCREEN_DESKTOP);
                break;
            case WindowRequest::Raise:
                SDL_RaiseWindow(window);
                break;
        }
    }
    return close;
}

class FrameLoop {
  public:
    FrameLoop(GlWindow& window, Gui& gui, FrameHandler& handler, Uint32 repaint_event,
              const LoopHooks& hooks)
        : window_(window),
          gui_(gui),
          handler_(handler),
          repaint_event_(repaint_event),
          hooks_(hooks),
          keyboard_layout_(read_keyboard_layout(window.window())) {}

    std::uint64_t run() {
        bool quit = false;
        while (!quit) {
            const PumpResult pumped =
                pump_events(next_frame_, drag_.active, repaint_event_, gui_, handler_,
                            keyboard_layout_, window_.window(), key_releases_, pending_);
            if (pumped.quit)
                break;
            if (pumped.button)
                pending_button_ = pumped.button;
            if (pumped.repaint_requested)
                next_frame_ = Clock::now();
            if (pumped.input_seen) {
                next_frame_ = Clock::now();
                follow_up_frames_ = 2;
            }
            if (pumped.window_changed)
                must_present_ = true;
            drag_.follow(window_.window());
            if (drag_.active)
                next_frame_ = Clock::now();
            if (Clock::now() < next_frame_)
                continue;
            quit = draw_frame();
            schedule_next_frame();
        }
        return frame_index_;
    }

    // Frames that drew what the window already showed.
    std::uint64_t unchanged_frames() const { return unchanged_frames_; }

  private:
    // Runs one update, presents it and applies the window requests; true ends the loop.
    bool draw_frame() {
        ImGui_ImplOpenGL3_NewFrame();
        if (gui_.apply_pending_fonts()) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
            gui_.release_atlas_pixels();
            // The same draw commands now sample other glyphs.
            must_present_ = true;
        } else if (frame_index_ == 0) {
            // The first frame uploaded the atlas baked at start-up.
            gui_.release_atlas_pixels();
        }
        ImGui_ImplSDL2_NewFrame();
        const auto frame_start = Clock::now();
        pending_.frame_seconds = std::chrono::duration<float>(frame_start - last_frame_).count();
        last_frame_ = frame_start;
        read_pointer(window_.window(), pending_button_, pending_);
        pending_button_.reset();
        pending_.modifiers = current_modifiers(keyboard_layout_);
        gui_.begin_frame(pending_, window_.size(), window_.maximized());
        pending_ = FrameInput{};
        handler_.update(gui_);
        CursorShape cursor = gui_.cursor();
        gui_.end_frame();
        if (cursor == CursorShape::Default)
            cursor = cursor_from_toolkit();
        cursors_.show(cursor);

        // A frame drawn into windows sized for other content is not shown (the
        // window keeps the frame before); the frame after it, asked for at
        // once, is. A few at most, should a window never settle.
        if (gui_.layout_settled() || held_back_frames_ >= kMaxHeldBackFrames) {
            held_back_frames_ = 0;
            present(*ImGui::GetDrawData());
        } else {
            ++held_back_frames_;
        }

        bool quit = apply_window_requests(gui_, window_.window(), drag_);
        if (hooks_.after_present && !hooks_.after_present(frame_index_))
            quit = true;
        ++frame_index_;
        return quit;
    }

    // Renders and shows the frame, unless it draws exactly the picture the
    // window already shows: an idle window's periodic frames then cost the
    // update alone, not a render of the whole window.
    void present(ImDrawData& data) {
        int dw = 0;
        int dh = 0;
        SDL_GL_GetDrawableSize(window_.window(), &dw, &dh);
        const std::uint64_t digest = draw_digest(data);
        // An image made or freed may have taken the name of one drawn before:
        // the same commands would then show other pixels.
        const std::uint64_t textures = gui_.impl().textures->changes();
        if (!must_present_ && frame_index_ > 0 && digest == shown_digest_ && dw == shown_width_ &&
            dh == shown_height_ && textures == shown_textures_) {
            ++unchanged_frames_;
            return;
        }
        glViewport(0, 0, dw, dh);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(&data);
        SDL_GL_SwapWindow(window_.window());
        shown_digest_ = digest;
        shown_width_ = dw;
        shown_height_ = dh;
        shown_textures_ = textures;
        must_present_ = false;
    }

    void schedule_next_frame() {
        double delay = gui_.repaint_delay();
        // Frames still owed after input: the toolkit settles hover and pop-up
        // states one frame after the event that changed them.
        if (follow_up_frames_ > 0) {
            --follow_up_frames_;
            delay = std::min(delay, 0.0);
        }
        if (!std::isfinite(delay))
            delay = 3600.0;
        next_frame_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(delay));
    }

    GlWindow& window_;
    Gui& gui_;
    FrameHandler& handler_;
    const Uint32 repaint_event_;
    const LoopHooks& hooks_;
    KeyboardLayout keyboard_layout_;
    SystemCursors cursors_;
    WindowDrag drag_;
    HeldKeyReleases key_releases_;
    FrameInput pending_;
    // The button event the next frame is drawn for (pump_events).
    std::optional<ButtonEvent> pending_button_;
    Clock::time_point next_frame_ = Clock::now();
    Clock::time_point last_frame_ = Clock::now();
    int follow_up_frames_ = 0;
    static constexpr int kMaxHeldBackFrames = 2;
    int held_back_frames_ = 0;
    std::uint64_t frame_index_ = 0;
    // What the window shows: the digest and drawable size of the last frame
    // rendered, and whether something other than the draw data changed it.
    std::uint64_t shown_digest_ = 0;
    int shown_width_ = 0;
    int shown_height_ = 0;
    std::uint64_t shown_textures_ = 0;
    bool must_present_ = true;
    std::uint64_t unchanged_frames_ = 0;
};

}  // namespace

tl::expected<void, std::string> run_event_loop(const WindowOptions& options,
                                               const HandlerCreator& create,
                                               const LoopHooks& hooks) {
    // The quit signals first, so that no signal finds SDL's handlers or the
    // default action once the application lives.
    auto signals = QuitSignals::install(
        [] {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        },
        kQuitSignalGrace);
    if (!signals)
        base::log_warn(kLog, "SIGINT and SIGTERM are left to SDL, SIGHUP to its default: {}",
                       signals.error());
    // Declared in the order of making: destruction runs the other way, so the
    // handler (the application) goes first and SDL last.
    auto session = SdlSession::open(signals.has_value());
    if (!session)
        return tl::unexpected(std::move(session.error()));
    auto window = GlWindow::open(options);
    if (!window)
        return tl::unexpected(std::move(window.error()));

    const Uint32 repaint_event = SDL_RegisterEvents(1);
    auto gui = std::make_unique<Gui>((*window)->size(), false);
    if (repaint_event != static_cast<Uint32>(-1))
        gui->set_repaint_event(repaint_event);
    ToolkitBackends backends(**window, *gui);
    std::unique_ptr<FrameHandler> handler = create(*gui);

    FrameLoop loop(**window, *gui, *handler, repaint_event, hooks);
    const std::uint64_t frames = loop.run();
    base::log_info(kLog, "window closed after {} frames ({} showed what was on screen)", frames,
                   loop.unchanged_frames());
    if (signals && (*signals)->received() && handler->end_by_signal(*gui))
        (*signals)->everything_kept();
    handler.reset();
    // Before SDL goes: the watcher pushes its events there.
    if (signals)
        signals->reset();
    return {};
}

}  // namespace quillet::gui

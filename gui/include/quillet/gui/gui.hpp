// The facade's context: one per window. It owns the toolkit's state, the baked
// fonts, the style, the per-widget store, and it collects what the frame asks of
// the window (repaints, cursor, window moves). Panels reach the toolkit only
// through this class, `Ui` and `Painter`.
//
// Threads: everything here belongs to the interface thread, except
// `RepaintHandle`, which any thread may use to wake the frame loop.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillet/gui/font.hpp"
#include "quillet/gui/function_ref.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/input.hpp"
#include "quillet/gui/style.hpp"
#include "quillet/gui/texture.hpp"
#include "quillet/gui/ui.hpp"

namespace quillet::gui {

// Wakes the frame loop for one more frame. Cheap, callable from any thread, and
// safe to keep after the window has gone (it then does nothing): the facade's
// end waits for a wake-up under way, and none starts after it.
class RepaintHandle {
  public:
    struct State;
    RepaintHandle() = default;
    explicit RepaintHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void request_repaint() const;
    bool valid() const { return state_ != nullptr; }

  private:
    std::shared_ptr<State> state_;
};

enum class WindowRequest { Minimize, ToggleMaximize, Close, StartDrag, ToggleFullScreen, Raise };

// An image for the window's icon: straight-alpha RGBA, row by row.
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The frame around a panel: fill, outline and inner margins.
struct PanelFrame {
    Color fill;
    Color stroke;
    float stroke_width = 1.0f;
    Margin inner_margin;
};

// A window the user arranges: moved by its title bar, resized at its edges,
// collapsed by its arrow and closed by its close button. It is known by `id`
// apart from its title, so two windows with one title are two windows, and it
// keeps its place and size while it stays open.
struct ToolWindow {
    std::string_view title;
    std::string_view id;
    // The size it takes, centred on the screen, in the frame it appears.
    Vec2 initial_size{400.0f, 300.0f};
    Vec2 min_size{160.0f, 80.0f};
    // Expand it and bring it in front of the other windows in this frame.
    bool raise = false;
    FontId font = FontId::proportional(12.5f);
    // Where it lies this frame, when asked: its outer frame and its close
    // button (for tests and probes, which point at them).
    struct Placement {
        Rect frame;
        Rect close_button;
    };
    Placement* placed = nullptr;
};

struct DialogWindow {
    std::string_view title;
    // Keeps the window's identity when its title changes with the language.
    std::string_view id;
    // Sizes itself to its content, at most this wide...
    float max_width = 450.0f;
    // ...unless it has a fixed size.
    std::optional<Vec2> fixed_size;
    FontId font = FontId::proportional(12.5f);
    // Without a close button in the title bar.
    bool closable = true;
    // From the screen's centre to the window's centre.
    Vec2 offset;
    // Exactly this wide, its height following the content (unless a fixed size is given).
    std::optional<float> width;
    // Fill, outline, rounding and inner margins instead of the style's window look.
    std::optional<FrameStyle> frame;
    // The window stays inside this part of the screen (the whole screen when
    // unset): a window that sizes itself grows no taller than fits, and the
    // body's region ends there, so a body can scroll what does not fit.
    std::optional<Rect> bounds;
    // A click on the window does not raise it over windows opened after it
    // (a file dialog opened over a dialog stays usable on top).
    bool stays_below_later_windows = false;
};

class Gui {
  public:
    // A context without a window, for tests and measurements: fonts are baked
    // and frames are laid out, but nothing is shown.
    static std::unique_ptr<Gui> create_headless(Vec2 screen_size);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // ---- frame, driven by the event loop ----
    // Applies pending fonts; true when the baked atlas changed since the last
    // call (the renderer must upload it again).
    bool apply_pending_fonts();
    // Drops the atlas pixels once the renderer has uploaded them (the glyph
    // tables stay); an atlas of East Asian characters holds tens of megabytes.
    void release_atlas_pixels();
    void begin_frame(const FrameInput& input, Vec2 screen_size, bool window_maximized);
    void end_frame();
    std::uint64_t frame_count() const;

    const FrameInput& input() const;
    Rect screen_rect() const;
    // Seconds since the context was made; animations use it.
    double time() const;
    // Pointer movement since the previous frame.
    Vec2 pointer_delta() const;
    // The widget under `id` is being pressed or dragged (it must be processed
    // even where it is not drawn, so the gesture ends properly).
    bool is_active(Id id) const;

    // 0 while `value` is off and 1 while on, easing between them over the
    // toolkit's animation time after a change; asks for frames while it moves.
    float animate_bool(Id id, bool value);

    // ---- panels, each claiming a strip of the area left by the earlier ones ----
    Rect top_panel(std::string_view id, const PanelFrame& frame, float min_height,
                   FunctionRef<void(Ui&)> add);
    Rect bottom_panel(std::string_view id, const PanelFrame& frame, float min_height,
                      FunctionRef<void(Ui&)> add);
    // A panel on the right edge; its width is dragged at its left edge within
    // [min_width, max_width] and remembered for the run.
    Rect right_panel(std::string_view id, const PanelFrame& frame, float default_width,
                     float min_width, float max_width, FunctionRef<void(Ui&)> add);
    // The rest of the window, filled with the style's panel colour.
    Rect central_panel(std::string_view id, FunctionRef<void(Ui&)> add);
    Rect remaining_rect() const;
    // A region on top of everything drawn so far (overlays, window buttons).
    Rect overlay(Rect rect, std::string_view id, Layout layout, FunctionRef<void(Ui&)> add);
    // A layer of its own over the panels and below the menus' pop-ups: it takes
    // the pointer on `rect` (nothing behind it reacts there) and `add` draws
    // into it top down. Dimmed onboarding screens are drawn this way, leaving
    // the menu row outside `rect` usable.
    Rect layer(std::string_view id, Rect rect, FunctionRef<void(Ui&)> add);

    // ---- style ----
    void set_style(const Style& style);
    const Style& style() const;

    // ---- fonts ----
    // Bakes `now` before the next frame, and `later` (a superset) on a worker
    // thread, swapped in when it is ready. Identical requests are ignored.
    void set_fonts(FontSetup now, std::optional<FontSetup> later);
    // The setup in force (the later one once it was swapped in).
    const FontSetup& fonts() const;
    // Waits until a background bake has been swapped in (tests, benchmarks).
    void wait_for_fonts();
    Vec2 text_size(std::string_view text, FontId font) const;
    // The size of `text` wrapped at word boundaries to `width`.
    Vec2 wrapped_text_size(std::string_view text, FontId font, float width) const;
    bool has_glyph(FontId font, char32_t codepoint) const;
    // The ink of `codepoint`'s glyph as drawn at `font`'s size, relative to the
    // pen position: none when the fonts in force have no glyph for it, an
    // empty rectangle for a glyph without ink (a space).
    std::optional<Rect> drawn_glyph(FontId font, char32_t codepoint) const;
    // The characters (up to U+FFFF) drawn since the last call that the fonts
    // in force have no glyph for, in order: text from outside (names, files)
    // may use any script, and the fonts can be asked for those glyphs when
    // they first appear.
    std::vector<char32_t> take_missing_glyphs();

    // ---- repaint ----
    void request_repaint() { request_repaint_after(0.0); }
    void request_repaint_after(double seconds);
    // The delay the frame asked for; the loop also wakes for input.
    double repaint_delay() const { return repaint_delay_; }
    // Every window that sizes itself was sized for what it drew in this frame.
    // A window is sized for the content of the frame before; a frame whose
    // content grew or shrank would show it cut off or with a gap, so the loop
    // does not show such a frame and runs the next one at once.
    bool layout_settled() const { return layout_settled_; }
    RepaintHandle repaint_handle() const;

    // ---- textures ----
    // The service that uploads this window's images (a counting one without
    // a window). Interface thread only.
    Textures textures() const;

    // ---- window shell ----
    void request(WindowRequest request);
    std::vector<WindowRequest> take_window_requests();
    // Removes the pending requests of one kind; true when there was one.
    bool take_request(WindowRequest request);
    // The window shows the icon after the frame (a headless context has no
    // window and only keeps it). A later icon replaces one not yet shown.
    void set_window_icon(WindowIcon icon);
    std::optional<WindowIcon> take_window_icon();
    bool window_maximized() const;

    // ---- pop-up menus and dialog windows ----
    // A menu or other pop-up is open.
    bool popup_open() const;
    // Closes every open pop-up (Escape over an open menu).
    void close_popups();
    // A tool window (above) with `body` in a region that scrolls when the
    // content is taller than the window. Returns false in the frame its close
    // button was clicked.
    bool tool_window(const ToolWindow& window, FunctionRef<void(Ui&)> body);
    // A dialog window anchored at the centre of the screen, which cannot be
    // moved, collapsed or resized, with a close button in its title bar.
    // Returns false in the frame its close button was clicked.
    bool dialog_window(const DialogWindow& window, FunctionRef<void(Ui&)> body);
    // A layer over everything drawn so far in `rect`, filled with `fill`, that
    // takes every click and drag there, so nothing under it can be used. Windows
    // opened after it lie above it; it is not raised when clicked.
    void scrim(std::string_view id, Rect rect, Color fill);

    // ---- pointer and keyboard ----
    void set_cursor(CursorShape cursor) { cursor_ = cursor; }
    CursorShape cursor() const { return cursor_; }
    // A text field holds the keyboard focus.
    bool text_focus() const;

    // ---- per-widget store: values kept between frames under a widget's id ----
    template <class T>
    T& store(Id id, T initial = T{}) {
        auto [it, inserted] = store_.try_emplace(id, std::move(initial));
        if (!inserted && it->second.type() != typeid(T))
            it->second = std::move(initial);
        return *std::any_cast<T>(&it->second);
    }
    void forget(Id id) { store_.erase(id); }

    // ---- for the facade's own classes ----
    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }
    void show_tooltip(std::string_view text);
    Id root_id() const;
    Id drag_id() const { return drag_id_; }
    void set_drag_id(Id id) { drag_id_ = id; }

    // Used by the window layer.
    explicit Gui(Vec2 screen_size, bool headless);
    void set_repaint_event(std::uint32_t sdl_event_type);

  private:
    std::unique_ptr<Impl> impl_;
    std::unordered_map<Id, std::any> store_;
    double repaint_delay_ = 1e9;
    bool layout_settled_ = true;
    CursorShape cursor_ = CursorShape::Default;
    Id drag_id_ = 0;
};

}  // namespace quillet::gui

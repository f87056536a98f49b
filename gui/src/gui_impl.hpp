// The private state behind Gui: the toolkit context, the baked fonts and the
// frame's panel bookkeeping. Only the facade's own sources include this file.
#pragma once

#include <imgui.h>

struct ImGuiWindow;

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "font_atlas.hpp"
#include "quillet/gui/gui.hpp"
#include "texture_service.hpp"
#include "wide_char_stand_ins.hpp"

namespace quillet::gui {

struct RepaintHandle::State {
    std::atomic<bool> requested{false};
    // Held while an event is pushed and while the window sets or clears the
    // event type: once `~Gui` has cleared it, no push is under way or can
    // start, so SDL may quit while jobs still hold handles.
    std::mutex push_lock;
    // The SDL event type that wakes the loop; 0 without a window.
    std::uint32_t sdl_event = 0;
};

// Result slot of a background font bake.
struct BakeSlot {
    std::mutex lock;
    std::unique_ptr<BakedFonts> result;
    std::uint64_t generation = 0;
};

struct Gui::Impl {
    ImGuiContext* context = nullptr;
    bool headless = false;
    Vec2 screen{0, 0};
    FrameInput input;
    bool maximized = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::uint64_t frames = 0;
    bool in_frame = false;
    Style style;

    // Fonts: the baked set in force, the request waiting for the next frame, and
    // the background bake of the complete set.
    std::shared_ptr<FontFileCache> files = std::make_shared<FontFileCache>();
    std::unique_ptr<BakedFonts> fonts;
    FontSetup fonts_now;
    std::optional<FontSetup> fonts_later;
    FontSetup in_force;
    bool fonts_requested = false;
    bool have_fonts = false;
    std::uint64_t font_generation = 0;
    std::shared_ptr<BakeSlot> bake = std::make_shared<BakeSlot>();
    std::vector<std::thread> bakers;

    // Characters drawn since the ui last asked that no baked font has a
    // glyph for (see `Gui::take_missing_glyphs`).
    std::set<char32_t> missing_glyphs;

    // Text fields see characters beyond U+FFFF as stand-ins; the clipboard
    // functions of the back end are wrapped so copies and pastes turn them
    // back and forth.
    WideCharStandIns stand_ins;
    // The toolkit drops typed characters of the private use block, so typed
    // text that needs stand-ins is put into the focused field by the field
    // itself, in order with what was typed after it in the same frame.
    std::string typed_with_stand_ins;
    const char* (*toolkit_get_clipboard)(void*) = nullptr;
    void (*toolkit_set_clipboard)(void*, const char*) = nullptr;
    void* toolkit_clipboard_data = nullptr;
    std::string clipboard_for_toolkit;

    // The area not yet claimed by a panel in this frame.
    Rect remaining;
    ImDrawList* root_list = nullptr;

    // Made with the context: the window's OpenGL service, or a counting one.
    std::shared_ptr<TextureService> textures;
    std::shared_ptr<RepaintHandle::State> repaint = std::make_shared<RepaintHandle::State>();
    std::vector<WindowRequest> requests;
    std::optional<WindowIcon> window_icon;
    Id root_id = 0;

    // The windows of this frame that cast a shadow (dialogs and tool windows);
    // open pop-ups cast one too. Drawn at the end of the frame.
    struct Shadowed {
        ImGuiWindow* window = nullptr;
        float rounding = 0.0f;
        Shadow shadow;
    };
    std::vector<Shadowed> shadowed;

    ImFont* font_for(FontId id, float* size_out) const;
    // The shadows of the frame's windows and open pop-ups, each in a window of
    // its own right behind the one that casts it: the toolkit draws no shadows,
    // and a window's own list cannot draw under its background.
    void draw_shadows(Gui& gui);
    // Notes the characters of `text` that `font` has no glyph for.
    void note_missing_glyphs(std::string_view text, const ImFont* font);
    // Puts the stand-in wrappers around the clipboard functions in force
    // (again after a back end set its own).
    void wrap_clipboard();
    // Typed text for the toolkit's text fields.
    void add_typed_text(std::string_view text);
};

inline ImVec2 to_im(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 from_im(ImVec2 v) {
    return {v.x, v.y};
}

}  // namespace quillet::gui

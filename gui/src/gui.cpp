#include "quillet/gui/gui.hpp"

#include <SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "gui_impl.hpp"
#include "imgui_style.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/gui/painter.hpp"

namespace quillet::gui {

void RepaintHandle::request_repaint() const {
    if (!state_)
        return;
    state_->requested.store(true, std::memory_order_release);
    std::lock_guard guard(state_->push_lock);
    if (state_->sdl_event != 0) {
        SDL_Event event{};
        event.type = state_->sdl_event;
        SDL_PushEvent(&event);
    }
}

Gui::Gui(Vec2 screen_size, bool headless) : impl_(std::make_unique<Impl>()) {
    impl_->headless = headless;
    impl_->textures = headless ? make_counting_texture_service() : make_gl_texture_service();
    impl_->screen = screen_size;
    // The atlas belongs to the baked font set, not to the context. Until fonts
    // are set, the toolkit's built-in font draws.
    impl_->fonts = bake_fonts(FontSetup{}, *impl_->files);
    impl_->context = ImGui::CreateContext(impl_->fonts->atlas.get());
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the toolkit's memory is kept between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Cursors are set by the window layer from what the panels ask for.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // A text field's caret stays drawn. An idle window draws a frame only
    // every second and a half, so a blinking caret would be caught off in some
    // of them: gone for seconds at a time, an active field looking like one
    // the user has left.
    io.ConfigInputTextCursorBlink = false;
    io.DisplaySize = to_im(screen_size);
    // The window's renderer (OpenGL 3.3) draws lists of more than 65,536
    // vertices; a headless context lays out the same frames, so it says the
    // same (a timeline of many clips fills one list past that).
    if (headless) {
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        // Without a window back end the text fields' keys are our own key
        // codes, held down for the frame whose key events name them.
        const std::pair<ImGuiKey_, Key> keys[] = {
            {ImGuiKey_Tab, Key::Tab},
            {ImGuiKey_LeftArrow, Key::Left},
            {ImGuiKey_RightArrow, Key::Right},
            {ImGuiKey_UpArrow, Key::Up},
            {ImGuiKey_DownArrow, Key::Down},
            {ImGuiKey_PageUp, Key::PageUp},
            {ImGuiKey_PageDown, Key::PageDown},
            {ImGuiKey_Home, Key::Home},
            {ImGuiKey_End, Key::End},
            {ImGuiKey_Insert, Key::Insert},
            {ImGuiKey_Delete, Key::Delete},
            {ImGuiKey_Backspace, Key::Backspace},
            {ImGuiKey_Space, key_for_char(' ')},
            {ImGuiKey_Enter, Key::Enter},
            {ImGuiKey_Escape, Key::Escape},
            {ImGuiKey_A, key_for_char('a')},
            {ImGuiKey_C, key_for_char('c')},
            {ImGuiKey_V, key_for_char('v')},
            {ImGuiKey_X, key_for_char('x')},
            {ImGuiKey_Y, key_for_char('y')},
            {ImGuiKey_Z, key_for_char('z')},
        };
        for (const auto& [imgui_key, key] : keys)
            io.KeyMap[imgui_key] = static_cast<int>(key);
    }
    impl_->wrap_clipboard();
    impl_->root_id = ImHashStr("quillet_root");
    set_style(Style{});
}

Gui::~Gui() {
    for (auto& t : impl_->bakers)
        t.join();
    // The window's context goes with the facade: an image dropped later has
    // nothing left to free.
    impl_->textures->close();
    {
        // After this no thread pushes a wake-up: the window may quit SDL.
        std::lock_guard guard(impl_->repaint->push_lock);
        impl_->repaint->sdl_event = 0;
    }
    ImGui::DestroyContext(impl_->context);
}

std::unique_ptr<Gui> Gui::create_headless(Vec2 screen_size) {
    return std::make_unique<Gui>(screen_size, true);
}

void Gui::set_repaint_event(std::uint32_t sdl_event_type) {
    std::lock_guard guard(impl_->repaint->push_lock);
    impl_->repaint->sdl_event = sdl_event_type;
}

std::uint64_t Gui::frame_count() const {
    return impl_->frames;
}
const FrameInput& Gui::input() const {
    return impl_->input;
}
Rect Gui::screen_rect() const {
    return {{0, 0}, impl_->screen};
}
double Gui::time() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - impl_->started).count();
}
Vec2 Gui::pointer_delta() const {
    ImGui::SetCurrentContext(impl_->context);
    const ImVec2 d = ImGui::GetIO().MouseDelta;
    // The toolkit reports no movement as a huge value when the pointer left.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::fabs(d.x) > 1e6f ||
        std::fabs(d.y) > 1e6f)
        return {};
    return from_im(d);
}

bool Gui::is_active(Id id) const {
    ImGui::SetCurrentContext(impl_->context);
    return id != 0 && (GImGui->ActiveId == id || drag_id_ == id);
}

namespace {
// How a switch moves between its two states: the toolkit's usual short time,
// eased out so it settles softly.
constexpr double kAnimationSeconds = 1.0 / 12.0;

struct BoolAnimation {
    bool value = false;
    double changed_at = -1.0;
    float from = 0.0f;
};
}  // namespace

float Gui::animate_bool(Id id, bool value) {
    const double now = time();
    BoolAnimation& a = store<BoolAnimation>(id, BoolAnimation{value, -1.0, value ? 1.0f : 0.0f});
    auto position = [&](double at) {
        const float target = a.value ? 1.0f : 0.0f;
        if (a.changed_at < 0.0)
            return target;
        const double t = std::clamp((at - a.changed_at) / kAnimationSeconds, 0.0, 1.0);
        const float eased = static_cast<float>(1.0 - (1.0 - t) * (1.0 - t));
        return a.from + (target - a.from) * eased;
    };
    if (a.value != value) {
        a.from = position(now);
        a.value = value;
        a.changed_at = now;
    }
    const float p = position(now);
    if (a.changed_at >= 0.0 && now - a.changed_at < kAnimationSeconds)
        request_repaint();
    return p;
}

Id Gui::root_id() const {
    return impl_->root_id;
}
bool Gui::window_maximized() const {
    return impl_->maximized;
}

void Gui::begin_frame(const FrameInput& input, Vec2 screen_size, bool window_maximized) {
    ImGui::SetCurrentContext(impl_->context);
    impl_->input = input;
    impl_->screen = screen_size;
    impl_->maximized = window_maximized;
    repaint_delay_ = std::numeric_limits<double>::infinity();
    layout_settled_ = true;
    cursor_ = CursorShape::Default;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = to_im(screen_size);
    if (impl_->headless) {
        // No renderer uploads the atlas: fonts asked for are swapped in here.
        apply_pending_fonts();
        ImGui::SetCurrentContext(impl_->context);
        // Without a window back end the pointer comes from the frame's input.
        io.DeltaTime = input.frame_seconds > 0.0f ? input.frame_seconds : 1.0f / 60.0f;
        io.MousePos = input.pointer ? to_im(*input.pointer) : ImVec2(-FLT_MAX, -FLT_MAX);
        for (int b = 0; b < 3; ++b)
            io.MouseDown[b] = input.button_down[b];
        io.KeyCtrl = input.modifiers.ctrl;
        io.KeyShift = input.modifiers.shift;
        io.KeyAlt = input.modifiers.alt;
        io.KeySuper = input.modifiers.super;
        // Keys and typed text reach the text fields as a window's would.
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        for (const KeyEvent& key : input.key_events) {
            const auto index = static_cast<std::size_t>(key.key);
            if (index < std::size(io.KeysDown))
                io.KeysDown[index] = true;
        }
        impl_->add_typed_text(input.typed_text);
    } else {
        if (input.pointer)
            io.MousePos = to_im(*input.pointer);
        // The frame's buttons, not the back end's reading of them now: in the
        // frame of a release taken while the button is down again, the toolkit
        // must see the release.
        for (int b = 0; b < 3; ++b)
            io.MouseDown[b] = input.button_down[b];
    }
    // The wheel reaches the scroll areas from the frame's input alone, in
    // lines as the toolkit counts them, so a headless frame scrolls them as a
    // window's does and a reversed wheel turns them the way the timeline goes.
    io.MouseWheel = input.scroll_delta.y / kPointsPerWheelLine;
    io.MouseWheelH = input.scroll_delta.x / kPointsPerWheelLine;
    ImGui::NewFrame();
    impl_->in_frame = true;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("quillet_root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    impl_->root_list = ImGui::GetWindowDrawList();
    impl_->remaining = screen_rect();
}

void Gui::Impl::draw_shadows(Gui& gui) {
    for (const Shadowed& s : shadowed) {
        ImGuiWindow* w = s.window;
        // Only what shows this frame: a window that sizes itself is hidden in
        // the frame it appears.
        if (w == nullptr || !w->Active || w->Hidden || s.shadow.color.a == 0)
            continue;
        const Rect rect{from_im(w->Pos),
                        from_im(ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y))};
        const float reach = s.shadow.blur + s.shadow.spread +
                            std::max(std::fabs(s.shadow.offset.x), std::fabs(s.shadow.offset.y));
        const Rect area = rect.expand(reach);
        char name[40];
        std::snprintf(name, sizeof name, "##shadow_%08x", static_cast<unsigned>(w->ID));
        ImGui::SetNextWindowPos(to_im(area.min), ImGuiCond_Always);
        ImGui::SetNextWindowSize(to_im(area.size()), ImGuiCond_Always);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin(name, nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::PopStyleVar(2);
        ImGuiWindow* own = ImGui::GetCurrentWindow();
        Painter(gui, own->DrawList, area).shadow(rect, s.rounding, s.shadow);
        ImGui::End();
        ImGui::BringWindowToDisplayBehind(own, w);
    }
    shadowed.clear();
}

void Gui::end_frame() {
    ImGui::End();
    // Open menus and other pop-ups lie above every window, also above one that
    // appeared after they opened; each casts the style's pop-up shadow.
    for (const ImGuiPopupData& popup : GImGui->OpenPopupStack) {
        if (popup.Window != nullptr) {
            ImGui::BringWindowToDisplayFront(popup.Window);
            impl_->shadowed.push_back(
                {popup.Window, impl_->style.menu_rounding, impl_->style.popup_shadow});
        }
    }
    impl_->draw_shadows(*this);
    ImGui::Render();
    // Typed text no field took is gone, as the toolkit's own queue is.
    impl_->typed_with_stand_ins.clear();
    impl_->in_frame = false;
    ++impl_->frames;
}

void Gui::set_style(const Style& style) {
    impl_->style = style;
    ImGui::SetCurrentContext(impl_->context);
    apply_imgui_style(style, ImGui::GetStyle());
}
const Style& Gui::style() const {
    return impl_->style;
}

void Gui::request_repaint_after(double seconds) {
    if (std::isnan(seconds) || seconds < 0.0)
        seconds = 0.0;
    repaint_delay_ = std::min(repaint_delay_, seconds);
}

Textures Gui::textures() const {
    return Textures(impl_->textures);
}

RepaintHandle Gui::repaint_handle() const {
    return RepaintHandle(impl_->repaint);
}

void Gui::request(WindowRequest request) {
    impl_->requests.push_back(request);
}
bool Gui::take_request(WindowRequest request) {
    auto& requests = impl_->requests;
    const auto kept = std::remove(requests.begin(), requests.end(), request);
    const bool found = kept != requests.end();
    requests.erase(kept, requests.end());
    return found;
}
std::vector<WindowRequest> Gui::take_window_requests() {
    std::vector<WindowRequest> out;
    out.swap(impl_->requests);
    return out;
}

void Gui::set_window_icon(WindowIcon icon) {
    impl_->window_icon = std::move(icon);
}
std::optional<WindowIcon> Gui::take_window_icon() {
    std::optional<WindowIcon> out;
    out.swap(impl_->window_icon);
    return out;
}

bool Gui::text_focus() const {
    ImGui::SetCurrentContext(impl_->context);
    return ImGui::GetIO().WantTextInput;
}

void Gui::show_tooltip(std::string_view text) {
    float size = 0.0f;
    ImFont* font = impl_->font_for(impl_->style.text.body, &size);
    ImGui::BeginTooltip();
    if (font != nullptr)
        ImGui::PushFont(font);
    impl_->note_missing_glyphs(text, font);
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    if (font != nullptr)
        ImGui::PopFont();
    ImGui::EndTooltip();
}

// ---- fonts ----

ImFont* Gui::Impl::font_for(FontId id, float* size_out) const {
    *size_out = id.size;
    return font_for_size(*fonts, id);
}

void Gui::set_fonts(FontSetup now, std::optional<FontSetup> later) {
    if ((impl_->have_fonts || impl_->fonts_requested) && impl_->fonts_now == now &&
        impl_->fonts_later == later) {
        return;
    }
    impl_->fonts_now = std::move(now);
    impl_->fonts_later = std::move(later);
    impl_->fonts_requested = true;
    // A bake of an older request must not be swapped in after this one.
    ++impl_->font_generation;
    // Before the first frame there is nothing to wait for: bake at once, so
    // text can be measured right away.
    if (!impl_->in_frame && impl_->frames == 0)
        apply_pending_fonts();
}

bool Gui::apply_pending_fonts() {
    ImGui::SetCurrentContext(impl_->context);
    bool changed = false;
    if (impl_->fonts_requested) {
        impl_->fonts_requested = false;
        auto baked = bake_fonts(impl_->fonts_now, *impl_->files);
        ImGui::GetIO().Fonts = baked->atlas.get();
        impl_->fonts = std::move(baked);
        impl_->in_force = impl_->fonts_now;
        impl_->have_fonts = true;
        changed = true;
        if (impl_->fonts_later && *impl_->fonts_later != impl_->fonts_now) {
            const std::uint64_t generation = impl_->font_generation;
            auto slot = impl_->bake;
            auto files = impl_->files;
            auto repaint = impl_->repaint;
            FontSetup later = *impl_->fonts_later;
            impl_->bakers.emplace_back([slot, files, repaint, later, generation] {
                auto result = bake_fonts(later, *files);
                {
                    std::lock_guard guard(slot->lock);
                    if (generation < slot->generation)
                        return;
                    slot->result = std::move(result);
                    slot->generation = generation;
                }
                RepaintHandle(repaint).request_repaint();
            });
        }
    }
    std::unique_ptr<BakedFonts> ready;
    {
        std::lock_guard guard(impl_->bake->lock);
        if (impl_->bake->result && impl_->bake->generation == impl_->font_generation) {
            ready = std::move(impl_->bake->result);
        }
        impl_->bake->result.reset();
    }
    if (ready) {
        ImGui::GetIO().Fonts = ready->atlas.get();
        impl_->fonts = std::move(ready);
        impl_->in_force = *impl_->fonts_later;
        changed = true;
    }
    if (changed) {
        float size = 0.0f;
        ImGui::GetIO().FontDefault = impl_->font_for(impl_->style.text.body, &size);
    }
    return changed;
}

void Gui::release_atlas_pixels() {
    ImGui::SetCurrentContext(impl_->context);
    ImGui::GetIO().Fonts->ClearTexData();
}

void Gui::wait_for_fonts() {
    for (auto& t : impl_->bakers)
        t.join();
    impl_->bakers.clear();
    apply_pending_fonts();
}

const FontSetup& Gui::fonts() const {
    return impl_->in_force;
}

Vec2 Gui::text_size(std::string_view text, FontId font) const {
    float size = 0.0f;
    ImFont* f = impl_->font_for(font, &size);
    if (f == nullptr)
        return {0, size};
    const ImVec2 s = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {s.x, size};
}

Vec2 Gui::wrapped_text_size(std::string_view text, FontId font, float width) const {
    float size = 0.0f;
    ImFont* f = impl_->font_for(font, &size);
    if (f == nullptr)
        return {0, size};
    const ImVec2 s = f->CalcTextSizeA(size, FLT_MAX, std::max(width, 1.0f), text.data(),
                                      text.data() + text.size());
    return {s.x, std::max(s.y, size)};
}

void Gui::Impl::note_missing_glyphs(std::string_view text, const ImFont* font) {
    if (font == nullptr)
        return;
    for (std::size_t i = 0; i < text.size();) {
        // Every baked set holds printable ASCII.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const base::Utf8Char c = base::decode_utf8(text, i);
        i += c.length == 0 ? 1 : c.length;
        // Beyond U+FFFF the atlas holds nothing (a placeholder draws); the
        // private use block is where text fields' stand-ins live.
        if (c.length == 0 || c.code_point > 0xFFFF || c.code_point < 0xA0 ||
            WideCharStandIns::is_stand_in(c.code_point)) {
            continue;
        }
        if (font->FindGlyphNoFallback(static_cast<ImWchar>(c.code_point)) == nullptr)
            missing_glyphs.insert(c.code_point);
    }
}

std::vector<char32_t> Gui::take_missing_glyphs() {
    std::vector<char32_t> out(impl_->missing_glyphs.begin(), impl_->missing_glyphs.end());
    impl_->missing_glyphs.clear();
    return out;
}

namespace {

const char* clipboard_text_with_stand_ins(void* data) {
    auto* impl = static_cast<Gui::Impl*>(data);
    const char* text = impl->toolkit_get_clipboard != nullptr
                           ? impl->toolkit_get_clipboard(impl->toolkit_clipboard_data)
                           : nullptr;
    if (text == nullptr)
        return nullptr;
    impl->clipboard_for_toolkit = impl->stand_ins.to_toolkit(text);
    return impl->clipboard_for_toolkit.c_str();
}

void set_clipboard_text_without_stand_ins(void* data, const char* text) {
    auto* impl = static_cast<Gui::Impl*>(data);
    if (impl->toolkit_set_clipboard != nullptr && text != nullptr) {
        impl->toolkit_set_clipboard(impl->toolkit_clipboard_data,
                                    impl->stand_ins.from_toolkit(text).c_str());
    }
}

}  // namespace

void Gui::Impl::wrap_clipboard() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.GetClipboardTextFn == &clipboard_text_with_stand_ins)
        return;
    toolkit_get_clipboard = io.GetClipboardTextFn;
    toolkit_set_clipboard = io.SetClipboardTextFn;
    toolkit_clipboard_data = io.ClipboardUserData;
    io.ClipboardUserData = this;
    io.GetClipboardTextFn = &clipboard_text_with_stand_ins;
    io.SetClipboardTextFn = &set_clipboard_text_without_stand_ins;
}

void Gui::Impl::add_typed_text(std::string_view text) {
    if (text.empty())
        return;
    if (typed_with_stand_ins.empty() && !WideCharStandIns::needs_stand_ins(text)) {
        ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
        return;
    }
    // As the toolkit takes typed text: no control characters.
    for (char c : stand_ins.to_toolkit(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            typed_with_stand_ins += c;
    }
}

std::optional<Rect> Gui::drawn_glyph(FontId font, char32_t codepoint) const {
    float size = 0.0f;
    ImFont* f = impl_->font_for(font, &size);
    if (f == nullptr || codepoint > 0xFFFF)
        return std::nullopt;
    const ImFontGlyph* g = f->FindGlyphNoFallback(static_cast<ImWchar>(codepoint));
    if (g == nullptr)
        return std::nullopt;
    if (g->Visible == 0 || f->FontSize <= 0.0f)
        return Rect{};
    const float scale = size / f->FontSize;
    return Rect{{g->X0 * scale, g->Y0 * scale}, {g->X1 * scale, g->Y1 * scale}};
}

bool Gui::has_glyph(FontId font, char32_t codepoint) const {
    float size = 0.0f;
    ImFont* f = impl_->font_for(font, &size);
    if (f == nullptr || codepoint > 0xFFFF)
        return false;
    return f->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)) != nullptr;
}

}  // namespace quillet::gui

// The top chrome under the menu row: the title row with its drag strip and the
// window title, a separator, and the transport row. The title row's buttons and
// the transport bar are placed in these rows by their own code.
#include <algorithm>

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/text/texts.hpp"
#include "quillet/ui/chrome/transport_bar.hpp"

namespace quillet::ui {

gui::Rect title_strip_rect(gui::Rect content) {
    const float left = content.min.x + kTitleLeftGap;
    const float right = std::max(content.max.x, content.min.x + kTitleLeftGap + 10.0f);
    return {{left, content.min.y}, {right, content.min.y + kTitleRowHeight}};
}

std::string window_title_text(const core::Project& project) {
    return project.dirty ? texts::kWindowTitleUnsaved.format(Language::English, project.name)
                         : texts::kWindowTitle.format(Language::English, project.name);
}

std::optional<float> title_center_x(float left_bound, float right_bound, float content_center,
                                    float width) {
    const float lo = left_bound + 14.0f;
    const float hi = right_bound - 14.0f;
    if (hi - lo < width + 8.0f)
        return std::nullopt;
    return std::clamp(content_center, lo + width / 2, hi - width / 2);
}

namespace {

// Empty parts of a strip move the window; a double-click maximises or restores.
void window_drag_area(gui::Gui& gui, gui::Ui& ui, gui::Rect rect, std::string_view id) {
    const auto r = ui.interact(rect, ui.make_id(id), gui::Sense::ClickAndDrag);
    if (r.double_clicked) {
        gui.request(gui::WindowRequest::ToggleMaximize);
    } else if (r.drag_started) {
        gui.request(gui::WindowRequest::StartDrag);
    }
}

}  // namespace

void show_top_chrome(App& app, gui::Gui& gui, gui::Ui& ui, const ThemePalette& palette,
                     Language language) {
    (void)language;
    const gui::Rect content = ui.max_rect();
    const gui::Rect strip = title_strip_rect(content);
    window_drag_area(gui, ui, strip, "macos_titlebar_drag");
    float left_bound = strip.min.x;
    float right_bound = strip.max.x;

    // The title row; its buttons narrow the title bounds when they are placed.
    ui.horizontal(
        [&](gui::Ui& row) {
            row.add_space(kTitleLeftGap);
            row.set_item_spacing({4.0f, row.item_spacing().y});
            left_bound = std::max(left_bound, row.cursor().x);
            row.right_to_left(
                [&](gui::Ui& right) { right_bound = std::min(right_bound, right.cursor().x); });
        },
        kTitleButtonHeight);

    const std::string title = window_title_text(app.project);
    const gui::FontId title_font = gui::FontId::proportional(11.5f);
    const gui::Vec2 size = gui.text_size(title, title_font);
    if (auto cx = title_center_x(left_bound, right_bound, content.center().x, size.x)) {
        ui.painter().text({*cx, strip.min.y + 13.0f - size.y / 2 - 0.5f},
                          {gui::HAlign::Center, gui::VAlign::Top}, title, title_font,
                          palette.text_faint);
    }

    ui.add_space(4.0f);
    const float y = ui.cursor().y;
    ui.painter().line({content.min.x - 6.0f, y + 0.5f}, {content.max.x + 6.0f, y + 0.5f}, 1.0f,
                      palette.border);
    ui.add_space(5.0f);

    const gui::Rect transport{{content.min.x, ui.cursor().y},
                              {content.max.x, ui.cursor().y + kTransportRowHeight}};
    window_drag_area(gui, ui, transport, "macos_transport_bg_drag");
    ui.horizontal(
        [&](gui::Ui& row) {
            transport_tool_bar(app, row, palette, language, transport.min.y, transport.max.x);
        },
        kTransportRowHeight);
}

}  // namespace quillet::ui

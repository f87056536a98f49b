// The title row: the device label, and the buttons' commands run after the
// title in the same frame, over headless frames.
#include "quillet/ui/chrome/title_bar.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/ui/chrome/chrome.hpp"

namespace quillet::ui {
namespace {

TEST(TitleBar, DeviceLabel) {
    struct Case {
        std::optional<std::string> name;
        std::string label;
    };
    const Case cases[] = {
        {std::nullopt, "Audio"},
        {"Sixteen chars ok", "Sixteen chars ok"},
        {"Seventeen chars!!", "Seventeen chars…"},
        {"Thiết bị âm thanh", "Thiết bị âm tha…"},  // 17 scalars, several two-byte ones
        {"ヘッドホン出力ヘッドホン出力ヘッ", "ヘッドホン出力ヘッドホン出力ヘッ"},
        {"ヘッドホン出力ヘッドホン出力ヘッド", "ヘッドホン出力ヘッドホン出力ヘ…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device_label(c.name), c.label) << c.name.value_or("(none)");
}

// A click at `at` in two frames: the pointer arrives, then presses and releases.
void click(testing::AppFixture& f, gui::Vec2 at) {
    gui::FrameInput move;
    move.pointer = at;
    f.frame(move);
    gui::FrameInput down = move;
    down.button_down[0] = true;
    f.frame(down);
    f.frame(move);
}

TEST(TitleBar, UndoRunsAfterTheTitleAndNeedsAStack) {
    testing::AppFixture f;
    App& app = *f.app;
    f.frame();
    // The Undo button: 74 points into the title row, under the menu row and
    // the top panel's 5-point margin.
    const gui::Vec2 undo{6.0f + kTitleLeftGap + 12.0f, kMenuRowHeight + 5.0f + 11.0f};
    // Nothing to undo: the button is disabled and stores nothing.
    click(f, undo);
    EXPECT_NE(app.status.text, "Undo");
    ui::testing::add_clip_track(app.project, 0, 4800);
    ASSERT_EQ(app.project.tracks.size(), 1u);
    ASSERT_FALSE(app.project.undo_stack.empty());
    // Redo, right of Undo, is disabled until something was undone.
    const gui::Vec2 redo{undo.x + 24.0f + 4.0f, undo.y};
    click(f, redo);
    EXPECT_NE(app.status.text, "Redo");
    click(f, undo);
    EXPECT_EQ(app.status.text, "Undo");
    EXPECT_TRUE(app.project.tracks.empty());
    click(f, redo);
    EXPECT_EQ(app.status.text, "Redo");
    EXPECT_EQ(app.project.tracks.size(), 1u);
    click(f, undo);
    // A double-click on the button does not maximise the window.
    (void)f.gui->take_window_requests();
    gui::FrameInput move;
    move.pointer = undo;
    for (int i = 0; i < 2; ++i) {
        gui::FrameInput down = move;
        down.button_down[0] = true;
        f.frame(down);
        f.frame(move);
    }
    for (gui::WindowRequest r : f.gui->take_window_requests())
        EXPECT_NE(r, gui::WindowRequest::ToggleMaximize);
}

// The empty parts of the title strip and of the transport strip move the
// window when dragged and maximise it on a double-click.
TEST(TitleBar, EmptyStripsDragAndMaximise) {
    enum class Gesture { DoubleClick, Drag };
    struct Case {
        const char* where;
        gui::Vec2 at;
        Gesture gesture;
        gui::WindowRequest want;
    };
    // Right of the title; between the time read-out and the meters.
    const gui::Vec2 title{900.0f, kMenuRowHeight + 5.0f + 11.0f};
    const gui::Vec2 transport{820.0f, kMenuRowHeight + 5.0f + kTitleButtonHeight + 10.0f + 17.0f};
    const Case cases[] = {
        {"title", title, Gesture::DoubleClick, gui::WindowRequest::ToggleMaximize},
        {"title", title, Gesture::Drag, gui::WindowRequest::StartDrag},
        {"transport", transport, Gesture::DoubleClick, gui::WindowRequest::ToggleMaximize},
        {"transport", transport, Gesture::Drag, gui::WindowRequest::StartDrag},
    };
    for (const Case& c : cases) {
        testing::AppFixture f;
        f.frame();
        gui::FrameInput move;
        move.pointer = c.at;
        f.frame(move);
        (void)f.gui->take_window_requests();
        gui::FrameInput down = move;
        down.button_down[0] = true;
        if (c.gesture == Gesture::DoubleClick) {
            for (int i = 0; i < 2; ++i) {
                f.frame(down);
                f.frame(move);
            }
        } else {
            f.frame(down);
            for (int step = 1; step <= 4; ++step) {
                down.pointer = gui::Vec2{c.at.x + 5.0f * static_cast<float>(step), c.at.y};
                f.frame(down);
            }
            move.pointer = down.pointer;
            f.frame(move);
        }
        std::vector<gui::WindowRequest> requests = f.gui->take_window_requests();
        EXPECT_EQ(requests, std::vector<gui::WindowRequest>{c.want}) << c.where;
    }
}

// The update button shows only when a check found a newer version; a click on
// it opens the update window. It is the leftmost of the right-hand group, left
// of "+ AU" and the device group.
TEST(TitleBar, UpdateButtonOnlyWithAnUpdate) {
    for (const bool available : {false, true}) {
        testing::AppFixture f;
        App& app = *f.app;
        update::UpdateCheckResult result;
        result.current_version = "1.0.0";
        result.latest_version = "1.1.0";
        result.update_available = available;
        app.update_result = result;
        f.frame();
        // From the right edge: 4 points, the inspector toggle and the theme
        // switch (26 each, 4 between), the device group, "+ AU" (46), then
        // the 68-point update button; spacings of 4 and 2 between.
        const float label = f.gui
                                ->text_size(device_label(app.audio.output_device_name),
                                            gui::FontId::proportional(10.8f))
                                .x +
                            2.0f * f.gui->style().button_padding.x;
        const float device = 5.0f + 7.0f + 4.0f + label + 9.0f + 5.0f;
        const float right = 1400.0f - 6.0f - 4.0f - 26.0f - 4.0f - 26.0f - 4.0f - 2.0f - device -
                            4.0f - 2.0f - 46.0f - 4.0f - 4.0f;
        click(f, {right - 34.0f, kMenuRowHeight + 5.0f + 11.0f});
        const bool opened =
            app.pending_modal && std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal);
        EXPECT_EQ(opened, available);
    }
}

}  // namespace
}  // namespace quillet::ui

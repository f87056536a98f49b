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
    click(f, undo);
    EXPECT_EQ(app.status.text, "Undo");
    EXPECT_TRUE(app.project.tracks.empty());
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

}  // namespace
}  // namespace quillet::ui

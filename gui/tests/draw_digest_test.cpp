// The digest the window compares to skip rendering a frame it already shows:
// equal for frames that draw the same, different for any change of a shape,
// a colour, a text or the window's size.
#include <gtest/gtest.h>

#include <string>

#include "draw_digest.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/ui.hpp"

namespace quillet::gui {
namespace {

struct Scene {
    Rect box{{10, 10}, {120, 40}};
    Color fill = Color::rgb(40, 90, 200);
    std::string text = "Ready";
    Vec2 screen{800, 600};
};

std::uint64_t digest_of(Gui& gui, const Scene& scene) {
    FrameInput input;
    input.frame_seconds = 1.5f;
    gui.begin_frame(input, scene.screen, false);
    {
        Ui ui(gui, {{0, 0}, scene.screen}, Layout::top_down(), 5);
        ui.painter().rect_filled(scene.box, 4.0f, scene.fill);
        ui.label(scene.text, FontId::proportional(12.5f), Color::rgb(20, 20, 20));
    }
    gui.end_frame();
    return draw_digest(*ImGui::GetDrawData());
}

TEST(DrawDigest, SameDrawingSameDigestAnyChangeAnother) {
    auto gui = Gui::create_headless({800, 600});
    const Scene base;
    // The toolkit settles its layout over the first frames.
    for (int i = 0; i < 3; ++i)
        digest_of(*gui, base);
    const std::uint64_t idle = digest_of(*gui, base);
    EXPECT_EQ(digest_of(*gui, base), idle);

    Scene moved = base;
    moved.box.min.x += 1.0f;
    moved.box.max.x += 1.0f;
    Scene recoloured = base;
    recoloured.fill = Color::rgb(40, 90, 201);
    Scene retexted = base;
    retexted.text = "Readz";
    Scene resized = base;
    resized.screen = {801, 600};
    for (const Scene* changed : {&moved, &recoloured, &retexted, &resized}) {
        EXPECT_NE(digest_of(*gui, *changed), idle);
        EXPECT_EQ(digest_of(*gui, base), idle);
    }
}

}  // namespace
}  // namespace quillet::gui

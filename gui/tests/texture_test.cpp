// Textures through the headless service: handles share one image that goes
// with the last copy, malformed pixel buffers are refused, and the painter
// stretches an image over a rectangle with the whole texture and no tint.
#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "gui_impl.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/ui.hpp"

namespace quillet::gui {
namespace {

// Every pixel's four bytes are 200; widening to size_t before multiplying keeps w*h*4 from
// wrapping in 32 bits.
std::vector<std::uint8_t> pixels(std::uint32_t w, std::uint32_t h) {
    return std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200);
}

TEST(Textures, SharedHandlesFreeTheirImageWithTheLastCopy) {
    auto gui = Gui::create_headless({400, 300});
    const Textures textures = gui->textures();
    // Taken first, so the refused uploads below can be shown to leave the change count alone.
    const std::uint64_t changes_at_start = gui->impl().textures->changes();

    struct Bad {
        std::uint32_t w, h;
        std::size_t bytes;
    };
    // A 4×4 image needs 64 bytes, so 63 and 65 are one short and one over; a zero side is refused
    // even with a matching zero-byte buffer; 0x80000000 × 2 × 4 bytes would overflow a 32-bit
    // size, and only 16 are given.
    for (const Bad& bad :
         {Bad{4, 4, 63}, Bad{4, 4, 65}, Bad{0, 4, 0}, Bad{4, 0, 0}, Bad{0x80000000u, 2, 16}}) {
        const std::vector<std::uint8_t> buffer(bad.bytes, 1);
        EXPECT_FALSE(textures.upload_rgba(bad.w, bad.h, buffer)) << bad.w << "x" << bad.h;
    }
    EXPECT_EQ(textures.live_count(), 0u);
    EXPECT_EQ(gui->impl().textures->changes(), changes_at_start);

    Texture a = textures.upload_rgba(32, 8, pixels(32, 8));
    ASSERT_TRUE(a);
    EXPECT_NE(a.id(), 0u);
    EXPECT_EQ(a.width(), 32u);
    EXPECT_EQ(a.height(), 8u);
    Texture b = textures.upload_rgba(16, 16, pixels(16, 16));
    EXPECT_NE(b.id(), a.id());
    EXPECT_EQ(textures.live_count(), 2u);
    EXPECT_EQ(textures.upload_count(), 2u);

    // The copy shares a's image, so clearing a leaves it live; reassigning a_again to b drops the
    // last holder of a's image, bringing the live count from 2 to 1.
    Texture a_again = a;
    EXPECT_EQ(a.use_count(), 2);
    a = {};
    EXPECT_EQ(textures.live_count(), 2u);
    a_again = b;
    EXPECT_EQ(textures.live_count(), 1u);
    // Taken just before the last two handles of b's image go, so the rise below comes from that
    // free alone.
    const std::uint64_t before_free = gui->impl().textures->changes();
    b = {};
    a_again = {};
    EXPECT_EQ(textures.live_count(), 0u);
    // A freed image is a change the window must render again.
    EXPECT_GT(gui->impl().textures->changes(), before_free);
}

TEST(Textures, AHandleDroppedAfterItsWindowFreesNothing) {
    auto gui = Gui::create_headless({400, 300});
    Texture kept = gui->textures().upload_rgba(2, 2, pixels(2, 2));
    const Textures textures = gui->textures();
    ASSERT_TRUE(kept);
    // The window goes while a handle and the textures service outlive it: uploads now fail, and
    // dropping the handle must leave nothing counted live.
    gui.reset();
    EXPECT_FALSE(textures.upload_rgba(2, 2, pixels(2, 2)));
    kept = {};
    EXPECT_EQ(textures.live_count(), 0u);
}

TEST(Textures, PainterStretchesTheWholeImageWithoutTint) {
    auto gui = Gui::create_headless({400, 300});
    const Texture image = gui->textures().upload_rgba(4, 4, pixels(4, 4));
    FrameInput input;
    input.frame_seconds = 1.0f / 60.0f;
    gui->begin_frame(input, {400, 300}, false);
    {
        Ui ui(*gui, {{0, 0}, {400, 300}}, Layout::top_down(), 7);
        const Painter p = ui.painter().with_clip({{0, 0}, {100, 100}});
        // An empty handle draws nothing with the image's id, so only the second call is counted
        // below.
        p.image(Texture{}, {{10, 10}, {50, 50}});
        // The rectangle runs past the 100×100 clip on the right; vertices keep the full corners,
        // and only the command's clip rectangle is cut.
        p.image(image, {{10, 20}, {130, 60}});
    }
    gui->end_frame();

    const ImDrawData& data = *ImGui::GetDrawData();
    int commands_with_image = 0;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (reinterpret_cast<std::uintptr_t>(cmd.TextureId) != image.id())
                continue;
            ++commands_with_image;
            // Six indices are the two triangles of one quad.
            EXPECT_EQ(cmd.ElemCount, 6u);
            EXPECT_EQ(cmd.ClipRect.z, 100.0f);  // clipped to the painter
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            float min_u = 1, max_u = 0, min_v = 1, max_v = 0;
            for (unsigned k = 0; k < cmd.ElemCount; ++k) {
                const ImDrawVert& v = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[k])];
                // Opaque white multiplies every texel by one, which is what no tint means.
                EXPECT_EQ(v.col, 0xFFFFFFFFu);
                min_u = std::min(min_u, v.uv.x);
                max_u = std::max(max_u, v.uv.x);
                min_v = std::min(min_v, v.uv.y);
                max_v = std::max(max_v, v.uv.y);
                EXPECT_TRUE(v.pos.x == 10.0f || v.pos.x == 130.0f);
                EXPECT_TRUE(v.pos.y == 20.0f || v.pos.y == 60.0f);
            }
            // UVs spanning 0 to 1 on both axes mean the whole texture is stretched over the
            // rectangle.
            EXPECT_EQ(min_u, 0.0f);
            EXPECT_EQ(max_u, 1.0f);
            EXPECT_EQ(min_v, 0.0f);
            EXPECT_EQ(max_v, 1.0f);
        }
    }
    EXPECT_EQ(commands_with_image, 1);
}

}  // namespace
}  // namespace quillet::gui

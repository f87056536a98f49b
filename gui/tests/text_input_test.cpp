// Text typed, pasted and edited in the toolkit's text fields keeps every code
// point, those beyond U+FFFF (which the toolkit's 16-bit characters cannot
// hold) included; and characters drawn without a glyph are reported.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "quillet/base/utf8.hpp"
#include "quillet/gui/gui.hpp"
#include "wide_char_stand_ins.hpp"

using namespace quillet::gui;

namespace {

std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = quillet::base::decode_utf8(text, i);
        out += c.length == 0 ? U'\uFFFD' : c.code_point;
        i += c.length == 0 ? 1 : c.length;
    }
    return out;
}

}  // namespace

TEST(WideCharStandIns, EveryTextComesBackAsItWentIn) {
    WideCharStandIns stand_ins;
    const std::string texts[] = {
        "",
        "Track 1",
        "日本語トラック 한국어 Tiếng Việt 🎵",
        "マーカー 마커 Đánh dấu 🎸",
        // A rare ideograph beyond the BMP, and emoji joined into one picture.
        "𠀋 👩‍🎤",
        // Private use characters of the user's own, one of them the first
        // stand-in given out above.
        "\uE000 \uE001 🎵 \uF8FF",
        // Bytes that start no valid sequence stay as they are.
        "a\xFF🎵\xC3",
    };
    for (const std::string& text : texts) {
        const std::string shown = stand_ins.to_toolkit(text);
        for (char32_t c : code_points(shown))
            EXPECT_LE(c, 0xFFFFu) << text;
        EXPECT_EQ(stand_ins.from_toolkit(shown), text);
        // The same character keeps its stand-in from frame to frame.
        EXPECT_EQ(stand_ins.to_toolkit(text), shown);
    }
    EXPECT_EQ(stand_ins.to_toolkit("Track 1"), "Track 1");
    EXPECT_NE(stand_ins.to_toolkit("🎵"), stand_ins.to_toolkit("🎸"));
}

TEST(WideCharStandIns, OnceEveryStandInIsGivenOutANewCharacterBecomesTheReplacement) {
    WideCharStandIns stand_ins;
    const char32_t count = WideCharStandIns::kLast - WideCharStandIns::kFirst + 1;
    std::string all;
    for (char32_t i = 0; i < count; ++i)
        quillet::base::append_utf8(all, 0x20000 + i);
    const std::string shown = stand_ins.to_toolkit(all);
    EXPECT_EQ(stand_ins.from_toolkit(shown), all);
    EXPECT_EQ(stand_ins.to_toolkit("\U0002FFFF"), "\uFFFD");
    // Those given out still come back.
    EXPECT_EQ(stand_ins.from_toolkit(stand_ins.to_toolkit("\U00020000")), "\U00020000");
}

namespace {

struct FieldRig {
    std::unique_ptr<Gui> gui = Gui::create_headless({800, 600});
    std::string text;

    void frame(bool down, std::string typed = {}, std::vector<KeyEvent> keys = {},
               Modifiers mods = {}) {
        FrameInput input;
        input.pointer = Vec2{100, 10};
        input.button_down[0] = down;
        input.typed_text = std::move(typed);
        input.key_events = std::move(keys);
        input.modifiers = mods;
        input.frame_seconds = 1.0f / 60.0f;
        gui->begin_frame(input, {800, 600}, false);
        Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::top_down(), 7);
        ui.text_field("name", text, 300);
        gui->end_frame();
    }
    // A press, then a frame without it, so the next press is one again.
    void key(Key k, Modifiers mods = {}) {
        frame(false, {}, {{k, mods, false}}, mods);
        frame(false);
    }
    void focus() {
        frame(false);
        frame(true);
        frame(false);
        ASSERT_TRUE(gui->text_focus());
        key(Key::End);
    }
};

}  // namespace

TEST(Facade, TextFieldsKeepCharactersBeyondTheBmp) {
    FieldRig rig;
    rig.text = "Beat 🎵";
    rig.focus();
    // Typed as a window's text input delivers it, over two frames.
    rig.frame(false, " 日本語トラック 한국어 ");
    rig.frame(false, "🎸x");
    EXPECT_EQ(rig.text, "Beat 🎵 日本語トラック 한국어 🎸x");
    // A backspace removes one character, the emoji before it intact.
    rig.key(Key::Backspace);
    EXPECT_EQ(rig.text, "Beat 🎵 日本語トラック 한국어 🎸");
    rig.key(Key::Backspace);
    EXPECT_EQ(rig.text, "Beat 🎵 日本語トラック 한국어 ");

    // Copied, the clipboard holds the characters themselves; pasted, they
    // come back as they are.
    const Modifiers ctrl{.ctrl = true};
    rig.key(key_for_char('a'), ctrl);
    rig.key(key_for_char('c'), ctrl);
    EXPECT_EQ(std::string(GImGui->ClipboardHandlerData.begin()), rig.text);
    GImGui->ClipboardHandlerData.clear();
    for (char c : std::string("🎹 Keys"))
        GImGui->ClipboardHandlerData.push_back(c);
    GImGui->ClipboardHandlerData.push_back('\0');
    rig.key(Key::End);
    rig.key(key_for_char('v'), ctrl);
    EXPECT_EQ(rig.text, "Beat 🎵 日本語トラック 한국어 🎹 Keys");
}

TEST(Facade, CharactersDrawnWithoutAGlyphAreReported) {
    auto gui = Gui::create_headless({800, 600});
    auto draw = [&](std::string_view text) {
        FrameInput input;
        gui->begin_frame(input, {800, 600}, false);
        Ui ui(*gui, {{0, 0}, {800, 600}}, Layout::top_down(), 7);
        ui.label(text, FontId::proportional(12), Color::rgb(0, 0, 0));
        gui->end_frame();
    };
    // The built-in font has Latin-1 and nothing of the East Asian scripts;
    // what lies beyond U+FFFF can never be baked and is not asked for.
    draw("Café 日本 🎵 한");
    draw("日本");
    EXPECT_EQ(gui->take_missing_glyphs(), (std::vector<char32_t>{U'日', U'本', U'한'}));
    EXPECT_TRUE(gui->take_missing_glyphs().empty());
    draw("Café");
    EXPECT_TRUE(gui->take_missing_glyphs().empty());
}

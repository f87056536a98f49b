// Names the user gives (tracks, markers, clips): every character typed is kept
// through the fields, the status line and the saved project, and names in a
// script the interface language's fonts leave out are drawn with their own
// glyphs, baked once when they first appear.
#include <gtest/gtest.h>

#include <filesystem>

#include "job_fixtures.hpp"
#include "project_fixtures.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/theme/fonts.hpp"
#include "track_header_points.hpp"

using namespace quillet;
using namespace quillet::ui;
namespace fixtures = quillet::ui::testing;
using fixtures::JobFixture;

namespace {

constexpr const char* kTrackName = "日本語トラック 한국어 Tiếng Việt 🎵";
constexpr const char* kMarkerName = "マーカー 마커 Đánh dấu 🎸";

std::uint64_t add_marker(core::Project& p, std::uint64_t frame, std::string name) {
    core::Marker m;
    m.id = core::next_object_id();
    m.frame = frame;
    m.name = std::move(name);
    p.markers.push_back(std::move(m));
    return p.markers.back().id;
}

struct Typist {
    fixtures::AppFixture& f;

    void at(gui::Vec2 p, bool down, std::string typed = {}, std::vector<gui::KeyEvent> keys = {}) {
        gui::FrameInput in;
        in.pointer = p;
        in.button_down[0] = down;
        in.typed_text = std::move(typed);
        in.key_events = std::move(keys);
        f.frame(std::move(in));
    }
    void click(gui::Vec2 p) {
        at(p, false);
        at(p, true);
        at(p, false);
        at(p, false);
    }
};

}  // namespace

TEST(UserNames, EveryTypedCharacterIsKeptInTheSavedProject) {
    JobFixture f;
    App& app = *f.app;
    app.project.add_track_with_asset(fixtures::small_asset(app.project.sample_rate), 0);
    app.project.tracks.edit(0).name.clear();
    const std::uint64_t marker = add_marker(app.project, 100, "");
    Typist t{f};
    f.frame();
    f.frame();

    // The track's name typed into its header, over frames as the window's
    // text input delivers it; then a click elsewhere leaves the field.
    const gui::Vec2 name = fixtures::header_points(app, 0).name;
    t.click(name);
    ASSERT_TRUE(f.gui->text_focus());
    t.at(name, false, "日本語トラック ");
    t.at(name, false, "한국어 Tiếng ");
    t.at(name, false, "Việt 🎵");
    t.click({name.x, name.y + 200.0f});
    EXPECT_EQ(app.project.tracks[0].name, kTrackName);

    // The marker's name typed into its dialog, applied with Enter.
    app.pending_modal = EditMarkerModal{"", marker, 100};
    f.frame();
    f.frame();
    ASSERT_TRUE(app.modal_main_action_rect);
    const gui::Rect save = *app.modal_main_action_rect;
    const float spacing = f.gui->style().item_spacing.y;
    const gui::Vec2 field{save.min.x + 200.0f, save.min.y - 10.0f - spacing - save.height() / 2};
    t.click(field);
    ASSERT_TRUE(f.gui->text_focus());
    t.at(field, false, "マーカー 마커 ");
    t.at(field, false, "Đánh dấu 🎸");
    t.at(field, false, {}, {{gui::Key::Enter, {}, false}});
    EXPECT_EQ(app.project.markers[0].name, kMarkerName);
    // Appended to, not added up: g++ 12 at -O2 misreads a chain of std::string
    // additions here as an out-of-bounds copy.
    std::string renamed = "Renamed marker → '";
    renamed += kMarkerName;
    renamed += "'.";
    EXPECT_EQ(app.status.text, renamed);

    // Saved and read back as typed.
    const std::filesystem::path file = f.tmp / "Names.quillet";
    save_project_to(app, file);
    ASSERT_TRUE(f.settle());
    ASSERT_FALSE(app.status.is_error) << app.status.text;
    const auto loaded = core::read_project_file(file);
    ASSERT_TRUE(loaded) << loaded.error().display();
    ASSERT_EQ(loaded->tracks.size(), 1u);
    EXPECT_EQ(loaded->tracks[0].name, kTrackName);
    ASSERT_EQ(loaded->markers.size(), 1u);
    EXPECT_EQ(loaded->markers[0].name, kMarkerName);
}

// The fonts of the interface language, with the glyphs the project's names
// need added behind them; the interface's own sources stay first and as they
// were.
TEST(UserNames, NamesInAnotherScriptAreDrawnWithTheirOwnGlyphs) {
    struct Case {
        const char* language;
        const char* track;
        const char* marker;
        std::u32string needed;
    };
    const Case cases[] = {
        {"en", "日本語トラック 한국어 Tiếng Việt", "マーカー 마커", U"日本語トラック한국어마커"},
        {"ja", "한국어 트랙", "마커", U"한국어트랙마커"},
        {"ko", "日本語トラック", "マーカー", U"日本語トラックマーカー"},
        {"vi", "混音 轨道", "标记", U"混音轨道标记"},
    };
    for (const Case& c : cases) {
        fixtures::AppFixture f(c.language);
        App& app = *f.app;
        app.project.add_track_with_asset(fixtures::small_asset(app.project.sample_rate), 0);
        app.project.tracks.edit(0).name = c.track;
        add_marker(app.project, 100, c.marker);
        const FontPlan interface_only = plan_fonts(app.language);
        // The first frame draws the names and asks for their glyphs; the
        // next one draws with them, and so does the complete set baked in
        // the background.
        f.frame();
        f.frame();
        f.gui->wait_for_fonts();
        const gui::FontId header = gui::FontId::proportional(13.0f);
        const gui::FontId flag = gui::FontId::proportional(9.5f);
        for (char32_t ch : c.needed) {
            EXPECT_TRUE(f.gui->has_glyph(header, ch))
                << c.language << " U+" << std::hex << static_cast<unsigned>(ch);
            EXPECT_TRUE(f.gui->has_glyph(flag, ch))
                << c.language << " U+" << std::hex << static_cast<unsigned>(ch);
        }
        const gui::FontSetup& in_force = f.gui->fonts();
        const gui::FontSetup& interface_fonts = interface_only.later.value_or(interface_only.now);
        ASSERT_GT(in_force.proportional.size(), interface_fonts.proportional.size());
        EXPECT_TRUE(std::equal(interface_fonts.proportional.begin(),
                               interface_fonts.proportional.end(), in_force.proportional.begin()))
            << c.language;
        // Once baked, the names ask for nothing more.
        const gui::FontSetup before = in_force;
        const std::set<char32_t> asked = app.font_request.user_glyphs;
        f.frame();
        f.frame();
        EXPECT_EQ(f.gui->fonts(), before) << c.language;
        EXPECT_EQ(app.font_request.user_glyphs, asked) << c.language;
    }
}

// The atlas is rebuilt when new characters appear, and only then: a character
// no face has is asked for once, not in every frame that draws it.
TEST(UserNames, MissingGlyphsAreAskedForOnce) {
    auto g = gui::Gui::create_headless({800, 600});
    FontRequest request;
    install_fonts(*g, request, Language::English);
    auto draw = [&](std::string_view text) {
        g->begin_frame({}, {800, 600}, false);
        gui::Ui ui(*g, {{0, 0}, {800, 600}}, gui::Layout::top_down(), 7);
        ui.label(text, gui::FontId::proportional(12.0f), gui::Color::rgb(0, 0, 0));
        g->end_frame();
    };
    // U+0378 is no character at all.
    const std::string name = "Track 한 \u0378";
    draw(name);
    EXPECT_TRUE(add_missing_glyphs(*g, request));
    EXPECT_EQ(request.user_glyphs, (std::set<char32_t>{U'한', U'\u0378'}));
    draw(name);
    EXPECT_TRUE(g->has_glyph(gui::FontId::proportional(12.0f), U'한'));
    EXPECT_FALSE(add_missing_glyphs(*g, request));
    draw(name);
    EXPECT_FALSE(add_missing_glyphs(*g, request));
    // A language switch keeps what the names needed.
    install_fonts(*g, request, Language::Japanese);
    draw(name);
    EXPECT_TRUE(g->has_glyph(gui::FontId::proportional(12.0f), U'한'));
    EXPECT_FALSE(add_missing_glyphs(*g, request));
}

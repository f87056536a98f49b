// The plug-in editor windows: their sizing and control rules, and real swh
// plug-ins edited through headless frames of the whole application.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/au/au_registry.hpp"
#include "quillet/au/au_state_codec.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project_io.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/plugins/plugin_editor.hpp"

namespace quillet::ui {
namespace {

TEST(PluginEditor, WindowSizeFromThePreferredSize) {
    const struct {
        gui::Vec2 preferred;
        gui::Vec2 window;
    } cases[] = {
        {{0, 0}, {540, 400}},         {{2000, 50}, {1200, 400}}, {{300, 200}, {320, 220}},
        {{99.9f, 79.9f}, {540, 400}}, {{100, 80}, {320, 220}},   {{700, 1500}, {700, 900}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plugin_editor_window_size(c.preferred), c.window)
            << c.preferred.x << "x" << c.preferred.y;
    }
    // The generic editor asks for its rows; a long list scrolls in 900 points.
    EXPECT_EQ(plugin_editor_window_size(plugin_editor_preferred_size(1)).y, 220.0f);
    EXPECT_EQ(plugin_editor_window_size(plugin_editor_preferred_size(200)).y, 900.0f);
}

TEST(PluginEditor, ControlRules) {
    EditorParameter toggled;
    toggled.flags = QUILLET_AU_PARAMETER_TOGGLED;
    EXPECT_EQ(editor_control(toggled), EditorControl::Switch);

    EditorParameter menu;
    menu.flags = QUILLET_AU_PARAMETER_ENUMERATION;
    EXPECT_EQ(editor_control(menu), EditorControl::Slider);  // no labelled values
    menu.choices = {{"Off", 0.0f}, {"Half", 0.5f}, {"Full", 1.0f}};
    EXPECT_EQ(editor_control(menu), EditorControl::Choices);
    EXPECT_EQ(editor_value_text(menu, 0.5f), "Half");

    // Logarithmic: the geometric middle sits in the middle.
    EditorParameter freq;
    freq.min_value = 25.0f;
    freq.max_value = 4000.0f;
    freq.flags = QUILLET_AU_PARAMETER_LOGARITHMIC;
    EXPECT_NEAR(editor_position(freq, std::sqrt(25.0f * 4000.0f)), 0.5f, 1e-4f);
    EXPECT_NEAR(editor_value_at(freq, 0.5f), std::sqrt(25.0f * 4000.0f), 0.05f);
    EXPECT_EQ(editor_value_at(freq, 1.7f), 4000.0f);
    // ... but not over a range that reaches zero.
    freq.min_value = 0.0f;
    EXPECT_FALSE(editor_range(freq).logarithmic);

    // Integers move in whole steps.
    EditorParameter select;
    select.min_value = -1.0f;
    select.max_value = 1.0f;
    select.flags = QUILLET_AU_PARAMETER_INTEGER;
    EXPECT_EQ(editor_value_at(select, 0.2f), -1.0f);
    EXPECT_EQ(editor_value_at(select, 0.6f), 0.0f);
    EXPECT_EQ(editor_value_text(select, 1.0f), "1");

    // Open bounds: a range around the default, which stays on the default's
    // side of zero (a cut-off frequency handed a negative value blows up).
    struct OpenCase {
        float min, max, default_value;
        float want_min, want_max;
    };
    const OpenCase open_cases[] = {
        {NAN, NAN, 0.5f, 0.0f, 1.5f},
        {NAN, NAN, 0.11f, 0.0f, 1.11f},
        {NAN, NAN, 0.0f, 0.0f, 1.0f},
        {NAN, NAN, -3.0f, -6.0f, 0.0f},
        {NAN, 20000.0f, 440.0f, 0.0f, 20000.0f},
        {NAN, -1.0f, -2.0f, -4.0f, -1.0f},
        {20.0f, NAN, 440.0f, 20.0f, 880.0f},
    };
    for (const OpenCase& c : open_cases) {
        EditorParameter open;
        open.min_value = c.min;
        open.max_value = c.max;
        open.default_value = c.default_value;
        SCOPED_TRACE(::testing::PrintToString(c.default_value));
        EXPECT_EQ(editor_range(open).min, c.want_min);
        EXPECT_EQ(editor_range(open).max, c.want_max);
    }

    EditorParameter plain;
    plain.min_value = -70.0f;
    plain.max_value = 70.0f;
    EXPECT_EQ(editor_value_text(plain, -70.0f), "-70.00");
    EXPECT_EQ(editor_value_text(plain, 150.5f), "150.5");
    EXPECT_EQ(editor_value_text(plain, 1500.0f), "1500");
    EXPECT_EQ(editor_value_text(plain, NAN), "—");
}

// The unit is created on another thread: wait for it, briefly.
template <class F>
bool eventually(F f) {
    for (int i = 0; i < 500 && !f(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return f();
}

std::size_t open_editor_count() {
    std::size_t n = 0;
    quillet_au_list_open_editors(
        [](void* ctx, QuilletAuInstance*, const char*, bool) { ++*static_cast<std::size_t*>(ctx); },
        &n);
    return n;
}

// An application with tracks holding the swh amplifier, editors drawn by the
// whole frame.
struct EditorFixture {
    testing::AppFixture f;
    App& app = *f.app;
    std::vector<PluginEditorDrawn> drawn;

    // A track named `track_name` with the amplifier; returns the slot.
    settings::AuPluginSlot add_amp(const std::string& track_name) {
        testing::add_clip_track(app.project, 0, 480, track_name);
        auto slot = quillet::testing::installed_slot<settings::AuPluginSlot>(
            quillet::testing::kAmp, core::next_object_id());
        slot.enabled = true;
        app.project.tracks.edit(app.project.tracks.size() - 1).fx.au_plugins.push_back(slot);
        app.project.mark_changed();
        return slot;
    }
    void open(const settings::AuPluginSlot& slot, const std::string& title) {
        au::open_au_window(app.audio.au_registry, slot, app.project.sample_rate, title);
    }
    // A frame drawing the editors alone, as the update draws them.
    void frame(gui::FrameInput input = {}) {
        if (input.frame_seconds == 0.0f)
            input.frame_seconds = 0.016f;
        f.gui->begin_frame(input, {1400, 860}, false);
        drawn = show_plugin_editor_windows(*f.gui, app.palette, app.language);
        f.gui->end_frame();
    }
    // A frame of the whole update (publishing, the periodic state pass).
    void update() { f.frame(); }
    void press(gui::Vec2 at, bool down) {
        gui::FrameInput input;
        input.pointer = at;
        input.button_down[0] = down;
        frame(input);
    }
    ~EditorFixture() {
        quillet_au_list_open_editors(
            [](void*, QuilletAuInstance* h, const char*, bool) { quillet_au_close_window(h); },
            nullptr);
    }
};

TEST(PluginEditor, OneWindowPerEditorRaisedWhenOpenedAgain) {
    EditorFixture e;
    const auto slot = e.add_amp("Vox");
    ASSERT_NE(slot.component_type, 0u) << "the swh LV2 plug-ins are not installed";
    // Two quick requests before the unit exists: one window.
    e.open(slot, "Vox \u2014 Simple amplifier");
    e.open(slot, "Vox \u2014 Simple amplifier");
    ASSERT_TRUE(eventually([&] { return open_editor_count() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e.frame();
    e.frame();
    ASSERT_EQ(e.drawn.size(), 1u);
    EXPECT_EQ(e.drawn[0].title, "Vox \u2014 Simple amplifier");
    EXPECT_EQ(e.drawn[0].controls.size(), 1u);  // the gain
    EXPECT_FALSE(e.drawn[0].raised);

    // Opening it again raises it for one frame.
    e.open(slot, "Vox \u2014 Simple amplifier");
    e.frame();
    ASSERT_EQ(e.drawn.size(), 1u);
    EXPECT_TRUE(e.drawn[0].raised);
    e.frame();
    EXPECT_FALSE(e.drawn[0].raised);

    // A second track of the same name: same title, its own window.
    const auto second = e.add_amp("Vox");
    e.open(second, "Vox \u2014 Simple amplifier");
    ASSERT_TRUE(eventually([&] { return open_editor_count() == 2; }));
    e.frame();
    e.frame();
    ASSERT_EQ(e.drawn.size(), 2u);
    EXPECT_EQ(e.drawn[0].title, e.drawn[1].title);
    EXPECT_NE(e.drawn[0].window_id, e.drawn[1].window_id);

    // The close button closes the editor.
    const gui::Vec2 close = e.drawn[1].close_button.center();
    e.press(close, false);
    e.press(close, true);
    e.press(close, false);
    EXPECT_EQ(open_editor_count(), 1u);

    // Removing the slot closes its editor at the next publish.
    e.app.project.tracks.edit(0).fx.au_plugins.clear();
    e.app.project.mark_changed();
    e.update();
    e.frame();
    EXPECT_EQ(open_editor_count(), 0u);
    EXPECT_TRUE(e.drawn.empty());
}

// Peak of a 0.5 block through the slot's live instance.
float output_peak(App& app, std::uint64_t slot_id) {
    auto instance = app.audio.au_registry->get(slot_id);
    std::vector<float> left(512, 0.5f), right(512, 0.5f);
    instance->process(left, right, app.project.sample_rate);
    return std::max(std::fabs(left[511]), std::fabs(right[511]));
}

TEST(PluginEditor, AMovedControlReachesThePluginTheSlotAndTheFile) {
    EditorFixture e;
    const auto slot = e.add_amp("Vocals");
    ASSERT_NE(slot.component_type, 0u) << "the swh LV2 plug-ins are not installed";
    e.open(slot, "Vocals \u2014 Simple amplifier");
    ASSERT_TRUE(eventually([&] { return open_editor_count() == 1; }));
    e.frame();
    e.frame();
    ASSERT_EQ(e.drawn.size(), 1u);
    const float before = output_peak(e.app, slot.id);
    EXPECT_NEAR(before, 0.5f, 1e-3f);  // 0 dB

    // Drag the gain to the bottom of its range.
    const gui::Rect gain = e.drawn[0].controls.at(0);
    const gui::Vec2 from = gain.center();
    e.press(from, false);
    e.press(from, true);
    e.press({gain.min.x - 40.0f, from.y}, true);
    e.press({gain.min.x - 40.0f, from.y}, false);
    auto instance = e.app.audio.au_registry->get(slot.id);
    EXPECT_EQ(quillet_au_get_parameter(instance->handle, 0), -70.0f);
    EXPECT_NEAR(output_peak(e.app, slot.id), 0.5f * std::pow(10.0f, -70.0f / 20.0f), 1e-6f);

    // The periodic pass stores the state: unsaved, same revision.
    const auto revision = e.app.project.revision;
    e.app.project.dirty = false;
    e.app.frame_timers.audio_units = Clock::time_point{};
    e.update();
    const auto& stored = e.app.project.tracks[0].fx.au_plugins.at(0);
    ASSERT_TRUE(stored.state_plist_b64);
    EXPECT_TRUE(e.app.project.dirty);
    EXPECT_EQ(e.app.project.revision, revision);

    // Moved again and saved at once, before any periodic pass: the file holds
    // the new value. Moved once more while the save runs: that state is not in
    // the file, so the project stays unsaved.
    quillet_au_set_parameter(instance->handle, 0, 12.0f);
    quillet::testing::TempDir dir;
    save_project_to(e.app, dir / "song.quillet");
    quillet_au_set_parameter(instance->handle, 0, 6.0f);
    EXPECT_TRUE(sync_au_states(e.app, false));
    ASSERT_TRUE(eventually([&] {
        poll_background_messages(e.app);
        return e.app.pending_jobs == 0;
    }));
    EXPECT_EQ(e.app.status.text.rfind("Saved project 'song.quillet' in ", 0), 0u)
        << e.app.status.text;
    EXPECT_TRUE(e.app.project.dirty);
    // Saved again with nothing changed since: saved.
    save_project_to(e.app, dir / "song2.quillet");
    ASSERT_TRUE(eventually([&] {
        poll_background_messages(e.app);
        return e.app.pending_jobs == 0;
    }));
    EXPECT_FALSE(e.app.project.dirty);
    auto read = core::read_project_file(dir / "song.quillet");
    ASSERT_TRUE(read) << read.error().display();
    auto reopened = au::AuInstance::create(read->tracks[0].fx.au_plugins.at(0), 48000);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(quillet_au_get_parameter((*reopened)->handle, 0), 12.0f);
}

}  // namespace
}  // namespace quillet::ui

// The insert chain panel in headless frames, on a real project's chain with
// real swh and mda plug-ins, one that is not installed and one that is but
// cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/testing/lv2_plugins.hpp"
#include "quillet/ui/fx_panel/au_chain_panel.hpp"
#include "quillet/ui/plugins/au_chain.hpp"

namespace quillet::ui {
namespace {

using quillet::testing::installed_slot;
using Slot = settings::AuPluginSlot;

// Negative, NaN and infinite seconds all come back as 0 ms, and the cut-off for showing a latency
// lies between 0.00005 s (0.05 ms, hidden) and 0.0001 s (0.1 ms, shown).
TEST(AuChain, LatencyShownFromATenthOfAMillisecond) {
    EXPECT_EQ(au_latency_ms(-0.5), 0.0f);
    EXPECT_EQ(au_latency_ms(NAN), 0.0f);
    EXPECT_EQ(au_latency_ms(INFINITY), 0.0f);
    EXPECT_FALSE(au_latency_shown(au_latency_ms(0.00005)));
    EXPECT_TRUE(au_latency_shown(au_latency_ms(0.0001)));

    Slot slot;
    slot.name = "Limiter";
    slot.manufacturer_name = "Maker";
    AuSlotView view;
    // 0.01234 s is 12.34 ms. The detail prints it with one decimal and no space as "12.3ms", and
    // the hover adds a space and the "(PDC)" suffix.
    view.latency_ms = au_latency_ms(0.01234);
    EXPECT_EQ(au_slot_detail(Language::English, slot, view), "Maker · 12.3ms");
    EXPECT_EQ(au_slot_name_hover(Language::English, slot, view), "Maker · Limiter · 12.3 ms (PDC)");
    // At 0.05 ms the latency falls under the cut-off, so both the detail and the hover drop their
    // latency part and keep only the maker and the name.
    view.latency_ms = au_latency_ms(0.00005);
    EXPECT_EQ(au_slot_detail(Language::English, slot, view), "Maker");
    EXPECT_EQ(au_slot_name_hover(Language::English, slot, view), "Maker · Limiter");
    // Names from outside are repaired, never read as formats.
    slot.name = "{} \xFF";
    EXPECT_EQ(au_slot_name_hover(Language::English, slot, view), "Maker · {} \xEF\xBF\xBD");
}

// The chain of the project's first track drawn in a 300-point region.
struct ChainHarness {
    testing::AppFixture f{"en"};
    App& app = *f.app;
    AuChainDrawn drawn;
    std::optional<FxPanelRequest> request;
    bool changed = false;
    // A target holding a value means the first track's chain. An empty target means the master
    // chain, as chain() picks.
    ChainTarget target;

    ChainHarness() {
        // The track's clip runs from 0 to 480, and the target takes the new track's id.
        testing::add_clip_track(app.project, 0, 480, "Vocals");
        target = app.project.tracks[0].id;
    }
    std::vector<Slot>& chain() {
        // The first track is reached through tracks.edit(0), so the slots pushed here land in the
        // project's own list.
        return target ? app.project.tracks.edit(0).fx.au_plugins : app.project.master_fx.au_plugins;
    }
    // The slot is returned by value with its enabled flag set, so a test keeps its id even after
    // later push_backs reallocate the chain.
    Slot add(Slot slot, bool enabled = true) {
        slot.enabled = enabled;
        chain().push_back(slot);
        return slot;
    }
    void frame(gui::FrameInput input = {}) {
        // A zero frame time becomes 16 ms, so callers can pass an input without setting it.
        if (input.frame_seconds == 0.0f)
            input.frame_seconds = 0.016f;
        // changed is cleared before each frame, so after a frame it reports only that frame's
        // edit.
        changed = false;
        f.gui->begin_frame(input, {1400, 860}, false);
        // The region spans x 1000 to 1300, which is the 300 points the harness comment names.
        gui::Ui ui(*f.gui, {{1000, 60}, {1300, 840}}, gui::Layout::top_down(), 77);
        // drawn is passed by pointer, so the panel records the rectangles and texts it placed for
        // the tests to read back.
        const AuChainContext context{app.palette,     app.language,
                                     "Plugins (LV2)", "Insert studio LV2 plugins.",
                                     target,          app.audio.au_registry.get(),
                                     &drawn};
        request = draw_au_chain(ui, context, chain(), changed);
        f.gui->end_frame();
    }
    // A click takes three frames at one point: hover, press, release. The request returned is the
    // one from the release frame.
    std::optional<FxPanelRequest> click(gui::Vec2 at) {
        gui::FrameInput input;
        input.pointer = at;
        frame(input);
        input.button_down[0] = true;
        frame(input);
        input.button_down[0] = false;
        frame(input);
        return request;
    }
};

TEST(AuChain, HeaderCountsRenderAndTheEmptyHint) {
    ChainHarness h;
    h.frame();
    // With no slots the count is empty, no render button is drawn, and the hint is shown.
    EXPECT_EQ(h.drawn.count, "");
    EXPECT_FALSE(h.drawn.render);
    EXPECT_TRUE(h.drawn.hint_shown);
    EXPECT_EQ(h.click(h.drawn.add_button.center()), FxPanelRequest::open_browser(h.target));

    // Every slot bypassed: counted, but nothing to render.
    h.add(quillet::testing::missing_slot<Slot>(1), false);
    // Both slots are bypassed: they are counted, but no render rectangle exists.
    h.add(quillet::testing::missing_slot<Slot>(2), false);
    h.frame();
    EXPECT_EQ(h.drawn.count, "(2)");
    EXPECT_FALSE(h.drawn.render);
    EXPECT_FALSE(h.drawn.hint_shown);
    // Enabling one slot is enough to make render appear. Its click names the track's id unwrapped
    // from the target.
    h.chain()[1].enabled = true;
    h.frame();
    ASSERT_TRUE(h.drawn.render);
    EXPECT_EQ(h.click(h.drawn.render->center()), FxPanelRequest::render_through_plugins(*h.target));

    // The master chain never renders.
    h.target.reset();
    // The target has been reset, so chain() now returns master_fx and the new slot goes there. The
    // count covers only this chain's one slot.
    h.add(quillet::testing::missing_slot<Slot>(3));
    h.frame();
    EXPECT_EQ(h.drawn.count, "(1)");
    EXPECT_FALSE(h.drawn.render);
    EXPECT_EQ(h.click(h.drawn.add_button.center()), FxPanelRequest::open_browser(std::nullopt));
}

TEST(AuChain, SlotsInEveryStateAndTheFailureByItsKind) {
    ChainHarness h;
    auto& registry = *h.app.audio.au_registry;
    // Five slots in order: amp live, limiter bypassed, a missing one, the probe, and the delay,
    // which is never created.
    const Slot amp = h.add(installed_slot<Slot>(quillet::testing::kAmp, core::next_object_id()));
    const Slot limiter =
        h.add(installed_slot<Slot>(quillet::testing::kLimiter, core::next_object_id()), false);
    const Slot missing = h.add(quillet::testing::missing_slot<Slot>(core::next_object_id()));
    const Slot refused =
        h.add(installed_slot<Slot>(quillet::testing::kProbe, core::next_object_id()));
    const Slot later =
        h.add(installed_slot<Slot>(quillet::testing::kDelay, core::next_object_id()));
    // A component_type of 0 means installed_slot found no such plug-in, so the test stops with the
    // reason.
    ASSERT_NE(amp.component_type, 0u) << "the swh LV2 plug-ins are not installed";
    ASSERT_TRUE(registry.get_or_create(amp, 48000));
    // The limiter is created although it is bypassed, so its latency can be read from the
    // registry.
    ASSERT_TRUE(registry.get_or_create(limiter, 48000));
    EXPECT_FALSE(registry.get_or_create(missing, 48000));
    // The probe refuses rates above 200 kHz: installed, but not loadable.
    EXPECT_FALSE(registry.get_or_create(refused, 400000));
    // Slot 0's open editor window is what gives it the accent outline checked below.
    quillet_au_open_window(registry.get(amp.id)->handle, "Vocals — Simple amplifier");

    h.frame();
    ASSERT_EQ(h.drawn.slots.size(), 5u);
    const ThemePalette& p = h.app.palette;
    const auto& s = h.drawn.slots;
    // Live with its editor open: accent outline, the maker alone.
    EXPECT_EQ(s[0].stroke, p.accent);
    EXPECT_EQ(s[0].name_colour, p.text);
    EXPECT_EQ(s[0].detail, "Steve Harris");
    EXPECT_FALSE(s[0].up);
    // Bypassed, with the limiter's latency.
    EXPECT_EQ(s[1].stroke, p.border);
    EXPECT_EQ(s[1].name_colour, p.text_faint);
    // The expected detail is built from the registry's atomic latency_secs with the same
    // one-decimal format the panel uses.
    const float latency = au_latency_ms(registry.get(limiter.id)->latency_secs.load());
    ASSERT_TRUE(au_latency_shown(latency));
    EXPECT_EQ(s[1].detail, fmt::format("Steve Harris · {:.1f}ms", latency));
    // Not installed.
    EXPECT_EQ(s[2].stroke, p.red);
    EXPECT_EQ(s[2].name_colour, p.red);
    EXPECT_EQ(s[2].detail, "LV2 plugin not installed on this computer");
    EXPECT_EQ(s[2].detail_colour, p.red);
    // The host's own (Vietnamese) text stays in the log.
    EXPECT_EQ(s[2].name_hover, "Vanished ()\nError: LV2 plugin not installed on this computer");
    EXPECT_FALSE(s[2].presets);
    // Installed but refused: it could not be loaded; nothing asks to install it.
    EXPECT_EQ(s[3].stroke, p.red);
    EXPECT_EQ(s[3].detail, "LV2 plugin could not be loaded");
    EXPECT_EQ(s[3].name_hover, "Probe (Quillet Tests)\nError: LV2 plugin could not be loaded");
    // Not created yet: the maker, no presets, plain outline.
    EXPECT_EQ(s[4].stroke, p.border);
    EXPECT_EQ(s[4].detail, "Steve Harris");
    EXPECT_FALSE(s[4].down);
    EXPECT_TRUE(s[4].up);
    // The amp's window is closed before the registry goes away.
    quillet_au_close_window(registry.get(amp.id)->handle);
}

TEST(AuChain, EveryChipAsksForItsSlotAndTheSwitchBypasses) {
    ChainHarness h;
    const Slot a = h.add(quillet::testing::missing_slot<Slot>(11));
    const Slot b = h.add(quillet::testing::missing_slot<Slot>(12), false);
    const Slot c = h.add(quillet::testing::missing_slot<Slot>(13));
    h.frame();
    // The slot rectangles are copied once and reused across later clicks, which relies on the
    // layout not moving between frames.
    const auto s = h.drawn.slots;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FALSE(s[0].up);
    EXPECT_FALSE(s[2].down);
    // Moves are asked by the slot's id with a step of -1 or +1, not by index.
    EXPECT_EQ(h.click(s[1].up->center()), FxPanelRequest::move_plugin(h.target, b.id, -1));
    EXPECT_EQ(h.click(s[1].down->center()), FxPanelRequest::move_plugin(h.target, b.id, +1));
    EXPECT_EQ(h.click(s[0].remove.center()), FxPanelRequest::remove_plugin(h.target, a.id));
    // "UI" of a bypassed slot is dim but still asks.
    EXPECT_EQ(h.click(s[1].ui_chip.center()), FxPanelRequest::open_window(h.target, b.id));
    EXPECT_EQ(h.click(s[2].ui_chip.center()), FxPanelRequest::open_window(h.target, c.id));

    // The switch writes `enabled` and reports the change, and nothing else.
    gui::FrameInput input;
    input.pointer = s[1].bypass.center();
    h.frame(input);
    input.button_down[0] = true;
    h.frame(input);
    input.button_down[0] = false;
    h.frame(input);
    EXPECT_TRUE(h.changed);
    // The switch yields no request; its effect shows only in changed and in the slot's enabled
    // flag.
    EXPECT_FALSE(h.request);
    EXPECT_TRUE(h.chain()[1].enabled);
}

TEST(AuChain, PresetsOfAnMdaPluginInTheUnitsOrder) {
    ChainHarness h;
    auto& registry = *h.app.audio.au_registry;
    const Slot detune =
        h.add(installed_slot<Slot>(quillet::testing::kDetune, core::next_object_id()));
    ASSERT_NE(detune.component_type, 0u) << "the mda LV2 plug-ins are not installed";
    // The instance's presets list gives the order the panel must follow.
    auto instance = registry.get_or_create(detune, 48000);
    ASSERT_TRUE(instance);
    h.frame();
    ASSERT_TRUE(h.drawn.slots.at(0).presets);
    // The click opens the preset list. The next frame draws it and fills preset_items.
    h.click(h.drawn.slots[0].presets->center());
    h.frame();
    const auto items = h.drawn.slots[0].preset_items;
    ASSERT_EQ(items.size(), instance->presets.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].first, instance->presets[i].name);
        names.push_back(items[i].first);
    }
    // The names are sorted only to compare them as a set, since the loop above already checked the
    // order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Out Of Tune", "Stereo Detune", "Symphonic"}));
    // Picking the second entry asks for that preset's number.
    EXPECT_EQ(h.click(items[1].second.center()),
              FxPanelRequest::select_preset(h.target, detune.id, instance->presets[1].number));
}

// In the program's FX panel: flipping a slot's switch is one revision step and
// the unsaved mark and takes no undo entry.
TEST(AuChain, TheSwitchInTheFxPanelTakesNoUndoEntry) {
    testing::AppFixture f{"en"};
    core::Project& project = f.app->project;
    // Here the whole program draws its FX panel around the track's chain of two missing slots.
    testing::add_clip_track(project, 0, 4800, "Vocals");
    project.tracks.edit(0).fx.au_plugins = {quillet::testing::missing_slot<Slot>(11),
                                            quillet::testing::missing_slot<Slot>(12)};
    // The panel's switch rectangles come from drawing, so frames run before fx_panel_layout is
    // read.
    f.frame();
    f.frame();
    const auto click = [&](gui::Vec2 at) {
        gui::FrameInput in;
        in.pointer = at;
        f.frame(in);
        in.button_down[0] = true;
        f.frame(in);
        in.button_down[0] = false;
        f.frame(in);
    };
    // A baseline is taken for the undo stack size, the revision, and a dirty flag cleared so that
    // setting it can be seen.
    const std::size_t entries = project.undo_stack.size();
    project.dirty = false;
    const std::uint64_t revision = project.revision;

    ASSERT_EQ(f.app->fx_panel_layout.plugin_switches.size(), 2u);
    click(f.app->fx_panel_layout.plugin_switches[0].center());
    // Only the first slot's flag flips; the second stays enabled.
    ASSERT_FALSE(project.tracks[0].fx.au_plugins[0].enabled);
    EXPECT_TRUE(project.tracks[0].fx.au_plugins[1].enabled);
    // The revision moves by exactly one while the undo stack keeps its size.
    EXPECT_EQ(project.revision, revision + 1);
    EXPECT_TRUE(project.dirty);
    EXPECT_EQ(project.undo_stack.size(), entries);
}

// What counts as the switch alone: one slot's flag, nothing else. The track's
// "Bypass" chip switches every plug-in off along with the sections.
TEST(AuChain, OnlyOneFlippedSlotIsABypassWithoutUndo) {
    settings::TrackFxConfig before;
    before.au_plugins = {quillet::testing::missing_slot<Slot>(1),
                         quillet::testing::missing_slot<Slot>(2)};
    // Each case pairs a label, an edit applied to a copy of before, and the expected answer.
    struct Case {
        const char* what;
        void (*edit)(settings::TrackFxConfig&);
        bool bypass_only;
    };
    const Case cases[] = {
        {"one switch", [](settings::TrackFxConfig& fx) { fx.au_plugins[1].enabled = false; }, true},
        {"nothing", [](settings::TrackFxConfig&) {}, false},
        {"two switches",
         [](settings::TrackFxConfig& fx) {
             fx.au_plugins[0].enabled = false;
             fx.au_plugins[1].enabled = false;
         },
         false},
        {"a switch and the EQ",
         [](settings::TrackFxConfig& fx) {
             fx.au_plugins[0].enabled = false;
             fx.eq.enabled = !fx.eq.enabled;
         },
         false},
        {"a switch and a state",
         [](settings::TrackFxConfig& fx) {
             fx.au_plugins[0].enabled = false;
             fx.au_plugins[0].state_revision += 1;
         },
         false},
        {"a slot removed", [](settings::TrackFxConfig& fx) { fx.au_plugins.pop_back(); }, false},
    };
    // Only a single slot's enabled flag going false counts. No change, two flags, a flag with the
    // EQ, a flag with a state_revision bump, or a removed slot all give false.
    for (const Case& c : cases) {
        settings::TrackFxConfig after = before;
        c.edit(after);
        EXPECT_EQ(only_a_plugin_bypass_differs(before, after), c.bypass_only) << c.what;
    }
}

}  // namespace
}  // namespace quillet::ui

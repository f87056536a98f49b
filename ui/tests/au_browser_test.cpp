// The plug-in browser, frame by frame in a headless window: keys, typing,
// tabs, the pointer, what the list shows; and the catalogue's texts in the
// interface languages.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "project_fixtures.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/plugins/au_browser.hpp"
#include "quillet/ui/plugins/plugin_texts.hpp"

namespace quillet::ui {
namespace {

constexpr std::uint32_t code(const char (&c)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

au::AuEffectInfo effect(std::string name, const char (&subtype)[5],
                        std::uint32_t manufacturer = code("Mkr1")) {
    return au::AuEffectInfo{std::move(name), "Maker", code("aufx"), code(subtype), manufacturer, 1};
}

// Six other makers' effects, in scan order; their rows sort by name.
std::vector<au::AuEffectInfo> six_effects() {
    return {effect("Alpha Comp", "aaaa"), effect("Bravo Verb", "bbbb"),
            effect("Charlie EQ", "cccc"), effect("Delta Gate", "dddd"),
            effect("Echo Hall", "eeee"),  effect("Foxtrot Saturator", "ffff")};
}

gui::KeyEvent key(gui::Key k, bool repeat = false) {
    gui::KeyEvent e;
    e.key = k;
    e.repeat = repeat;
    return e;
}

// The browser drawn in its dialog window, one headless frame at a time.
struct BrowserHarness {
    testing::AppFixture f{"en"};
    AudioUnitsModal browser;
    std::optional<std::vector<au::AuEffectInfo>> effects = six_effects();
    bool scanning = false;
    AuBrowserDrawn drawn;
    ModalFlags flags;

    ModalFlags frame(gui::FrameInput input = {}) {
        if (input.frame_seconds == 0.0f)
            input.frame_seconds = 0.016f;
        flags = {};
        f.gui->begin_frame(input, {1400, 860}, false);
        gui::DialogWindow window;
        window.title = "Audio Units";
        window.id = "audio_units";
        window.fixed_size = gui::Vec2{580.0f, 500.0f};
        const AuBrowserContext context{f.app->language, f.app->palette, effects,
                                       scanning,        f.app->project, &drawn};
        f.gui->dialog_window(window,
                             [&](gui::Ui& ui) { draw_au_browser(ui, browser, context, flags); });
        f.gui->end_frame();
        return flags;
    }
    ModalFlags keys(std::vector<gui::KeyEvent> events, std::optional<gui::Vec2> pointer = {}) {
        gui::FrameInput input;
        input.key_events = std::move(events);
        input.pointer = pointer;
        return frame(input);
    }
    void click(gui::Vec2 at) {
        gui::FrameInput input;
        input.pointer = at;
        frame(input);
        input.button_down[0] = true;
        frame(input);
        input.button_down[0] = false;
        frame(input);
    }
    void type(std::string text) {
        gui::FrameInput input;
        input.typed_text = std::move(text);
        frame(input);
        frame();
    }
    // The effect names of the cards in view, top down.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        const auto rows = au_browser_rows_for(*effects, browser, Language::English);
        for (const auto& c : drawn.cards)
            names.push_back(rows.at(c.row).effect->name);
        return names;
    }
};

TEST(AuBrowser, KeysStepOneRowPerFrame) {
    BrowserHarness h;
    h.frame();
    h.frame();
    ASSERT_EQ(h.drawn.cards.size(), 6u);
    // Three presses in one frame: one row.
    h.keys({key(gui::Key::Down), key(gui::Key::Down), key(gui::Key::Down)});
    EXPECT_EQ(h.browser.selected, 1u);
    // Held: one row per frame that brings a repeat, stopping at the last row.
    for (int i = 0; i < 8; ++i)
        h.keys({key(gui::Key::Down, true)});
    EXPECT_EQ(h.browser.selected, 5u);
    // Down wins over Up in the same frame.
    h.browser.selected = 2;
    h.keys({key(gui::Key::Up), key(gui::Key::Down)});
    EXPECT_EQ(h.browser.selected, 3u);
    // Up at the first row stays there.
    h.browser.selected = 0;
    h.keys({key(gui::Key::Up)});
    EXPECT_EQ(h.browser.selected, 0u);
    // A selection beyond a list that shrank is pulled back to its last row.
    h.browser.selected = 40;
    h.frame();
    EXPECT_EQ(h.browser.selected, 5u);
}

TEST(AuBrowser, TypingAndTabsStartAgainAtTheFirstRow) {
    BrowserHarness h;
    h.frame();
    h.frame();
    // The search field has the focus when the browser opens: typing filters.
    h.browser.selected = 3;
    h.type("o");
    EXPECT_EQ(h.browser.search, "o");
    EXPECT_EQ(h.browser.selected, 0u);
    EXPECT_EQ(h.shown(), (std::vector<std::string>{"Alpha Comp", "Bravo Verb", "Echo Hall",
                                                   "Foxtrot Saturator"}));
    h.type("T");
    EXPECT_EQ(h.shown(), (std::vector<std::string>{"Foxtrot Saturator"}));

    // The clear button empties the search and gives the field the focus again.
    ASSERT_TRUE(h.drawn.clear_search);
    h.click(h.drawn.clear_search->center());
    h.frame();
    EXPECT_EQ(h.browser.search, "");
    EXPECT_FALSE(h.drawn.clear_search);
    h.frame();  // the toolkit moves the focus a frame after the request
    h.type("h");
    EXPECT_EQ(h.browser.search, "h");
    h.click(h.drawn.clear_search->center());
    h.frame();

    // A group tab, then a source tab.
    h.browser.selected = 2;
    h.click(h.drawn.group_tabs[static_cast<std::size_t>(au::AuGroup::Reverb)].center());
    EXPECT_EQ(h.browser.group, au::AuGroup::Reverb);
    EXPECT_EQ(h.browser.selected, 0u);
    EXPECT_EQ(h.shown(), (std::vector<std::string>{"Bravo Verb", "Echo Hall"}));
    h.browser.selected = 1;
    h.click(h.drawn.source_tabs[static_cast<std::size_t>(au::AuSourceFilter::ThirdParty)].center());
    EXPECT_EQ(h.browser.source, au::AuSourceFilter::ThirdParty);
    EXPECT_EQ(h.browser.selected, 0u);
}

TEST(AuBrowser, EnterEscapeAndThePointer) {
    BrowserHarness h;
    h.browser.target = std::nullopt;
    h.frame();
    h.frame();
    // Escape closes without a request; the browser was still drawn.
    ModalFlags flags = h.keys({key(gui::Key::Escape)});
    EXPECT_TRUE(flags.close);
    EXPECT_FALSE(flags.add);
    EXPECT_EQ(h.drawn.cards.size(), 6u);

    // Hovering a card selects it, and Enter adds the card under the pointer.
    const gui::Vec2 fourth = h.drawn.cards.at(3).rect.center();
    h.keys({}, fourth);
    EXPECT_EQ(h.browser.selected, 3u);
    h.browser.open_ui_on_add = false;
    flags = h.keys({key(gui::Key::Enter)}, fourth);
    EXPECT_TRUE(flags.close);
    ASSERT_TRUE(flags.add);
    EXPECT_EQ(flags.add->name, "Delta Gate");
    EXPECT_EQ(flags.add->component_subtype, code("dddd"));
    EXPECT_EQ(flags.add->target, std::nullopt);
    EXPECT_FALSE(flags.add->open_ui_on_add);

    // A click picks its card.
    h.click(h.drawn.cards.at(1).rect.center());
    ASSERT_TRUE(h.flags.add);
    EXPECT_EQ(h.flags.add->name, "Bravo Verb");

    // Enter with no rows neither adds nor closes.
    h.browser.search = "no such plug-in";
    h.frame();
    flags = h.keys({key(gui::Key::Enter)});
    EXPECT_FALSE(flags.add);
    EXPECT_FALSE(flags.close);
    EXPECT_EQ(h.drawn.notice, "No plugins match your current filter.");
    // The notice stands clear of its box's edges, as far from the bottom as
    // from the top.
    const gui::Rect box = h.drawn.list_frame;
    const gui::Rect text = h.drawn.notice_rect;
    EXPECT_GE(text.min.y - box.min.y, 30.0f);
    EXPECT_GE(box.max.y - text.max.y, 30.0f);
    EXPECT_GT(text.min.x, box.min.x);
    EXPECT_LT(text.max.x, box.max.x);
}

TEST(AuBrowser, LoadedMarksCountsNoticesAndTarget) {
    BrowserHarness h;
    core::Project& project = h.f.app->project;
    testing::add_clip_track(project, 0, 480, "Vocals");
    const std::uint64_t track = project.tracks[0].id;
    // A bypassed slot of another type but the same subtype and maker counts.
    settings::AuPluginSlot slot;
    slot.id = 77;
    slot.component_type = code("aumf");
    slot.component_subtype = code("cccc");
    slot.component_manufacturer = code("Mkr1");
    slot.enabled = false;
    project.tracks.edit(0).fx.au_plugins.push_back(slot);
    h.browser.target = track;
    h.frame();
    h.frame();
    std::vector<std::size_t> loaded;
    for (const auto& c : h.drawn.cards) {
        if (c.loaded)
            loaded.push_back(c.row);
    }
    EXPECT_EQ(loaded, std::vector<std::size_t>{2});  // Charlie EQ
    EXPECT_EQ(h.drawn.target, "Target: Track \"Vocals\"");

    // The counts follow the whole list, whatever the search and group.
    const std::array<std::string, 3> labels{"All (6)", "3rd-Party (6)", "Built-in (0)"};
    EXPECT_EQ(h.drawn.source_labels, labels);
    h.browser.search = "echo";
    h.browser.group = au::AuGroup::Reverb;
    h.frame();
    EXPECT_EQ(h.drawn.source_labels, labels);

    // The platform's tab of an LV2 list is empty; the other makers' tab names
    // the folders scanned only when no other maker's effect exists at all.
    h.browser.search.clear();
    h.browser.group = au::AuGroup::All;
    h.browser.source = au::AuSourceFilter::Apple;
    h.frame();
    EXPECT_EQ(h.drawn.notice, "No plugins match your current filter.");
    h.effects = std::vector<au::AuEffectInfo>{};
    h.browser.source = au::AuSourceFilter::ThirdParty;
    quillet::testing::ScopedEnv path("LV2_PATH", "/opt/lv2:/usr/lib/lv2");
    h.frame();
    EXPECT_EQ(h.drawn.notice, "No 3rd-party LV2 plugins found in /opt/lv2:/usr/lib/lv2");

    // A target track that is gone: named "Track", nothing loaded.
    h.effects = six_effects();
    h.browser.source = au::AuSourceFilter::All;
    h.browser.target = 123456;
    h.frame();
    EXPECT_EQ(h.drawn.target, "Target: Track \"Track\"");
    EXPECT_TRUE(std::none_of(h.drawn.cards.begin(), h.drawn.cards.end(),
                             [](const auto& c) { return c.loaded; }));

    // While a scan runs its notice replaces the list.
    h.scanning = true;
    h.frame();
    EXPECT_TRUE(h.drawn.cards.empty());
    EXPECT_EQ(h.drawn.notice, "Scanning installed LV2 plug-ins...");
}

TEST(AuBrowser, ThePlatformsEffectsInTheInterfaceLanguages) {
    const auto platform = [](const char(&subtype)[5]) {
        return effect("Unit", subtype, au::kPlatformManufacturerCode);
    };
    const std::vector<au::AuEffectInfo> list = {platform("bpas"), platform("dist"),
                                                platform("zzzz"), platform("mrev"),
                                                platform("sdly"), platform("dely")};
    auto rows = [&](Language l, au::AuSourceFilter source, au::AuGroup group) {
        AudioUnitsModal b;
        b.source = source;
        b.group = group;
        return au_browser_rows_for(list, b, l);
    };
    const auto find = [](const std::vector<au::AuBrowserEntry>& r, std::uint32_t subtype) {
        return *std::find_if(r.begin(), r.end(), [&](const au::AuBrowserEntry& e) {
            return e.effect->component_subtype == subtype;
        });
    };
    using au::AuGroup;
    using au::AuSourceFilter;
    // 'bpas' in Japanese: its own description, the label "FILTER".
    const auto ja = rows(Language::Japanese, AuSourceFilter::All, AuGroup::All);
    EXPECT_EQ(find(ja, code("bpas")).description,
              "バンドパスフィルター（ラジオ / 電話風エフェクト）");
    EXPECT_EQ(find(ja, code("bpas")).label, "FILTER");
    // 'dist' in Vietnamese shows the English description.
    EXPECT_EQ(find(rows(Language::Vietnamese, AuSourceFilter::All, AuGroup::All), code("dist"))
                  .description,
              "Distortion / Overdrive / Bitcrush / Decimator");
    // An unknown subtype: "STUDIO", and the group's name in the language with
    // the format's.
    const std::pair<Language, const char*> generic[] = {
        {Language::English, "Built-in LV2"},
        {Language::Japanese, "内蔵 LV2"},
        {Language::Vietnamese, "Tích hợp sẵn LV2"},
    };
    for (const auto& [l, text] : generic) {
        const auto unknown = find(rows(l, AuSourceFilter::All, AuGroup::All), code("zzzz"));
        EXPECT_EQ(unknown.label, "STUDIO");
        EXPECT_EQ(unknown.description, text);
    }
    // The platform's tab with the reverb group: rank 1 before rank 3.
    std::vector<std::uint32_t> subtypes;
    for (const auto& r : rows(Language::English, AuSourceFilter::Apple, AuGroup::Reverb))
        subtypes.push_back(r.effect->component_subtype);
    // (Equal names and ranks keep the scan order.)
    EXPECT_EQ(subtypes, (std::vector<std::uint32_t>{code("mrev"), code("dely"), code("sdly")}));
    // A description in the language is searched.
    AudioUnitsModal b;
    b.search = "ラジオ";
    EXPECT_EQ(au_browser_rows_for(list, b, Language::Japanese).size(), 1u);
    EXPECT_TRUE(au_browser_rows_for(list, b, Language::English).empty());
}

}  // namespace
}  // namespace quillet::ui

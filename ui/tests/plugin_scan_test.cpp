// The plug-in scan from the interface's side: when it starts, what its result
// does to an open browser, and a real scan through the worker pool.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/plugin_scan.hpp"
#include "quillet/ui/app/modal_host.hpp"

namespace quillet::ui {
namespace {

au::AuEffectInfo effect(std::string name) {
    return au::AuEffectInfo{std::move(name), "Maker", 0x61756678, 0x61626364, 0x4d6b7231, 1};
}

// Waits (briefly) for the scan's answer and applies it.
bool answered(App& app) {
    for (int i = 0; i < 1000 && app.au_scan_running; ++i) {
        poll_background_messages(app);
        if (app.au_scan_running)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !app.au_scan_running;
}

TEST(PluginScan, TwoOpeningsBeforeTheResultStartOneScan) {
    testing::AppFixture f;
    App& app = *f.app;
    open_au_browser(app, std::nullopt);
    EXPECT_TRUE(app.au_scan_running);
    EXPECT_EQ(app.pending_jobs, 1u);
    EXPECT_EQ(app.status.text, "Scanning installed LV2 plug-ins...");
    EXPECT_FALSE(app.status.is_error);
    open_au_browser(app, std::nullopt);
    EXPECT_EQ(app.pending_jobs, 1u);
    ASSERT_TRUE(answered(app));
    EXPECT_EQ(app.pending_jobs, 0u);
    ASSERT_TRUE(app.au_effects);
    EXPECT_FALSE(app.au_effects->empty());
    EXPECT_EQ(app.status.text.rfind("Found ", 0), 0u) << app.status.text;

    // With a list, opening the browser scans no more; its Rescan does.
    open_au_browser(app, std::nullopt);
    EXPECT_FALSE(app.au_scan_running);
    ModalFlags rescan;
    rescan.rescan = true;
    finish_modal_frame(app, *app.pending_modal, rescan);
    EXPECT_TRUE(app.au_scan_running);
    EXPECT_TRUE(app.pending_modal);
    EXPECT_TRUE(answered(app));
}

TEST(PluginScan, AResultReplacesTheListOfAnOpenBrowserInPlace) {
    testing::AppFixture f;
    App& app = *f.app;
    app.au_effects = std::vector<au::AuEffectInfo>{effect("One Comp"), effect("Two Comp"),
                                                   effect("Three Comp"), effect("Four Verb")};
    open_au_browser(app, std::nullopt);
    auto& browser = std::get<AudioUnitsModal>(*app.pending_modal);
    browser.search = "comp";
    browser.group = au::AuGroup::Dynamics;
    browser.selected = 2;
    f.frame();
    f.frame();
    ASSERT_TRUE(app.pending_modal);
    EXPECT_EQ(std::get<AudioUnitsModal>(*app.pending_modal).selected, 2u);

    // A rescan finds fewer of them: the tabs and search stay, the selection is
    // pulled back onto the shorter list.
    app.au_scan_running = true;
    ++app.pending_jobs;
    app.result_sender.send(
        BackgroundMessage{BackgroundMessage::AudioUnitsScanned{{effect("Two Comp")}, 5.0}});
    f.frame();
    ASSERT_TRUE(app.pending_modal);
    const auto& after = std::get<AudioUnitsModal>(*app.pending_modal);
    EXPECT_EQ(after.search, "comp");
    EXPECT_EQ(after.group, au::AuGroup::Dynamics);
    EXPECT_EQ(after.selected, 0u);
    EXPECT_EQ(app.au_effects->size(), 1u);
}

TEST(PluginScan, TheCommandOpensTheBrowserForTheSelectedTrack) {
    testing::AppFixture f;
    App& app = *f.app;
    app.au_effects = std::vector<au::AuEffectInfo>{effect("One Comp")};
    const std::uint64_t track = add_track(app, "Vocals");
    app.timeline_view.selected_track = track;
    run_command(app, *f.gui, Command{CommandKind::OpenAudioUnits, 0});
    ASSERT_TRUE(app.pending_modal);
    const auto& browser = std::get<AudioUnitsModal>(*app.pending_modal);
    EXPECT_EQ(browser.target, track);
    EXPECT_TRUE(browser.focus_search);
    EXPECT_TRUE(browser.open_ui_on_add);
    EXPECT_FALSE(app.au_scan_running);
}

}  // namespace
}  // namespace quillet::ui

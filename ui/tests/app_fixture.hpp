// An application record on a headless window, with a data directory of its own.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "quillet/gui/gui.hpp"
#include "quillet/testing/http_server.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"

namespace quillet::ui::testing {

struct AppFixture {
    quillet::testing::TempDir tmp;
    quillet::testing::ScopedEnv xdg{"XDG_CONFIG_HOME", tmp.path().string()};
    quillet::testing::ScopedEnv no_sound_server{"PULSE_SERVER",
                                                "unix:/nonexistent/quillet-no-server"};
    // The automatic update check reaches no server.
    quillet::testing::ScopedEnv no_update_server{"QUILLET_UPDATE_URL",
                                                 quillet::testing::kClosedLoopbackUpdateUrl};
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<App> app;
    // What a restart after an update would start: recorded, never run, so no
    // test launches a program or ends the test process.
    std::vector<std::filesystem::path> relaunched;
    int exit_watchdogs = 0;
    bool relaunch_fails = false;

    explicit AppFixture(const char* language = "en",
                        const std::vector<std::string>& args = {"quillet"}) {
        std::filesystem::create_directories(tmp / "quillet");
        std::ofstream(tmp / "quillet" / "language.txt") << language;
        std::ofstream(tmp / "quillet" / "tour_seen_v1.txt") << "1";
        app = App::create(*gui, Clock::now(), args);
        app->update_hooks.relaunch =
            [this](const std::filesystem::path& program) -> tl::expected<void, std::string> {
            if (relaunch_fails)
                return tl::unexpected(std::string("Could not start the new Quillet: No such file"));
            relaunched.push_back(program);
            return {};
        };
        app->update_hooks.arm_exit_watchdog = [this] { ++exit_watchdogs; };
    }
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    std::string file(const char* name) const {
        std::ifstream in(tmp / "quillet" / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // One frame of the whole update with this input.
    void frame(gui::FrameInput input = {}) {
        if (input.frame_seconds == 0.0f)
            input.frame_seconds = 0.016f;
        gui->begin_frame(input, {1400, 860}, false);
        update(*app, *gui);
        gui->end_frame();
    }
};

}  // namespace quillet::ui::testing

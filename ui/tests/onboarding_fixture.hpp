// An application record at start-up with a data directory of its own, on a
// first run (no language.txt) or not, and the pointer and key frames that
// drive the onboarding screens as a user does.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "quillet/gui/gui.hpp"
#include "quillet/gui/key_translation.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"

namespace quillet::ui::testing {

struct OnboardingFixture {
    quillet::testing::TempDir tmp;
    quillet::testing::ScopedEnv xdg{"XDG_CONFIG_HOME", tmp.path().string()};
    quillet::testing::ScopedEnv no_sound_server{"PULSE_SERVER",
                                                "unix:/nonexistent/quillet-no-server"};
    quillet::testing::ScopedEnv lc_all{"LC_ALL", std::nullopt};
    std::optional<quillet::testing::ScopedEnv> lang;
    // No file dialog tool: an import opens the in-app dialog.
    quillet::testing::ScopedEnv path{"PATH", tmp.path().string()};
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<App> app;

    // `first_run`: no language.txt. `locale`: LANG for the detected language.
    explicit OnboardingFixture(bool first_run, const char* locale = "en_US.UTF-8",
                               std::vector<std::string> args = {"quillet"}) {
        lang.emplace("LANG", locale);
        std::filesystem::create_directories(tmp / "quillet");
        if (!first_run)
            std::ofstream(tmp / "quillet" / "language.txt") << "en";
        std::ofstream(tmp / "quillet" / "tour_seen_v1.txt") << "1";
        app = App::create(*gui, Clock::now(), args);
    }

    std::optional<std::string> file(const char* name) const {
        std::ifstream in(tmp / "quillet" / name);
        if (!in)
            return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), {}};
    }

    void frame(gui::FrameInput input = {}) {
        if (input.frame_seconds == 0.0f)
            input.frame_seconds = 0.016f;
        gui->begin_frame(input, {1400, 860}, false);
        update(*app, *gui);
        gui->end_frame();
    }

    void press(std::int32_t code) {
        gui::FrameInput in;
        in.key_events.push_back(*gui::key_event_from_sdl(code, 0, false, {}));
        frame(in);
    }

    // A click as the toolkit sees one: the pointer over the spot, pressed,
    // released; twice for a double click.
    void click(gui::Rect r, bool twice = false) {
        gui::FrameInput over;
        over.pointer = r.center();
        gui::FrameInput down = over;
        down.button_down[0] = true;
        frame(over);
        frame(down);
        frame(over);
        if (twice) {
            frame(down);
            frame(over);
        }
        frame(over);
    }
};

}  // namespace quillet::ui::testing

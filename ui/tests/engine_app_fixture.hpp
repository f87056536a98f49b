// An application record whose engine plays into the test sound server (the
// shared one scripts/test starts, named by PULSE_SERVER), on a headless
// window, with a data directory of its own. Tests that use it are skipped
// without a sound server.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "quillet/gui/gui.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"

namespace quillet::ui::testing {

class EngineAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "PULSE_SERVER is not set (scripts/test sets it)";
        std::filesystem::create_directories(tmp_ / "quillet");
        std::ofstream(tmp_ / "quillet" / "language.txt") << "en";
        std::ofstream(tmp_ / "quillet" / "tour_seen_v1.txt") << "1";
        app_ = App::create(*gui_, Clock::now(), {"quillet"});
        ASSERT_TRUE(app_->audio.engine) << "no engine on the test sound server";
    }
    void TearDown() override { app_.reset(); }

    void frame(gui::FrameInput input = {}) {
        if (input.frame_seconds == 0.0f)
            input.frame_seconds = 0.016f;
        gui_->begin_frame(input, {1400, 860}, false);
        update(*app_, *gui_);
        gui_->end_frame();
    }
    std::string file(const char* name) const {
        std::ifstream in(tmp_ / "quillet" / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    quillet::testing::TempDir tmp_;
    quillet::testing::ScopedEnv xdg_{"XDG_CONFIG_HOME", tmp_.path().string()};
    std::unique_ptr<gui::Gui> gui_ = gui::Gui::create_headless({1400, 860});
    std::unique_ptr<App> app_;
};

}  // namespace quillet::ui::testing

#include <gtest/gtest.h>

#include <cerrno>

#include "quillet/core/core_error.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/testing/temp_dir.hpp"

using namespace quillet::core;
using quillet::testing::ScopedEnv;

TEST(CoreError, DisplayTexts) {
    struct Case {
        CoreError error;
        const char* text;
    };
    const Case cases[] = {
        {CoreError::no_frames(), "Audio stream contains no frames"},
        {CoreError::invalid_edit("Audio size overflow"),
         "Invalid edit operation: Audio size overflow"},
        {CoreError::decode("No supported audio track found"),
         "Audio decode error: No supported audio track found"},
        {CoreError::encode("x"), "Audio encode error: x"},
        {CoreError::serialization("bad"), "Serialization error: bad"},
        {CoreError::io_errno(ENOSPC), "I/O error: No space left on device"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.display(), c.text);
}

TEST(DataDir, FollowsXdgThenHome) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/cfg");
        ScopedEnv home("HOME", "/home/a");
        EXPECT_EQ(app_data_dir(), std::filesystem::path("/tmp/cfg/quillet"));
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg");
        ScopedEnv home("HOME", "/home/a");
        EXPECT_EQ(app_data_dir(), std::filesystem::path("/home/a/.config/quillet"));
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        EXPECT_EQ(app_data_dir(), std::nullopt);
    }
}

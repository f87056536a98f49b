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

// A full disk and a refused permission are told from the system's error alone;
// a cause given later replaces the one found, and the display text stays the
// core's own.
TEST(CoreError, CausesFromTheSystemError) {
    struct Case {
        int err;
        CoreErrorCause cause;
    };
    const Case cases[] = {
        {ENOSPC, CoreErrorCause::DiskFull},   {EDQUOT, CoreErrorCause::DiskFull},
        {EACCES, CoreErrorCause::Permission}, {EPERM, CoreErrorCause::Permission},
        {EROFS, CoreErrorCause::Permission},  {ENOENT, CoreErrorCause::Unspecified},
        {EIO, CoreErrorCause::Unspecified},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoreError::io_errno(c.err).cause(), c.cause) << c.err;
    EXPECT_EQ(CoreError::no_frames().cause(), CoreErrorCause::NoAudio);
    const CoreError e = CoreError::decode("x").with_cause(CoreErrorCause::NotAudio);
    EXPECT_EQ(e.cause(), CoreErrorCause::NotAudio);
    EXPECT_EQ(e.display(), "Audio decode error: x");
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

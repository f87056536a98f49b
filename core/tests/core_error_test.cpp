/*
 * Checks the core's error values and the lookup of its data folders, case by case from tables.
 * Each CoreError factory must give a fixed display text, io_errno must sort a system error number
 * into a cause that with_cause can later replace, and app_data_dir and user_files_dir must be
 * resolved from XDG_CONFIG_HOME, XDG_DATA_HOME and HOME. The environment for each case is set
 * through ScopedEnv guards that live for one loop pass or one block.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "quillet/core/core_error.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/testing/temp_dir.hpp"

using namespace quillet::core;
using quillet::testing::ScopedEnv;

// Each factory's display puts its own fixed prefix before the detail it was given; the text
// expected for ENOSPC is the system's usual message for that error number, not a text of the
// core's.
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
    // Two numbers must give DiskFull and three must give Permission; ENOENT and EIO check that
    // numbers outside both groups stay Unspecified.
    const Case cases[] = {
        {ENOSPC, CoreErrorCause::DiskFull},   {EDQUOT, CoreErrorCause::DiskFull},
        {EACCES, CoreErrorCause::Permission}, {EPERM, CoreErrorCause::Permission},
        {EROFS, CoreErrorCause::Permission},  {ENOENT, CoreErrorCause::Unspecified},
        {EIO, CoreErrorCause::Unspecified},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoreError::io_errno(c.err).cause(), c.cause) << c.err;
    // no_frames is made without any system error and still carries a cause of its own.
    EXPECT_EQ(CoreError::no_frames().cause(), CoreErrorCause::NoAudio);
    // The value kept in e must report the cause given to with_cause, while its display still shows
    // the decode prefix and the detail.
    const CoreError e = CoreError::decode("x").with_cause(CoreErrorCause::NotAudio);
    EXPECT_EQ(e.cause(), CoreErrorCause::NotAudio);
    EXPECT_EQ(e.display(), "Audio decode error: x");
}

// Recovered takes go with the user's own files, preferences stay with the
// settings: each folder follows its own XDG variable, then HOME.
TEST(DataDir, UserFilesAndPreferencesKeepTheirOwnFolders) {
    using std::filesystem::path;
    // A nullopt input means that variable is unset for the case; a nullopt expectation means the
    // lookup must give no folder at all.
    struct Case {
        const char* what;
        std::optional<std::string> config_home;
        std::optional<std::string> data_home;
        std::optional<std::string> home;
        std::optional<path> preferences;
        std::optional<path> user_files;
    };
    // Each folder falls back on its own: a relative or empty XDG value counts as unset, so
    // HOME/.config or HOME/.local/share is used instead; with no HOME, only a usable XDG value
    // gives a folder, as the last two rows show.
    const Case cases[] = {
        {"both set", "/x/cfg", "/x/data", "/home/a", path("/x/cfg/quillet"),
         path("/x/data/quillet")},
        {"data set, config not", std::nullopt, "/x/data", "/home/a",
         path("/home/a/.config/quillet"), path("/x/data/quillet")},
        {"config set, data not", "/x/cfg", std::nullopt, "/home/a", path("/x/cfg/quillet"),
         path("/home/a/.local/share/quillet")},
        {"neither set", std::nullopt, std::nullopt, "/home/a", path("/home/a/.config/quillet"),
         path("/home/a/.local/share/quillet")},
        {"relative data folder", std::nullopt, "rel/data", "/home/a",
         path("/home/a/.config/quillet"), path("/home/a/.local/share/quillet")},
        {"empty data folder", std::nullopt, "", "/home/a", path("/home/a/.config/quillet"),
         path("/home/a/.local/share/quillet")},
        {"data set, no HOME", std::nullopt, "/x/data", std::nullopt, std::nullopt,
         path("/x/data/quillet")},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The guards are declared inside the loop body, so one case's settings end with its pass
        // and the two lookups below see only this case's variables.
        ScopedEnv config("XDG_CONFIG_HOME", c.config_home);
        ScopedEnv data("XDG_DATA_HOME", c.data_home);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(app_data_dir(), c.preferences) << c.what;
        EXPECT_EQ(user_files_dir(), c.user_files) << c.what;
    }
}

// Separate blocks end each pair of guards before the next one: an absolute XDG_CONFIG_HOME wins, a
// relative one falls back to HOME, and with neither set the result is nullopt.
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

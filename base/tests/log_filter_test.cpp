/*
 * Tests LogFilter::parse on comma-separated directives, a bare level as the default plus
 * target=level pairs, and enabled() per level and target. Then tests how install_logger reacts to
 * the QUILLET_LOG variable.
 */
#include <gtest/gtest.h>

#include "quillet/base/log.hpp"
#include "quillet/testing/temp_dir.hpp"

using quillet::base::LogFilter;
using quillet::base::LogLevel;

TEST(LogFilter, DirectivesAndPrefixMatching) {
    struct Case {
        const char* text;
        LogLevel level;
        const char* target;
        bool enabled;
    };
    // The cases show that a target matches by plain string prefix ("quillet" covers "quillet_ui"),
    // and that the longer prefix wins whatever the order. "off" disables even Error, and spaces
    // around parts are ignored.
    const Case cases[] = {
        {"warn,quillet=info", LogLevel::Info, "quillet_engine::playback", true},
        {"warn,quillet=info", LogLevel::Debug, "quillet_engine::playback", false},
        {"warn,quillet=info", LogLevel::Info, "lilv", false},
        {"warn,quillet=info", LogLevel::Warn, "lilv", true},
        {"warn,quillet=info,quillet_au=error", LogLevel::Warn, "quillet_au", false},
        {"warn,quillet=info,quillet_au=error", LogLevel::Info, "quillet_engine", true},
        {"quillet_au=error,warn,quillet=info", LogLevel::Warn, "quillet_au::host", false},
        {"off", LogLevel::Error, "quillet", false},
        {"debug", LogLevel::Debug, "anything", true},
        {" info , quillet = trace ", LogLevel::Trace, "quillet_ui", true},
    };
    for (const auto& c : cases) {
        auto filter = LogFilter::parse(c.text);
        ASSERT_TRUE(filter) << c.text;
        EXPECT_EQ(filter->enabled(c.level, c.target), c.enabled) << c.text << " / " << c.target;
    }
}

TEST(LogFilter, InvalidSpecsAreRefused) {
    // The refused specs are an empty spec, an empty directive, an unknown level, an empty target
    // and text that is not a directive.
    for (const char* text : {"", ",", "quillet=loud", "=info", "two words"}) {
        EXPECT_FALSE(LogFilter::parse(text)) << text;
    }
}

TEST(LogFilter, EnvironmentOverrideFallsBackWhenInvalid) {
    using quillet::testing::ScopedEnv;
    {
        ScopedEnv env("QUILLET_LOG", "quillet=debug");
        quillet::base::install_logger();
        EXPECT_TRUE(quillet::base::log_enabled(LogLevel::Debug, "quillet_core"));
    }
    {
        // An unparsable value falls back to a filter that keeps Info but not Debug for quillet
        // targets and drops Info for others.
        ScopedEnv env("QUILLET_LOG", "quillet=shouting");
        quillet::base::install_logger();
        EXPECT_TRUE(quillet::base::log_enabled(LogLevel::Info, "quillet_core"));
        EXPECT_FALSE(quillet::base::log_enabled(LogLevel::Debug, "quillet_core"));
        EXPECT_FALSE(quillet::base::log_enabled(LogLevel::Info, "other"));
    }
    // Reinstalls a quiet logger so later tests in the process do not inherit this one's filter.
    quillet::base::install_logger("error");
}

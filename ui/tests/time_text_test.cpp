#include <limits>

#include "quillet/ui/text/time_text.hpp"

namespace quillet::ui {
namespace {

TEST(TimeText, MinutesAndSecondsFromFrames) {
    struct Case {
        std::uint64_t frames;
        std::uint32_t rate;
        const char* text;
    };
    const Case cases[] = {
        {0, 48000, "00:00.000"},
        {3'000'000, 48000, "01:02.500"},
        {65 * 44100 + 22050, 44100, "01:05.500"},
        // A hair below a whole minute rounds up before minutes and seconds are
        // split: never "00:60.000".
        {60 * 48000 - 1, 48000, "01:00.000"},
        {60 * 48000 - 24, 48000, "01:00.000"},  // 59.9995 s, a half rounds up
        {60 * 48000 - 25, 48000, "00:59.999"},
        {3600 * 48000 - 1, 48000, "60:00.000"},
        // Rate 0 counts as 1; minutes have no upper limit.
        {125, 0, "02:05.000"},
        {std::numeric_limits<std::uint64_t>::max(), 1, "307445734561825860:15.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_mm_ss(c.frames, c.rate), c.text) << c.frames << " @ " << c.rate;
}

TEST(TimeText, MinutesAndSecondsFromSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {65.25, "01:05.250"},    {59.9996, "01:00.000"}, {119.99951, "02:00.000"},
        {0.0004, "00:00.000"},   {-3.0, "00:00.000"},    {std::nan(""), "00:00.000"},
        {599.9994, "09:59.999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_mm_ss_seconds(c.seconds), c.text) << c.seconds;
}

TEST(TimeText, RulerLabels) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {-0.5, "0s"},
        {0.0, "0s"},
        {-0.0, "0s"},
        {5.0, "5s"},
        {5.0004, "5s"},
        {2.5, "2.5s"},
        {0.25, "0.25s"},
        {59.5, "59.5s"},
        {60.0, "1:00"},
        {65.0, "1:05"},
        {65.5, "1:05.5"},
        {125.004, "2:05"},
        // Close to a whole minute the label reads the minute: never "1:60" or
        // "60s".
        {119.995, "2:00"},
        {119.97, "2:00.0"},
        {59.9996, "1:00"},
        {59.996, "1:00"},
        {3599.999, "60:00"},
        {-3.0, "0s"},
        {5.25, "5.25s"},
        {12.5, "12.5s"},
        {0.05, "0.05s"},
        {3600.0, "60:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_ruler_time(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace quillet::ui

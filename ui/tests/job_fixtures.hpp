// The application record of the tests of background jobs and file operations,
// with the wait for their results, and small audio made in the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_fixture.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/ui/app/file_dialogs.hpp"

namespace quillet::ui::testing {

struct JobFixture : AppFixture {
    using AppFixture::AppFixture;

    // Applies results as the frame does until no job is pending and no file
    // dialog is open; false when that took longer than `limit`.
    bool settle(std::chrono::seconds limit = std::chrono::seconds(90)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            poll_background_messages(*app);
            poll_file_dialog(*app);
            if (app->pending_jobs == 0 && !file_dialog_open(*app))
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// A stereo asset of `seconds` of a sine at `rate`, the right channel inverted.
inline core::AssetRef sine_asset(const std::string& name, double seconds, std::uint32_t rate,
                                 double frequency = 440.0) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = static_cast<float>(
            0.25 * std::sin(6.283185307179586 * frequency * static_cast<double>(i) / rate));
        right[i] = -left[i];
    }
    auto asset = core::Asset::from_stereo_samples(name, rate, left, right);
    EXPECT_TRUE(asset) << asset.error().display();
    return asset ? *asset : nullptr;
}

inline bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The root mean square of v[from, to).
inline double rms(const std::vector<float>& v, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to && i < v.size(); ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

}  // namespace quillet::ui::testing

// Assets, frames and waits shared by the spectrogram tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"

namespace quillet::ui::testing {

// An asset of `channels` channels from interleaved samples.
inline core::AssetRef interleaved_asset(std::uint16_t channels, std::uint32_t rate,
                                        const std::vector<float>& interleaved) {
    auto writer = core::SampleFileWriter::create();
    EXPECT_TRUE(writer);
    if (!writer)
        return nullptr;
    EXPECT_TRUE(writer->write(interleaved));
    auto file = std::move(*writer).finish();
    EXPECT_TRUE(file);
    if (!file)
        return nullptr;
    auto asset = core::Asset::from_temp_file("test", std::nullopt, rate, channels,
                                             interleaved.size() / channels, std::move(*file));
    EXPECT_TRUE(asset) << asset.error().display();
    return asset ? *asset : nullptr;
}

// A mono sine of `frequency` at amplitude 0.5.
inline core::AssetRef mono_sine(double seconds, std::uint32_t rate, double frequency) {
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return interleaved_asset(1, rate, x);
}

// A mono asset of silence whose sample file is sparse: `frames` frames cost no
// memory and almost no disk.
inline core::AssetRef sparse_silence(std::uint64_t frames, std::uint32_t rate) {
    auto file = core::TempFile::create(".sf32");
    EXPECT_TRUE(file);
    if (!file)
        return nullptr;
    EXPECT_EQ(::ftruncate(file->fd(), static_cast<off_t>(frames * 4)), 0);
    auto asset =
        core::Asset::from_temp_file("hour", std::nullopt, rate, 1, frames, std::move(*file));
    EXPECT_TRUE(asset) << asset.error().display();
    return asset ? *asset : nullptr;
}

// Runs `body` inside one headless frame with a painter over the screen.
inline void painted_frame(gui::Gui& gui, const std::function<void(const gui::Painter&)>& body) {
    gui::FrameInput input;
    input.frame_seconds = 1.0f / 60.0f;
    gui.begin_frame(input, {1200, 800}, false);
    {
        gui::Ui ui(gui, {{0, 0}, {1200, 800}}, gui::Layout::top_down(), 11);
        body(ui.painter());
    }
    gui.end_frame();
}

// Stores tiles as they arrive until `done` holds; false after `limit`.
inline bool drain_until(SpectrogramTileCache& cache, const std::function<bool()>& done,
                        std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        drain_spectrogram_tiles(cache);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace quillet::ui::testing

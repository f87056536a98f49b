// Projects and raw project files for the project file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/temp_file.hpp"

namespace quillet::core::test {

// A reproducible sample value for asset `seed`, sample `i`: distinct per asset,
// never a round number, so a misplaced or shifted byte shows.
inline float pattern_sample(std::uint32_t seed, std::uint64_t i) {
    const std::uint32_t x = static_cast<std::uint32_t>(i * 2654435761u) ^ (seed * 40503u);
    return static_cast<float>(static_cast<int>(x % 20001u) - 10000) / 10007.0f;
}

// An asset of `channels` channels filled with pattern_sample(seed, ...).
inline AssetRef pattern_asset(std::string name, std::uint64_t frames, std::uint16_t channels,
                              std::uint32_t seed, std::uint32_t rate = 48000) {
    auto writer = SampleFileWriter::create();
    EXPECT_TRUE(writer.has_value());
    std::vector<float> block;
    const std::uint64_t total = frames * channels;
    for (std::uint64_t first = 0; first < total; first += 65536) {
        const std::uint64_t n = std::min<std::uint64_t>(65536, total - first);
        block.resize(n);
        for (std::uint64_t i = 0; i < n; ++i)
            block[i] = pattern_sample(seed, first + i);
        EXPECT_TRUE(writer->write(block).has_value());
    }
    auto file = std::move(*writer).finish();
    EXPECT_TRUE(file.has_value());
    auto asset = Asset::from_temp_file(std::move(name), std::nullopt, rate, channels, frames,
                                       std::move(*file));
    EXPECT_TRUE(asset.has_value());
    return asset ? *asset : nullptr;
}

inline bool has_pattern(const Asset& asset, std::uint32_t seed) {
    const auto s = asset.samples();
    for (std::uint64_t i = 0; i < s.size(); ++i) {
        if (s[i] != pattern_sample(seed, i))
            return false;
    }
    return true;
}

// "QUILLET1", the length, the manifest, then the payload bytes.
inline std::string project_file_bytes(std::string_view manifest, std::string_view payload = {},
                                      std::uint64_t length_field = ~std::uint64_t{0}) {
    std::string out = "QUILLET1";
    const std::uint64_t n = length_field == ~std::uint64_t{0} ? manifest.size() : length_field;
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
    out += manifest;
    out += payload;
    return out;
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The raw little-endian bytes of these floats.
inline std::string float_bytes(std::initializer_list<float> values) {
    std::string out;
    for (float v : values)
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    return out;
}

}  // namespace quillet::core::test

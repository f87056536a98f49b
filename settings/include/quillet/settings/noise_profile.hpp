#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quillet::settings {

// A learned noise spectrum. Shared read-only (by shared_ptr<const NoiseProfile>)
// between the project, the mix snapshot and the noise reducers. A reducer uses it
// only when its transform size equals `fft_size` and `bin_floor` holds
// fft_size / 2 + 1 values.
struct NoiseProfile {
    std::uint64_t fft_size = 2048;
    std::uint32_t sample_rate = 48000;
    std::vector<float> bin_floor;

    bool operator==(const NoiseProfile&) const = default;
};

using SharedNoiseProfile = std::shared_ptr<const NoiseProfile>;

}  // namespace quillet::settings

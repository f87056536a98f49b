// Conversion of decoded audio, whatever its sample format and layout, to
// interleaved 32-bit floats, and the reduction of those frames to the mono or
// stereo an imported asset holds. No decoder types appear here: the import
// names the format of each buffer it hands over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillet::core {

enum class DecodedSampleFormat {
    U8,  // unsigned, offset by 128
    S16,
    S32,  // also 24-bit sources, delivered shifted into the top 24 bits
    S64,
    F32,
    F64,
};

struct DecodedBuffer {
    DecodedSampleFormat format = DecodedSampleFormat::F32;
    // Planar: one plane per channel; interleaved: everything in planes[0].
    bool planar = false;
    std::size_t channels = 1;
    std::size_t frames = 0;
    const std::uint8_t* const* planes = nullptr;
};

// Writes channels × frames interleaved floats to `out`:
//   U8 x/128 − 1, S16 x/2^15, S32 x/2^31 and S64 x/2^63 (in double precision,
//   then rounded), F32 as is, F64 rounded to single precision.
void convert_to_interleaved(const DecodedBuffer& in, float* out) noexcept;

// Maps interleaved frames of `in_channels` to `out_channels` (1 or 2): the
// mean of all channels for mono, a single channel on both sides, or the first
// two of more. `in` and `out` may be the same only when the counts are equal.
void map_channels(const float* in, std::size_t in_channels, std::size_t frames,
                  std::size_t out_channels, float* out) noexcept;

}  // namespace quillet::core

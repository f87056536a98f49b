/*
 * Checks the helpers that turn decoded audio into the core's float frames. convert_to_interleaved
 * reads a DecodedBuffer of any sample format, packed or planar, and writes interleaved floats;
 * map_channels then keeps, averages or copies channels to reach the output count. The conversion
 * test builds each case's raw bytes with bytes_of and feeds the same samples in both layouts,
 * expecting the same four floats from each.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "import/decoded_sample_conversion.hpp"

using namespace quillet::core;

namespace {

// Copies the in-memory bytes of v, so each multi-byte sample comes out in the host's byte order.
template <class T>
std::vector<std::uint8_t> bytes_of(const std::vector<T>& v) {
    std::vector<std::uint8_t> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

}  // namespace

// Each sample format FFmpeg hands out, packed and planar, against the values
// the conversion table gives: two channels, two frames each.
TEST(DecodedSampleConversion, EveryFormatPackedAndPlanar) {
    struct Case {
        DecodedSampleFormat format;
        std::vector<std::uint8_t> ch0, ch1;  // two samples per channel
        // want is in interleaved order, frame by frame, as convert_to_interleaved writes it.
        float want[4];                       // ch0[0], ch1[0], ch0[1], ch1[1]
    };
    // Integer formats are divided by their negative full scale: S16 16384 gives 16384 / 32768 =
    // 0.5, and U8 first takes off 128, so 64 gives -0.5 and 255 gives 255/128 - 1. In S64,
    // INT64_MAX rounds to exactly 1.0 in float. Float samples pass through unclipped, as -2.0
    // shows.
    const Case cases[] = {
        {DecodedSampleFormat::U8, {0, 255}, {128, 64}, {-1.0f, 0.0f, 255.0f / 128 - 1, -0.5f}},
        {DecodedSampleFormat::S16,
         bytes_of<std::int16_t>({-32768, 32767}),
         bytes_of<std::int16_t>({0, 16384}),
         {-1.0f, 0.0f, 32767.0f / 32768, 0.5f}},
        // 24-bit sources come shifted into the top of 32 bits.
        {DecodedSampleFormat::S32,
         bytes_of<std::int32_t>({INT32_MIN, 0x7fffff00}),
         bytes_of<std::int32_t>({0x00000100, -0x40000000}),
         {-1.0f, static_cast<float>(256.0 / 2147483648.0),
          static_cast<float>(double(0x7fffff00) / 2147483648.0), -0.5f}},
        {DecodedSampleFormat::S64,
         bytes_of<std::int64_t>({INT64_MIN, INT64_MAX}),
         bytes_of<std::int64_t>({0, std::int64_t{1} << 62}),
         {-1.0f, 0.0f, 1.0f, 0.5f}},
        {DecodedSampleFormat::F32,
         bytes_of<float>({0.25f, -2.0f}),
         bytes_of<float>({1e-30f, 0.75f}),
         {0.25f, 1e-30f, -2.0f, 0.75f}},
        {DecodedSampleFormat::F64,
         bytes_of<double>({0.1, -1.5}),
         bytes_of<double>({1e300, 0.0}),
         {0.1f, static_cast<float>(1e300), -1.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        // ch0 holds two samples, so half its size is the byte width of one sample.
        const std::size_t width = c.ch0.size() / 2;
        // Planar: one plane per channel.
        const std::uint8_t* planes[2] = {c.ch0.data(), c.ch1.data()};
        DecodedBuffer planar{c.format, true, 2, 2, planes};
        float got[4] = {};
        convert_to_interleaved(planar, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], c.want[i]) << int(c.format) << " planar " << i;
        // Packed: the same samples interleaved in one plane.
        std::vector<std::uint8_t> packed;
        // The packed plane is built frame by frame: channel 0's sample f, then channel 1's sample
        // f, each width bytes long.
        for (std::size_t f = 0; f < 2; ++f) {
            packed.insert(packed.end(), c.ch0.begin() + f * width, c.ch0.begin() + (f + 1) * width);
            packed.insert(packed.end(), c.ch1.begin() + f * width, c.ch1.begin() + (f + 1) * width);
        }
        const std::uint8_t* one[1] = {packed.data()};
        DecodedBuffer interleaved{c.format, false, 2, 2, one};
        float got2[4] = {};
        convert_to_interleaved(interleaved, got2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got2[i], c.want[i]) << int(c.format) << " packed " << i;
    }
}

TEST(DecodedSampleConversion, ChannelMapping) {
    // Two frames of six channels each, interleaved.
    const std::vector<float> six = {0.6f,  0.2f,  0.1f, 0.1f, 0.0f, 0.2f,
                                    -0.6f, -0.2f, 0.5f, 0.5f, 0.5f, 0.4f};
    float stereo[4];
    // Going from six channels to two keeps the first two of each frame and drops the other four.
    map_channels(six.data(), 6, 2, 2, stereo);  // first two channels
    EXPECT_EQ(std::vector<float>(stereo, stereo + 4),
              (std::vector<float>{0.6f, 0.2f, -0.6f, -0.2f}));
    float mono[2];
    // Frame 0 sums to 0.6 + 0.2 + 0.1 + 0.1 + 0.0 + 0.2 = 1.2 and frame 1 to 1.1; EXPECT_FLOAT_EQ
    // allows for rounding in the order the sum is taken.
    map_channels(six.data(), 6, 2, 1, mono);  // mean of all six
    EXPECT_FLOAT_EQ(mono[0], 1.2f / 6);
    EXPECT_FLOAT_EQ(mono[1], 1.1f / 6);
    const float one[2] = {0.3f, -0.4f};
    float both[4];
    map_channels(one, 1, 2, 2, both);  // a single channel on both sides
    EXPECT_EQ(std::vector<float>(both, both + 4), (std::vector<float>{0.3f, 0.3f, -0.4f, -0.4f}));
}

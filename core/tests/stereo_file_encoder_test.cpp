/*
 * Checks the stereo export encoders from the outside: a helper opens an encoder with
 * open_stereo_encoder, feeds it left and right blocks through write, then calls finish, and each
 * test reads the written file back. The WAV tests pin header bytes, the switch to RF64, how
 * out-of-range and non-finite floats become 24-bit integers, and that 16-bit dither repeats
 * exactly between runs. Sizes RIFF cannot hold and unusable paths are refused at open. FLAC and
 * M4A output is checked with external flac, ffmpeg and ffprobe tools, and those tests are skipped
 * when the tools are absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "export/wav_file_encoder.hpp"
#include "quillet/core/stereo_file_encoder.hpp"
#include "quillet/testing/signals.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"

using namespace quillet::core;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector rather
// than an error.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void encode(const fs::path& path, ExportFormat format, std::uint32_t rate,
            const std::vector<float>& left, const std::vector<float>& right) {
    // The frame count is given up front, so the encoder can size its header and refuse lengths the
    // format cannot hold before any audio is written.
    auto enc = open_stereo_encoder(path, format, rate, left.size());
    // An ASSERT in this void helper returns only from encode; the calling test records the failure
    // and carries on to its own checks.
    ASSERT_TRUE(enc) << enc.error().display();
    // Hand the audio over in uneven blocks, as a render would.
    for (std::size_t first = 0; first < left.size();) {
        // Block sizes depend on the offset: 0 gives 4096, 4096 gives 1000 (4096 % 3 is 1), 5096
        // gives 1000, and 6096 gives 4096 again; min trims the last block to what is left.
        const std::size_t n =
            std::min<std::size_t>(first % 3 == 0 ? 4096 : 1000, left.size() - first);
        ASSERT_TRUE(
            (*enc)->write(std::span(left).subspan(first, n), std::span(right).subspan(first, n)));
        first += n;
    }
    auto done = (*enc)->finish();
    ASSERT_TRUE(done) << done.error().display();
}

// Samples are copied in host byte order, and any trailing bytes short of a whole 4-byte sample are
// dropped.
std::vector<std::int32_t> read_s32(const fs::path& path) {
    const auto bytes = read_bytes(path);
    std::vector<std::int32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

}  // namespace

TEST(WavEncoder, HeadersArePinned) {
    // 48 kHz, 10 frames.
    const std::vector<std::uint8_t> pcm24 = {
        'R',  'I', 'F', 'F', 96, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
        ' ',  16,  0,   0,   0,  1, 0,   2,   0,   0x80, 0xBB, 0,   0,   0x00, 0x65,
        0x04, 0,   6,   0,   24, 0, 'd', 'a', 't', 'a',  60,   0,   0,   0};
    EXPECT_EQ(wav_header(ExportFormat::kWav24, 48000, 10), pcm24);
    const std::vector<std::uint8_t> pcm16 = {
        'R',  'I', 'F', 'F', 76, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
        ' ',  16,  0,   0,   0,  1, 0,   2,   0,   0x80, 0xBB, 0,   0,   0x00, 0xEE,
        0x02, 0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  40,   0,   0,   0};
    EXPECT_EQ(wav_header(ExportFormat::kWav16, 48000, 10), pcm16);
    const std::vector<std::uint8_t> f32 = {
        'R',  'I', 'F', 'F', 130, 0,   0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
        ' ',  18,  0,   0,   0,   3,   0,   2,   0,   0x80, 0xBB, 0,   0,   0x00, 0xDC,
        0x05, 0,   8,   0,   32,  0,   0,   0,   'f', 'a',  'c',  't', 4,   0,    0,
        0,    10,  0,   0,   0,   'd', 'a', 't', 'a', 80,   0,    0,   0};
    EXPECT_EQ(wav_header(ExportFormat::kWavFloat, 48000, 10), f32);
    // The float header of any channel count is the same layout.
    EXPECT_EQ(float_wav_header(48000, 2, 10), f32);
}

// A float WAV past RIFF's 32-bit sizes is written as RF64, its sizes in "ds64".
TEST(WavEncoder, FloatHeaderOfAnyChannelCountAndSize) {
    // Little-endian readers over the header bytes; u32_at and u64_at are built from two reads of
    // the next narrower width.
    auto u16_at = [](const std::vector<std::uint8_t>& h, std::size_t at) {
        return static_cast<std::uint32_t>(h[at] | h[at + 1] << 8);
    };
    auto u32_at = [&](const std::vector<std::uint8_t>& h, std::size_t at) {
        return u16_at(h, at) | u16_at(h, at + 2) << 16;
    };
    auto u64_at = [&](const std::vector<std::uint8_t>& h, std::size_t at) {
        return std::uint64_t{u32_at(h, at)} | std::uint64_t{u32_at(h, at + 4)} << 32;
    };
    auto tag_at = [](const std::vector<std::uint8_t>& h, std::size_t at) {
        return std::string(h.begin() + static_cast<std::ptrdiff_t>(at),
                           h.begin() + static_cast<std::ptrdiff_t>(at + 4));
    };
    const auto mono = float_wav_header(44100, 1, 3);
    // 58 bytes of header for 3 mono float frames, so the data is 3 × 4 = 12 bytes and the RIFF
    // size is 58 − 8 + 12.
    ASSERT_EQ(mono.size(), 58u);
    EXPECT_EQ(tag_at(mono, 0), "RIFF");
    EXPECT_EQ(u32_at(mono, 4), 50u + 12u);
    EXPECT_EQ(u16_at(mono, 22), 1u);
    EXPECT_EQ(u32_at(mono, 24), 44100u);
    EXPECT_EQ(u32_at(mono, 28), 44100u * 4u);
    EXPECT_EQ(u16_at(mono, 32), 4u);
    EXPECT_EQ(u32_at(mono, 46), 3u);
    EXPECT_EQ(u32_at(mono, 54), 12u);

    // The largest plain file, and one frame more.
    const std::uint64_t largest = (0xFFFFFFFFull - 50) / 8;
    EXPECT_EQ(tag_at(float_wav_header(48000, 2, largest), 0), "RIFF");
    const std::uint64_t frames = largest + 1;
    const auto big = float_wav_header(48000, 2, frames);
    ASSERT_EQ(big.size(), 94u);
    EXPECT_EQ(tag_at(big, 0), "RF64");
    // In RF64 the 32-bit RIFF and data size fields hold 0xFFFFFFFF, and the real sizes are the
    // 64-bit values in ds64: RIFF size, data size, then frame count.
    EXPECT_EQ(u32_at(big, 4), 0xFFFFFFFFu);
    EXPECT_EQ(tag_at(big, 12), "ds64");
    EXPECT_EQ(u64_at(big, 20), 94 - 8 + frames * 8);
    EXPECT_EQ(u64_at(big, 28), frames * 8);
    EXPECT_EQ(u64_at(big, 36), frames);
    EXPECT_EQ(tag_at(big, 48), "fmt ");
    EXPECT_EQ(u16_at(big, 58), 2u);
    EXPECT_EQ(tag_at(big, 86), "data");
    EXPECT_EQ(u32_at(big, 90), 0xFFFFFFFFu);
}

TEST(WavEncoder, SampleConversions) {
    TempDir tmp;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> left = {1.0f, -1.0f, 2.0f, nan, inf, 0.5f};
    const std::vector<float> right = {0.0f, -inf, -3.0f, 0.25f, 1e-9f, -0.5f};
    encode(tmp / "a.wav", {ExportFormat::kWav, ExportFormat::kWav24, 0}, 44100, left, right);
    const auto bytes = read_bytes(tmp / "a.wav");
    // 44-byte header plus 6 frames of two 3-byte samples.
    ASSERT_EQ(bytes.size(), 44u + 6 * 6);
    auto s24 = [&](std::size_t i) {
        const std::size_t o = 44 + 3 * i;
        std::int32_t v = bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16);
        // Shifting the 24-bit value into the top byte and back sign-extends it.
        return (v << 8) >> 8;
    };
    // Interleaved left, right per frame: ±1 maps to ±8388607, so the negative side stops short of
    // −8388608. Anything beyond ±1, including ±inf, clips to those values, NaN becomes 0, 1e-9
    // rounds to 0, and 0.25 and ±0.5 round to 2097152 and ±4194304.
    const std::int32_t want[] = {8388607, 0,       -8388607, -8388607, 8388607, -8388607,
                                 0,       2097152, 8388607,  0,        4194304, -4194304};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(s24(i), want[i]) << i;

    // 32-bit float keeps every value, the soft clip's near-1.0 values included.
    encode(tmp / "f.wav", {ExportFormat::kWav, ExportFormat::kWavFloat, 0}, 44100,
           {0.99999f, -0.3f}, {1e-30f, 0.125f});
    const auto fb = read_bytes(tmp / "f.wav");
    float f[4];
    // The last 16 bytes are the two frames of interleaved floats, so f[1] is the first right
    // sample and f[2] is the second left sample.
    std::memcpy(f, fb.data() + fb.size() - 16, 16);
    EXPECT_EQ(f[0], 0.99999f);
    EXPECT_EQ(f[1], 1e-30f);
    EXPECT_EQ(f[2], -0.3f);
}

TEST(WavEncoder, SixteenBitDitherIsTriangularAndRepeatable) {
    TempDir tmp;
    const std::vector<float> silence(48000, 0.0f);
    const ExportFormat fmt16{ExportFormat::kWav, ExportFormat::kWav16, 0};
    encode(tmp / "a.wav", fmt16, 48000, silence, silence);
    encode(tmp / "b.wav", fmt16, 48000, silence, silence);
    const auto a = read_bytes(tmp / "a.wav");
    // Byte-identical files from two separate encoders mean the dither starts from the same state
    // for each encoder.
    EXPECT_EQ(a, read_bytes(tmp / "b.wav"));
    int counts[3] = {0, 0, 0};
    // 48000 stereo frames give 96000 samples; counts indexes −1, 0 and +1 as 0, 1 and 2.
    for (std::size_t o = 44; o + 1 < a.size(); o += 2) {
        const std::int16_t s = static_cast<std::int16_t>(a[o] | (a[o + 1] << 8));
        ASSERT_GE(s, -1);
        ASSERT_LE(s, 1);
        ++counts[s + 1];
    }
    // d·32767 is triangular over about (-1, 1): it rounds to +1 or -1 when beyond
    // ±0.5, an eighth of the time on each side.
    const double n = 96000;
    EXPECT_NEAR(counts[0] / n, 0.125, 0.01);
    EXPECT_NEAR(counts[2] / n, 0.125, 0.01);
    // The first samples follow the generator exactly.
    DitherGenerator g;
    // A fresh generator compared sample by sample against the interleaved data shows that both
    // channels draw from one sequence, in file order.
    for (int i = 0; i < 8; ++i) {
        const std::int16_t want = to_int16_dithered(0.0f, g);
        const std::int16_t got = static_cast<std::int16_t>(a[44 + 2 * i] | (a[45 + 2 * i] << 8));
        EXPECT_EQ(got, want) << i;
    }
}

TEST(WavEncoder, RefusesWhatRiffCannotHold) {
    TempDir tmp;
    // 2^29 frames × 8 bytes is exactly 2^32, one byte past the 32-bit limit. The same count at
    // 16-bit stereo is 2 GiB and is accepted.
    const std::uint64_t frames = (std::uint64_t{1} << 29);  // 4 GiB of float frames
    auto enc = open_stereo_encoder(tmp / "big.wav",
                                   {ExportFormat::kWav, ExportFormat::kWavFloat, 0}, 48000, frames);
    ASSERT_FALSE(enc);
    EXPECT_EQ(enc.error().kind(), CoreErrorKind::Encode);
    // A refused open must not leave a file behind.
    EXPECT_FALSE(fs::exists(tmp / "big.wav"));
    EXPECT_TRUE(open_stereo_encoder(tmp / "ok.wav", {ExportFormat::kWav, ExportFormat::kWav16, 0},
                                    48000, frames));

    auto bad = open_stereo_encoder(tmp / "no/such/dir.wav", {}, 48000, 10);
    ASSERT_FALSE(bad);
    // The error text carries the system's message for the failed open.
    EXPECT_EQ(bad.error().display(), "Audio encode error: No such file or directory");
}

// FLAC and 24-bit WAV of the same audio decode to identical samples.
TEST(FlacEncoder, DecodesToTheSameSamplesAsWav24) {
    if (!quillet::testing::have_tool("flac") || !quillet::testing::have_tool("ffmpeg")) {
        GTEST_SKIP() << "flac/ffmpeg missing";
    }
    TempDir tmp;
    auto left = quillet::testing::sine(30000, 440, 44100, 0.9);
    auto right = quillet::testing::white_noise(30000, 0.7f, 3);
    // An over-range sample checks that FLAC clips the same way the 24-bit WAV path does.
    right[100] = 1.5f;
    encode(tmp / "a.flac", {ExportFormat::kFlac, 0, 0}, 44100, left, right);
    encode(tmp / "a.wav", {ExportFormat::kWav, ExportFormat::kWav24, 0}, 44100, left, right);
    // flac --test decodes the file and checks its integrity; a nonzero exit means the FLAC is
    // malformed.
    ASSERT_EQ(quillet::testing::run_tool({"flac", "--test", "--silent", (tmp / "a.flac").string()}),
              0);
    for (const char* name : {"a.flac", "a.wav"}) {
        ASSERT_EQ(quillet::testing::run_tool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                                              "-i", (tmp / name).string(), "-f", "s32le",
                                              (tmp / (std::string(name) + ".raw")).string()}),
                  0);
    }
    const auto flac = read_s32(tmp / "a.flac.raw");
    const auto wav = read_s32(tmp / "a.wav.raw");
    // 30000 frames × 2 channels, decoded by ffmpeg as interleaved 32-bit samples.
    ASSERT_EQ(flac.size(), 60000u);
    EXPECT_EQ(flac, wav);
    // ffmpeg widens 24-bit samples into the top bits of s32, so shifting right by 8 recovers the
    // encoder's 24-bit value; index 1 is right[0], and index 201 is the clipped right[100].
    EXPECT_EQ(flac[1] >> 8, to_int24(right[0]));
    EXPECT_EQ(flac[201] >> 8, 8388607);
}

TEST(M4aEncoder, WritesAacAtTheProjectRate) {
    if (!quillet::testing::have_tool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    TempDir tmp;
    // A name that would be a protocol if handed to libavformat as a URL.
    const fs::path out = tmp / "take1:intro.m4a";
    auto left = quillet::testing::sine(48000, 440, 48000);
    // A NaN in the input must not stop the AAC encode.
    left[10] = std::numeric_limits<float>::quiet_NaN();
    encode(out, {ExportFormat::kM4a, 0, 500}, 48000, left, left);
    const fs::path info = tmp / "info.txt";
    ASSERT_EQ(
        quillet::testing::run_tool({"ffprobe", "-v", "error", "-show_entries",
                                    "stream=codec_name,sample_rate,channels,bit_rate,duration_ts",
                                    "-of", "default=noprint_wrappers=1", out.string()},
                                   info.string()),
        0);
    // The path passed as run_tool's second argument is read back here as ffprobe's key=value
    // report.
    std::ifstream in(info);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("codec_name=aac"), std::string::npos) << text;
    EXPECT_NE(text.find("sample_rate=48000"), std::string::npos) << text;
    EXPECT_NE(text.find("channels=2"), std::string::npos) << text;

    // 192 kHz is refused at open, and the error names 96000.
    auto refused = open_stereo_encoder(tmp / "hi.m4a", {ExportFormat::kM4a, 0, 256}, 192000, 10);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().display().find("96000"), std::string::npos);
}

// Exports decoded back by real decoders (ffmpeg, flac) and compared with the
// offline mix: every format, selections, marker segments, stems, and delay
// compensation around a real plug-in.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <thread>

#include "mix_fixtures.hpp"
#include "quillet/core/mix_export.hpp"
#include "quillet/core/stereo_file_encoder.hpp"
#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"

using namespace quillet::core;
using namespace quillet::core::test;
using quillet::testing::have_tool;
using quillet::testing::run_tool;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;
namespace settings = quillet::settings;

namespace {

// Each export format these tests use: the container, a sample layout that only the WAV entries
// set, and a third field that only M4A sets.
constexpr ExportFormat kWav16{ExportFormat::kWav, ExportFormat::kWav16, 0};
constexpr ExportFormat kWav24{ExportFormat::kWav, ExportFormat::kWav24, 0};
constexpr ExportFormat kWavFloat{ExportFormat::kWav, ExportFormat::kWavFloat, 0};
constexpr ExportFormat kFlac{ExportFormat::kFlac, 0, 0};
constexpr ExportFormat kM4a{ExportFormat::kM4a, 0, 192};

// Tests that decode need all three tools, and they skip rather than fail when any one is absent.
bool have_decoders() {
    return have_tool("ffmpeg") && have_tool("ffprobe") && have_tool("flac");
}

// Two tracks with effects, loud enough to reach the soft clip now and then.
Project effected_project() {
    // Track 1's clip is placed 6,000 frames in, and both tracks plus the master have effects
    // enabled, so the export goes through the full processing path rather than a plain sum.
    Project p(48000);
    add_clip_track(p, pattern_asset("a", 40'000, 2, 21), 0);
    add_clip_track(p, pattern_asset("b", 30'000, 1, 22), 6'000);
    settings::TrackFxConfig& fx = p.tracks.edit(0).fx;
    fx.eq.enabled = true;
    fx.eq.low_gain_db = 6.0f;
    fx.reverb.enabled = true;
    p.tracks.edit(1).pan = 0.6f;
    p.tracks.edit(1).fx.compressor.enabled = true;
    p.master_fx.eq.enabled = true;
    p.master_fx.eq.mid_gain_db = 3.0f;
    return p;
}

// Pairs of interleaved samples become left and right, and a trailing odd sample is dropped by the
// i + 1 bound: 5 values give 2 frames.
Stereo interleaved_to_stereo(const std::vector<float>& v) {
    Stereo s;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        s.left.push_back(v[i]);
        s.right.push_back(v[i + 1]);
    }
    return s;
}

// ffprobe's output goes to a sibling ".info" file that is then read back. A nonzero exit is only a
// non-fatal failure, and whatever text was written is still returned.
std::string probe(const fs::path& file) {
    const fs::path info = file.string() + ".info";
    EXPECT_EQ(run_tool({"ffprobe", "-v", "error", "-show_entries",
                        "stream=codec_name,sample_rate,channels", "-of",
                        "default=noprint_wrappers=1", file.string()},
                       info.string()),
              0);
    return read_bytes(info);
}

}  // namespace

TEST(MixExport, EveryFormatDecodesBackToTheMix) {
    if (!have_decoders())
        GTEST_SKIP() << "ffmpeg, ffprobe or flac missing";
    TempDir tmp;
    const Project p = effected_project();
    // A selection: [3000, 39000).
    const std::uint64_t start = 3'000, end = 39'000, n = end - start;
    const Stereo mix = render_mix(p, start, end);

    // All five files are written before any is checked, so every format is exported from the same
    // unchanged project.
    for (const auto& [name, format] : {std::pair{"f.wav", kWavFloat},
                                       {"i24.wav", kWav24},
                                       {"a.flac", kFlac},
                                       {"i16.wav", kWav16},
                                       {"b.m4a", kM4a}}) {
        auto r = export_mix_range(p, tmp / name, format, start, end);
        ASSERT_TRUE(r) << name << ": " << r.error().display();
    }

    // Float: every sample as rendered.
    const Stereo f = interleaved_to_stereo(decode_with_ffmpeg<float>(tmp / "f.wav", "f32le"));
    // Float WAV must match the rendered mix exactly, with no tolerance.
    EXPECT_EQ(f.left, mix.left);
    EXPECT_EQ(f.right, mix.right);

    // 24-bit WAV and FLAC: the same integers.
    ASSERT_EQ(run_tool({"flac", "--test", "--silent", (tmp / "a.flac").string()}), 0);
    const auto wav24 = decode_with_ffmpeg<std::int32_t>(tmp / "i24.wav", "s32le");
    const auto flac = decode_with_ffmpeg<std::int32_t>(tmp / "a.flac", "s32le");
    // Interleaved stereo, so 2 × 36,000 = 72,000 values.
    ASSERT_EQ(wav24.size(), 2 * n);
    EXPECT_EQ(flac, wav24);
    for (std::size_t j = 0; j < n; ++j) {
        // Decoded as 32-bit, each 24-bit sample sits in the upper bits, and shifting right by 8
        // recovers the stored integer for comparison with to_int24.
        ASSERT_EQ(wav24[2 * j] >> 8, to_int24(mix.left[j])) << j;
        ASSERT_EQ(wav24[2 * j + 1] >> 8, to_int24(mix.right[j])) << j;
    }

    // 16-bit: the mix plus triangular dither of one step either way, so the
    // error is centred with a variance of a quarter step (1/6 dither + 1/12
    // rounding).
    const auto wav16 = decode_with_ffmpeg<std::int32_t>(tmp / "i16.wav", "s32le");
    ASSERT_EQ(wav16.size(), 2 * n);
    double sum = 0.0, sum_sq = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        for (int c = 0; c < 2; ++c) {
            const float x = c == 0 ? mix.left[j] : mix.right[j];
            // Shifting right by 16 gives the 16-bit integer, and x × 32767 is the undithered
            // target, so err is measured in 16-bit steps. The bound of 1.5 allows one dither step
            // plus half a step of rounding.
            const double err = static_cast<double>(wav16[2 * j + c] >> 16) - x * 32767.0;
            ASSERT_LE(std::fabs(err), 1.5) << j;
            sum += err;
            sum_sq += err * err;
        }
    }
    const double mean = sum / (2.0 * n);
    EXPECT_NEAR(mean, 0.0, 0.02);
    // The variance is E[err²] − mean². With dither 1/6 and rounding 1/12, it should come to 0.25
    // within 0.03.
    EXPECT_NEAR(sum_sq / (2.0 * n) - mean * mean, 0.25, 0.03);

    // AAC in M4A: the project rate, two channels, and the range's length up to
    // the encoder's padding to whole 1024-frame packets.
    const std::string info = probe(tmp / "b.m4a");
    EXPECT_NE(info.find("codec_name=aac"), std::string::npos) << info;
    EXPECT_NE(info.find("sample_rate=48000"), std::string::npos) << info;
    EXPECT_NE(info.find("channels=2"), std::string::npos) << info;
    const auto aac = decode_with_ffmpeg<float>(tmp / "b.m4a", "f32le");
    const std::size_t frames = aac.size() / 2;
    EXPECT_GE(frames, n);
    // For n = 36,000, (36,000 + 1,023) / 1,024 = 36 packets, so the decoded length must lie
    // between 36,000 and 36,864 frames.
    EXPECT_LE(frames, (n + 1023) / 1024 * 1024);
}

TEST(MixExport, EmptyRangeWritesNothing) {
    TempDir tmp;
    // Start equal to end is an empty range. It fails with NoFrames and must not create the file.
    auto r = export_mix_range(effected_project(), tmp / "x.wav", kWav24, 1000, 1000);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), CoreErrorKind::NoFrames);
    EXPECT_EQ(r.error().display(), "Audio stream contains no frames");
    EXPECT_FALSE(fs::exists(tmp / "x.wav"));
    // A reversed range (9 > 3) fails too, and it still leaves no file behind.
    EXPECT_FALSE(export_mix_range(effected_project(), tmp / "x.wav", kWav24, 9, 3));
    EXPECT_FALSE(fs::exists(tmp / "x.wav"));

    // A rate the AAC encoder refuses fails with the encoder's text.
    Project fast(192000);
    add_clip_track(fast, pattern_asset("a", 1000, 2, 1, 192000));
    // The AAC encoder rejects 192 kHz, so the error kind must be Encode rather than a generic
    // failure.
    r = export_mix_range(fast, tmp / "x.m4a", kM4a, 0, 1000);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), CoreErrorKind::Encode);
}

TEST(MixExport, MarkerSegmentsAndStemsDecodeToTheirRenders) {
    if (!have_decoders())
        GTEST_SKIP() << "ffmpeg missing";
    TempDir tmp;
    // Without effects every segment starts from silent state, so the segments
    // together are the mixdown.
    Project p(48000);
    add_clip_track(p, pattern_asset("a", 30'000, 2, 31), 0);
    add_clip_track(p, pattern_asset("b", 20'000, 1, 32), 12'000);
    p.tracks.edit(1).gain_db = -4.0f;
    // With markers at 9,000 and 21,000 the test expects three segments. The concatenation check
    // below holds only if those segments cover 0 to end with no gap or overlap.
    p.markers = {{1, 9'000, "Verse", 0}, {2, 21'000, "Chorus", 1}};
    const std::uint64_t end = tracks_end_frame(p.tracks);
    ASSERT_TRUE(export_mix_range(p, tmp / "mix.wav", kWavFloat, 0, end));
    const auto whole = decode_with_ffmpeg<float>(tmp / "mix.wav", "f32le");
    ASSERT_EQ(whole.size(), 2 * end);

    std::vector<float> joined;
    const auto segments = p.marker_segments(true);
    ASSERT_EQ(segments.size(), 3u);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const fs::path file = tmp / (std::to_string(i) + ".wav");
        ASSERT_TRUE(export_mix_range(p, file, kWavFloat, segments[i].start, segments[i].end));
        const auto part = decode_with_ffmpeg<float>(file, "f32le");
        EXPECT_EQ(part.size(), 2 * (segments[i].end - segments[i].start));
        joined.insert(joined.end(), part.begin(), part.end());
    }
    // Exporting the segments one by one must reproduce the whole export sample for sample.
    EXPECT_EQ(joined, whole);

    // A stem is its track's render from frame 0 to the project end.
    TrackRenderContext stem(p, p.tracks[1]);
    ASSERT_TRUE(encode_track_to_file(tmp / "stem.flac", kFlac, 48000, end, stem));
    const Stereo want = render_stem(p, 1, end);
    const auto got = decode_with_ffmpeg<std::int32_t>(tmp / "stem.flac", "s32le");
    ASSERT_EQ(got.size(), 2 * end);
    for (std::size_t j = 0; j < end; ++j) {
        ASSERT_EQ(got[2 * j] >> 8, to_int24(want.left[j])) << j;
        ASSERT_EQ(got[2 * j + 1] >> 8, to_int24(want.right[j])) << j;
    }
}

// An export that fails half-way or is cancelled leaves the file it was to
// replace byte for byte, and no temporary file beside it.
TEST(MixExport, FailedOrCancelledExportsKeepThePreviousFile) {
    TempDir tmp;
    const fs::path samples = tmp / "samples";
    const fs::path out = tmp / "out";
    fs::create_directory(samples);
    fs::create_directory(out);
    // TMPDIR points at a directory other than out, so any ".tmp" file found in out below can only
    // be one the export made beside its target.
    ScopedEnv tmpdir("TMPDIR", samples.string());
    // Five minutes from one ten-second asset: long enough to stop half-way.
    Project p(48000);
    const AssetRef asset = pattern_asset("a", 480'000, 2, 7);
    p.tracks.push_back(Track::create("Track", 0));
    // 30 clips of 480,000 frames placed end to end, so end should be 30 × 480,000 = 14,400,000
    // frames.
    for (std::uint64_t k = 0; k < 30; ++k) {
        Clip c;
        c.id = 100 + k;
        c.asset = asset;
        c.timeline_start = k * 480'000;
        c.length = 480'000;
        p.tracks.edit(0).clips.push_back(c);
    }
    const std::uint64_t end = tracks_end_frame(p.tracks);
    const std::string previous = "the previous export, which must survive";

    enum class Way { Fails, Cancelled, StemCancelled };
    for (const auto& [ext, format] :
         {std::pair{"wav", kWav24}, std::pair{"flac", kFlac}, std::pair{"m4a", kM4a}}) {
        for (Way way : {Way::Fails, Way::Cancelled, Way::StemCancelled}) {
            SCOPED_TRACE(std::string(ext) + " " + std::to_string(static_cast<int>(way)));
            const fs::path target = out / (std::string("mix.") + ext);
            // Each case starts from the same known previous content, so the check at the end is a
            // byte comparison against it.
            write_bytes(target, previous);
            CoreResult<void> r;
            if (way == Way::Fails) {
                // Writes past 256 KiB fail as on a full disk.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit old{};
                getrlimit(RLIMIT_FSIZE, &old);
                rlimit small = old;
                small.rlim_cur = 256 * 1024;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
                r = export_mix_range(p, target, format, 0, end);
                // The old limit is restored before ASSERT_FALSE. A failing assertion returns early
                // and would otherwise leave every later write capped.
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
                std::signal(SIGXFSZ, SIG_DFL);
                ASSERT_FALSE(r);
            } else {
                // Cancelled once the temporary file holds some of the export.
                std::atomic<bool> cancel{false};
                // The watcher polls out every millisecond and requests cancel once a non-empty
                // ".tmp" file exists, which means the export is part-way through.
                std::thread watcher([&] {
                    while (!cancel.load()) {
                        for (const auto& e : fs::directory_iterator(out)) {
                            std::error_code ec;
                            if (e.path().extension() == ".tmp" && fs::file_size(e.path(), ec) > 0)
                                cancel = true;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
                if (way == Way::Cancelled) {
                    r = export_mix_range(p, target, format, 0, end, &cancel);
                } else {
                    TrackRenderContext stem(p, p.tracks[0]);
                    r = encode_track_to_file(target, format, 48000, end, stem, &cancel);
                }
                // Setting cancel here also ends the watcher's loop when the export returned before
                // any ".tmp" file was seen, so join cannot hang.
                cancel = true;
                watcher.join();
                ASSERT_FALSE(r);
                // A cancelled export must report exactly export_cancelled(), not some other
                // failure.
                EXPECT_EQ(r.error(), export_cancelled());
            }
            EXPECT_EQ(read_bytes(target), previous);
            // No temporary file may be left in out after a failure or a cancel.
            for (const auto& e : fs::directory_iterator(out))
                EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        }
    }
    // A whole export replaces the file.
    ASSERT_TRUE(export_mix_range(p, out / "mix.wav", kWav24, 0, 48'000));
    // 48,000 frames × 2 channels × 3 bytes = 288,000 bytes, plus a 44-byte header.
    EXPECT_EQ(fs::file_size(out / "mix.wav"), 44u + 48'000u * 6);
    // The three entries are mix.wav, mix.flac and mix.m4a, so no other file was left in out.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

// An impulse through the swh fast look-ahead limiter and the same impulse on a
// plain track meet on the same frame in the mixdown; the limiter track's stem
// is late by the plug-in's latency.
TEST(MixExport, RealPluginLatencyIsCompensated) {
    if (!have_tool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const settings::AuPluginSlot limiter =
        installed_slot("Steve Harris: Fast Lookahead limiter", 77);
    // A component_subtype of 0 from installed_slot means the plug-in was not found.
    if (limiter.component_subtype == 0)
        GTEST_SKIP() << "swh-lv2 is not installed";
    TempDir tmp;
    Project p(48000);
    const auto impulse = impulse_asset(48'000, {{12'000, 0.5f}});
    add_clip_track(p, impulse);
    add_clip_track(p, impulse);
    p.tracks.edit(0).fx.au_plugins = {limiter};
    // Hard left and hard right pans keep the two tracks on separate channels, so each channel's
    // peak shows one track's timing.
    p.tracks.edit(0).pan = -1.0f;
    p.tracks.edit(1).pan = 1.0f;

    std::uint64_t latency = 0;
    {
        // The context is scoped so it is destroyed before the export builds its own. Its preroll
        // must equal track 0's chain latency.
        MixRenderContext context(p, 48'000);
        ASSERT_EQ(context.chains[0]->inserts.size(), 1u);
        latency = context.chains[0]->latency;
        EXPECT_EQ(context.preroll(), latency);
    }
    ASSERT_GT(latency, 0u);

    ASSERT_TRUE(export_mix_range(p, tmp / "mix.wav", kWavFloat, 0, 48'000));
    const Stereo mix = interleaved_to_stereo(decode_with_ffmpeg<float>(tmp / "mix.wav", "f32le"));
    ASSERT_EQ(mix.frames(), 48'000u);
    // Both channels peak at frame 12,000, so the plain track was delayed to line up with the
    // limiter track.
    EXPECT_EQ(peak_index(mix.left), 12'000u);
    EXPECT_EQ(peak_index(mix.right), 12'000u);
    // This checks that the limiter actually passes the impulse, rather than the channel being
    // near-silent.
    EXPECT_GT(std::fabs(mix.left[12'000]), 0.25f);

    TrackRenderContext stem(p, p.tracks[0]);
    ASSERT_TRUE(encode_track_to_file(tmp / "stem.wav", kWavFloat, 48000, 48'000, stem));
    const Stereo s = interleaved_to_stereo(decode_with_ffmpeg<float>(tmp / "stem.wav", "f32le"));
    // A stem is not compensated, so its peak lands the plug-in's latency after frame 12,000.
    EXPECT_EQ(peak_index(s.left), 12'000u + latency);
}

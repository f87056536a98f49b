// A cut must not be heard: every edit that cuts a clip (split, the razor's
// one-track split, a range delete with its copy pasted back over the gap, an
// effect rendered into a stretch) leaves an export equal, sample for sample,
// to the export of the uncut clip, wherever the cut falls outside its fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "mix_fixtures.hpp"
#include "quillet/core/mix_export.hpp"
#include "quillet/core/offline_effect.hpp"
#include "quillet/testing/signals.hpp"
#include "quillet/testing/temp_dir.hpp"

using namespace quillet::core;
using namespace quillet::core::test;
using quillet::testing::TempDir;

namespace {

constexpr ExportFormat kWavFloat{ExportFormat::kWav, ExportFormat::kWavFloat, 0};

// A 440 Hz sine at -6 dBFS, 2 s long, placed at 0.1 s with a 0.25 s fade-in
// and a 0.2 s fade-out; the export runs 0.1 s past its end.
constexpr std::uint64_t kStart = 4'800;
constexpr std::uint64_t kLength = 96'000;
constexpr std::uint64_t kFadeIn = 12'000;
constexpr std::uint64_t kFadeOut = 9'600;
constexpr std::uint64_t kEnd = kStart + kLength;
constexpr std::uint64_t kExportEnd = kEnd + 4'800;

Project faded_sine_project() {
    Project p(48000);
    const auto tone = quillet::testing::sine(kLength, 440.0, 48000.0, 0.5);
    add_clip_track(p, stereo_asset(tone, tone), kStart);
    Clip& clip = p.tracks.edit(0).clips[0];
    clip.fade_in_frames = kFadeIn;
    clip.fade_out_frames = kFadeOut;
    return p;
}

std::string exported(const Project& p, const std::filesystem::path& file) {
    auto result = export_mix_range(p, file, kWavFloat, 0, kExportEnd);
    EXPECT_TRUE(result) << result.error().display();
    return read_bytes(file);
}

std::vector<float> float_samples(const std::string& wav) {
    // The data chunk of a float WAV written by the export: 2 channels, after
    // its header.
    const auto at = wav.find("data");
    EXPECT_NE(at, std::string::npos);
    std::vector<float> v((wav.size() - at - 8) / sizeof(float));
    std::memcpy(v.data(), wav.data() + at + 8, v.size() * sizeof(float));
    return v;
}

}  // namespace

TEST(CutSeams, CutsOutsideTheFadesLeaveTheExportUnchanged) {
    struct Case {
        const char* what;
        std::function<void(Project&)> edit;
        std::size_t clips_after;
    };
    const auto paste_back = [](Project& p, std::uint64_t a, std::uint64_t b) {
        p.selection = Selection{std::nullopt, a, b};
        const auto board = p.copy_selection();
        ASSERT_TRUE(board);
        p.delete_range(*p.selection, /*ripple=*/false);
        ASSERT_TRUE(p.paste_clips(a, 0, board->entries));
    };
    const Case cases[] = {
        {"splits at three points",
         [](Project& p) {
             for (std::uint64_t x : {30'000, 50'000, 75'000})
                 ASSERT_TRUE(p.split_at(x, std::nullopt));
         },
         4},
        {"splits without zero-crossing snapping",
         [](Project& p) {
             p.snap_zero_crossing = false;
             for (std::uint64_t x : {20'001, 60'003})
                 ASSERT_TRUE(p.split_at(x, std::nullopt));
         },
         3},
        {"the razor on the clip's track",
         [](Project& p) { ASSERT_TRUE(p.split_at(40'000, p.tracks[0].id)); }, 2},
        {"a middle range deleted and its copy pasted back",
         [&](Project& p) { paste_back(p, 40'000, 60'000); }, 3},
        {"the range over the fade-in deleted and pasted back",
         [&](Project& p) { paste_back(p, 2'000, 30'000); }, 2},
        {"the range over the fade-out deleted and pasted back",
         [&](Project& p) { paste_back(p, 80'000, kExportEnd); }, 2},
        {"an effect rendered into a stretch, twice (invert and back)",
         [](Project& p) {
             p.selection = Selection{std::nullopt, 30'000, 70'000};
             ASSERT_TRUE(apply_offline_effect(p, {Effect::Invert{}}));
             ASSERT_TRUE(apply_offline_effect(p, {Effect::Invert{}}));
         },
         3},
    };
    TempDir tmp;
    const std::string whole = exported(faded_sine_project(), tmp / "whole.wav");
    ASSERT_FALSE(whole.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = faded_sine_project();
        c.edit(p);
        ASSERT_EQ(p.tracks[0].clips.size(), c.clips_after);
        const std::string cut = exported(p, tmp / "cut.wav");
        ASSERT_EQ(cut.size(), whole.size());
        if (cut != whole) {
            const auto a = float_samples(whole);
            const auto b = float_samples(cut);
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(a[i], b[i]) << "first difference at frame " << i / 2;
        }
    }
}

// Inside a fade the pieces cannot carry on the ramp (a fade always starts
// from silence or ends at its clip's end), so the ramp changes there; but a
// cut never dips below the uncut level, and away from the cut fade nothing
// changes.
TEST(CutSeams, CutsInsideAFadeNeverDip) {
    struct Case {
        const char* what;
        std::uint64_t cut;
        std::uint64_t ramp_from, ramp_to;  // the fade that the cut falls in
    };
    const Case cases[] = {
        {"in the fade-in", kStart + kFadeIn / 2, kStart, kStart + kFadeIn},
        {"in the fade-out", kEnd - kFadeOut / 3, kEnd - kFadeOut, kEnd},
    };
    TempDir tmp;
    const auto whole = float_samples(exported(faded_sine_project(), tmp / "whole.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = faded_sine_project();
        p.snap_zero_crossing = false;
        ASSERT_TRUE(p.split_at(c.cut, std::nullopt));
        for (const Clip& piece : p.tracks[0].clips) {
            EXPECT_LE(piece.fade_in_frames, piece.length);
            EXPECT_LE(piece.fade_out_frames, piece.length);
        }
        const auto cut = float_samples(exported(p, tmp / "cut.wav"));
        ASSERT_EQ(cut.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const std::uint64_t frame = i / 2;
            if (frame >= c.ramp_from && frame < c.ramp_to) {
                ASSERT_GE(std::fabs(cut[i]), std::fabs(whole[i]) - 1e-6f) << "frame " << frame;
            } else {
                ASSERT_EQ(cut[i], whole[i]) << "frame " << frame;
            }
        }
    }
}

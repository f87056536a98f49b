// Exports end to end, in temporary folders, through the real worker pool,
// offline mix and encoders: the mixdown in every format decoded back by ffmpeg,
// the selection, stems and marker segments with their file names, refusals and
// failures. Every path ends with no job pending.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "job_fixtures.hpp"
#include "quillet/core/marker.hpp"
#include "quillet/core/track.hpp"
#include "quillet/core/track_list.hpp"
#include "quillet/testing/tools.hpp"
#include "quillet/ui/app/file_operations.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;
using core::ExportFormat;
using quillet::testing::run_tool;
using quillet::testing::TempDir;
using testing::JobFixture;
using testing::rms;
using testing::sine_asset;
using testing::starts_with;

constexpr ExportFormat kWav16{ExportFormat::kWav, ExportFormat::kWav16, 0};
constexpr ExportFormat kWav24{ExportFormat::kWav, ExportFormat::kWav24, 0};
constexpr ExportFormat kWav32f{ExportFormat::kWav, ExportFormat::kWavFloat, 0};
constexpr ExportFormat kFlac{ExportFormat::kFlac, ExportFormat::kWav16, 0};
constexpr ExportFormat kM4a{ExportFormat::kM4a, ExportFormat::kWav16, 256};

// ffmpeg's decode of a file as interleaved stereo floats at `rate`.
std::vector<float> decode_back(const fs::path& file, std::uint32_t rate) {
    const fs::path raw = file.string() + ".f32";
    const int rc = run_tool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", file.string(),
                             "-f", "f32le", "-ac", "2", "-ar", std::to_string(rate), raw.string()});
    EXPECT_EQ(rc, 0) << file;
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

// Appends a track of one clip of `asset` at `start`; returns its index.
std::size_t add_track(core::Project& project, core::AssetRef asset, std::uint64_t start,
                      const std::string& name = {}) {
    project.add_track_with_asset(std::move(asset), start);
    const std::size_t index = project.tracks.size() - 1;
    if (!name.empty())
        project.tracks.edit(index).name = name;
    return index;
}

// One track of one second of a sine, and a muted half-second clip ending at
// 2 s on another: the mix lasts two seconds.
void two_second_project(core::Project& project) {
    add_track(project, sine_asset("tone", 1.0, project.sample_rate), 0, "Tone");
    const std::size_t muted = add_track(project, sine_asset("quiet", 0.5, project.sample_rate),
                                        project.sample_rate * 3 / 2, "Muted");
    project.tracks.edit(muted).clips[0].muted = true;
}

TEST(FileOperations, MixdownInEveryFormatDecodesBack) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    two_second_project(app.project);
    const std::uint32_t rate = app.project.sample_rate;
    const std::size_t frames = 2 * rate;

    struct Case {
        ExportFormat format;
        const char* file;
        // Allowed distance from the float export, sample by sample.
        double tolerance;
    };
    const Case cases[] = {
        {kWav32f, "mix_f.wav", 0.0},  {kWav24, "mix_24.wav", 2e-7}, {kFlac, "mix.flac", 2e-7},
        {kWav16, "mix_16.wav", 1e-4}, {kM4a, "mix.m4a", -1.0},
    };
    std::vector<float> reference;
    for (const Case& c : cases) {
        export_mixdown_to(app, c.format, false, dir / c.file);
        EXPECT_EQ(app.status.text, "Exporting " + std::string(format_label(c.format)) + "...");
        ASSERT_TRUE(f.settle());
        EXPECT_TRUE(starts_with(app.status.text, std::string("Exported '") + c.file + "' in "))
            << app.status.text;
        const std::vector<float> decoded = decode_back(dir / c.file, rate);
        if (c.tolerance < 0.0) {
            // AAC: the length within the encoder's padding, the tone's level kept.
            EXPECT_GE(decoded.size(), 2 * frames);
            EXPECT_LE(decoded.size(), 2 * (frames + 2048));
            EXPECT_NEAR(rms(decoded, 0, 2 * rate), rms(reference, 0, 2 * rate), 0.02);
            continue;
        }
        ASSERT_EQ(decoded.size(), 2 * frames) << c.file;
        if (reference.empty()) {
            reference = decoded;
            // The tone in the first second, silence after: the muted clip
            // only sets the length.
            EXPECT_GT(rms(reference, 0, 2 * rate), 0.1);
            EXPECT_EQ(rms(reference, 2 * rate + 2 * 2048, 2 * frames), 0.0);
            continue;
        }
        double worst = 0.0;
        for (std::size_t i = 0; i < decoded.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<double>(decoded[i]) - reference[i]));
        EXPECT_LE(worst, c.tolerance) << c.file;
    }

    // The selection's range, whatever track it names.
    app.project.selection = core::Selection{app.project.tracks[1].id, rate / 4, rate / 2};
    export_mixdown_to(app, kWav32f, true, dir / "selection.wav");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(decode_back(dir / "selection.wav", rate).size(), 2u * (rate / 4));

    // A file that cannot be written: the file named, what went wrong in the
    // interface's words, nothing pending.
    std::ofstream(dir / "plain") << "a file, not a folder";
    export_mixdown_to(app, kWav24, false, dir / "plain" / "mix.wav");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(app.status.text, "Export error: 'mix.wav': the file cannot be written");
    EXPECT_TRUE(app.status.is_error);
    EXPECT_EQ(app.pending_jobs, 0u);
}

TEST(FileOperations, StemsAndMarkerSegmentsAreNamedByPosition) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    core::Project& p = app.project;
    const std::uint32_t rate = p.sample_rate;
    add_track(p, sine_asset("k", 1.0, rate, 60.0), 0, "Kick");
    const std::size_t vox = add_track(p, sine_asset("v", 1.0, rate, 500.0), 0, "  Vox/Lead: 2 ");
    p.tracks.edit(vox).muted = true;
    add_track(p, sine_asset("b", 0.5, rate, 110.0), rate, "Bass");
    p.mark_changed();

    const fs::path stems = dir / "out" / "stems";
    export_stems_to(app, kWav24, stems);
    EXPECT_EQ(app.status.text, "Exporting individual Track Stems (WAV 24-bit PCM)...");
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(starts_with(app.status.text, "Exported 2 track stems in ")) << app.status.text;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(stems))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"01_Kick.wav", "03_Bass.wav"}));
    // Every stem runs to the project's end.
    EXPECT_EQ(decode_back(stems / "03_Bass.wav", rate).size(), 2u * (rate * 3 / 2));

    p.markers = {core::Marker{901, rate / 2, "Verse", 0}, core::Marker{902, rate, "", 1}};
    const fs::path segments = dir / "segments";
    export_by_markers_to(app, kFlac, true, segments);
    EXPECT_EQ(app.status.text, "Exporting 3 marker segments (FLAC 24-bit Lossless)...");
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(starts_with(app.status.text, "Exported 3 marker segments in ")) << app.status.text;
    EXPECT_EQ(decode_back(segments / "01_Intro.flac", rate).size(), 2u * (rate / 2));
    EXPECT_EQ(decode_back(segments / "02_Verse.flac", rate).size(), 2u * (rate / 2));
    EXPECT_EQ(decode_back(segments / "03_Segment_2.flac", rate).size(), 2u * (rate / 2));

    // Every track muted: the folder is made, nothing is written, and the job fails.
    for (std::size_t i = 0; i < p.tracks.size(); ++i)
        p.tracks.edit(i).muted = true;
    const fs::path silent = dir / "silent";
    export_stems_to(app, kFlac, silent);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(app.status.text, "Export error: No audio content to export stems.");
    EXPECT_TRUE(app.status.is_error);
    EXPECT_TRUE(fs::is_directory(silent));
    EXPECT_TRUE(fs::is_empty(silent));
}

// Nothing to export, and projects whose end lies absurdly far: refused on the
// status line before any dialog, job or file.
TEST(FileOperations, ExportRefusals) {
    TempDir dir;
    JobFixture f;
    App& app = *f.app;
    struct Refusal {
        std::function<void()> run;
        std::string status;
    };
    auto check = [&](const std::vector<Refusal>& refusals) {
        for (const Refusal& r : refusals) {
            set_status_message(app, "", false);
            r.run();
            EXPECT_EQ(app.status.text, r.status);
            EXPECT_TRUE(app.status.is_error);
            EXPECT_EQ(app.pending_jobs, 0u);
            EXPECT_FALSE(file_dialog_open(app));
        }
    };
    check({
        {[&] { export_mixdown(app, kWav24, false); }, "No audio content to export."},
        {[&] { export_mixdown(app, kWav24, true); },
         "Select a range on the timeline before exporting selection."},
        {[&] { export_stems(app, kWav24); }, "No audio content to export stems."},
        {[&] { export_by_markers(app, kWav24, true); },
         "No valid markers inside audio bounds for batch export."},
    });

    // A clip 25 hours in: the mix, the stems and the last segment would be
    // that long.
    const std::uint32_t rate = app.project.sample_rate;
    add_track(app.project, sine_asset("far", 0.1, rate), 25ull * 3600 * rate);
    app.project.markers = {core::Marker{1, 0, "All", 0}};
    // An empty selection is no selection, whatever else is there.
    app.project.selection = core::Selection{std::nullopt, 10, 10};
    const std::string too_long =
        "Export error: The export would last 25.0 hours; at most 24 hours can be exported.";
    check({
        {[&] { export_mixdown(app, kM4a, false); }, too_long},
        {[&] { export_mixdown_to(app, kM4a, false, dir / "far.m4a"); }, too_long},
        {[&] { export_mixdown(app, kWav24, true); },
         "Select a range on the timeline before exporting selection."},
        {[&] { export_stems(app, kWav24); }, too_long},
        {[&] { export_stems_to(app, kWav24, dir / "far_stems"); }, too_long},
        {[&] { export_by_markers(app, kWav24, false); }, too_long},
        {[&] { export_by_markers_to(app, kWav24, false, dir / "far_segments"); }, too_long},
    });

    // The jobs refuse on their own too, before writing anything.
    auto [sender, receiver] = base::make_channel<BackgroundMessage>();
    const JobReply reply{sender, {}};
    export_mix_job(reply, app.project, dir / "job.wav", kWav24, 0,
                   core::tracks_end_frame(app.project.tracks), Language::English);
    export_stems_job(reply, app.project, dir / "job_stems", kWav24, Language::English);
    export_markers_job(reply, app.project, dir / "job_segments", kWav24, false, Language::English);
    for (int i = 0; i < 3; ++i) {
        auto message = receiver.try_receive();
        ASSERT_TRUE(message);
        const auto& done = std::get<BackgroundMessage::ExportDone>(message->kind);
        EXPECT_TRUE(done.is_error);
        EXPECT_EQ(done.text, too_long.substr(std::strlen("Export error: ")));
    }
    // Twenty hours fit the limit but no WAV file: the writer refuses, in the
    // job's language, naming the file.
    core::Project twenty_hours(rate);
    add_track(twenty_hours, sine_asset("far", 0.1, rate), 20ull * 3600 * rate);
    export_mix_job(reply, twenty_hours, dir / "long.wav", kWav24, 0,
                   core::tracks_end_frame(twenty_hours.tracks), Language::Japanese);
    auto message = receiver.try_receive();
    ASSERT_TRUE(message);
    const auto& done = std::get<BackgroundMessage::ExportDone>(message->kind);
    EXPECT_TRUE(done.is_error);
    EXPECT_EQ(done.text,
              "「long.wav」: WAV ファイルは 4 GiB を超えられません。範囲を短くするか "
              "FLAC を使ってください");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace quillet::ui

// quillet-bench export [minutes]: 16 stereo tracks of 48 kHz material, each with
// its EQ, compressor and reverb on, plus the master bus (EQ, glue compressor,
// limiter), exported to 24-bit WAV and to FLAC. Baseline: the same offline render
// without encoding or writing, in the same run.
#include <time.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "bench_case.hpp"
#include "quillet/base/worker_pool.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/mix_export.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/stereo_file_encoder.hpp"

namespace {

using namespace quillet;
constexpr std::uint32_t kRate = 48000;
// Sixteen tracks at 48 kHz.
constexpr std::size_t kTracks = 16;

// Tones over noise, different per track, written straight into a sample file.
core::AssetRef material(std::uint64_t frames, unsigned seed) {
    // Returns nullptr if creating, writing or finishing the sample file fails. run_export checks
    // every track's asset for this.
    auto writer = core::SampleFileWriter::create();
    if (!writer)
        return nullptr;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    // The tone frequencies depend on the seed. Seed 1 gives 220 Hz on the left and 330 Hz on the
    // right, and seed % 7 repeats after seven tracks.
    const double f1 = 110.0 * (1 + seed % 7), f2 = 1.5 * f1;
    std::vector<float> block(2 * 65536);
    // Writes interleaved stereo in blocks of 65536 frames, with a shorter last block. For 100000
    // frames, that is 65536 and then 34464.
    for (std::uint64_t first = 0; first < frames; first += 65536) {
        const std::uint64_t n = std::min<std::uint64_t>(65536, frames - first);
        for (std::uint64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(first + i) / kRate;
            block[2 * i] = static_cast<float>(0.2 * std::sin(2 * M_PI * f1 * t)) + noise(rng);
            block[2 * i + 1] = static_cast<float>(0.2 * std::sin(2 * M_PI * f2 * t)) + noise(rng);
        }
        if (!writer->write(std::span<const float>(block.data(), 2 * n)))
            return nullptr;
    }
    // finish consumes the writer, which is why it is moved.
    auto file = std::move(*writer).finish();
    if (!file)
        return nullptr;
    auto asset =
        core::Asset::from_temp_file("material", std::nullopt, kRate, 2, frames, std::move(*file));
    return asset ? *asset : nullptr;
}

// Each track holds one clip covering [0, frames), has its own material, is at -12 dB, and has EQ,
// compressor and reverb on. Pan runs from -0.8 in steps of 0.1, so track 16 sits at 0.7.
core::Project bench_project(std::uint64_t frames) {
    core::Project p(kRate);
    for (std::size_t i = 0; i < kTracks; ++i) {
        core::Track t = core::Track::create(fmt::format("Track {}", i + 1), i);
        core::Clip c;
        c.id = core::next_object_id();
        c.asset = material(frames, static_cast<unsigned>(i + 1));
        c.length = frames;
        t.clips.push_back(c);
        t.fx.eq.enabled = true;
        t.fx.eq.low_gain_db = 2.0f;
        t.fx.eq.mid_gain_db = -3.0f;
        t.fx.eq.high_gain_db = 1.5f;
        t.fx.compressor.enabled = true;
        t.fx.reverb.enabled = true;
        t.gain_db = -12.0f;
        t.pan = -0.8f + 0.1f * static_cast<float>(i);
        p.tracks.push_back(std::move(t));
    }
    p.master_fx.eq.enabled = true;
    p.master_fx.compressor.enabled = true;
    p.master_fx.limiter.enabled = true;
    return p;
}

// CPU time of the whole process, so it includes every worker thread used by the render.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

int run_export(const std::vector<std::string>& args) {
    const double minutes = args.empty() ? 5.0 : std::stod(args[0]);
    // The default of 5 minutes gives 5 * 60 * 48000 = 14,400,000 frames.
    const auto frames = static_cast<std::uint64_t>(minutes * 60.0 * kRate);
    const core::Project project = bench_project(frames);
    for (const core::Track& t : project.tracks) {
        if (!t.clips[0].asset) {
            fmt::print(stderr, "could not write the material\n");
            return 1;
        }
    }
    const double seconds = static_cast<double>(frames) / kRate;
    const auto dir = std::filesystem::temp_directory_path() / "quillet-bench-export";
    std::filesystem::create_directories(dir);

    // The render alone, through the same cursor the encoder drives; the last
    // run's output is kept to time the encoders alone.
    double checksum = 0;
    // Full-length output buffers: the render fills them and the encode-only timings reread them.
    std::vector<float> mix_l(frames), mix_r(frames);
    double render_cpu = 1e300;
    // The result is the best wall time of two runs. render_cpu separately keeps the smaller CPU
    // time of the same two runs.
    const double t_render = bench::best_seconds(2, [&] {
        const double cpu0 = cpu_seconds();
        core::MixRenderContext context(project, frames);
        core::MixRenderCursor cursor(context, 0);
        for (std::uint64_t done = 0; done < frames;) {
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(core::kMixBlockFrames, frames - done));
            // Each call fills n frames at offset done. The last block can be shorter than
            // kMixBlockFrames.
            cursor.next_block(std::span(mix_l.data() + done, n), std::span(mix_r.data() + done, n));
            // Adds the first left and last right sample of each block; the total is printed so the
            // rendered output has a use.
            checksum += mix_l[done] + mix_r[done + n - 1];
            done += n;
        }
        render_cpu = std::min(render_cpu, cpu_seconds() - cpu0);
    });
    // Encoding and writing alone, from the rendered samples.
    auto encode_only = [&](const char* name, core::ExportFormat format) {
        // If the encoder fails to open, that run returns at once and only the open is timed. Write
        // and finish results are discarded.
        return bench::best_seconds(2, [&] {
            auto enc = core::open_stereo_encoder(dir / name, format, kRate, frames);
            if (!enc)
                return;
            for (std::uint64_t done = 0; done < frames;) {
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(core::kMixBlockFrames, frames - done));
                (void)(*enc)->write(std::span(mix_l.data() + done, n),
                                    std::span(mix_r.data() + done, n));
                done += n;
            }
            (void)(*enc)->finish();
        });
    };
    const double t_enc_wav =
        encode_only("enc.wav", {core::ExportFormat::kWav, core::ExportFormat::kWav24, 0});
    const double t_enc_flac = encode_only("enc.flac", {core::ExportFormat::kFlac, 0, 0});
    // A complete export: render, encode and write in one call. A failure is printed, but its time
    // still counts.
    auto export_to = [&](const char* name, core::ExportFormat format) {
        return bench::best_seconds(2, [&] {
            auto r = core::export_mix_range(project, dir / name, format, 0, frames);
            if (!r)
                fmt::print(stderr, "{}\n", r.error().display());
        });
    };
    const double t_wav =
        export_to("mix.wav", {core::ExportFormat::kWav, core::ExportFormat::kWav24, 0});
    const double t_flac = export_to("mix.flac", {core::ExportFormat::kFlac, 0, 0});
    // Deletes every file written, both the encode-only outputs and the exports.
    std::filesystem::remove_all(dir);

    bench::print_figure("material_minutes", minutes, "min");
    bench::print_figure("tracks", kTracks, "");
    bench::print_figure("threads", base::worker_count(), "");
    bench::print_figure("render_only", seconds / t_render, "x real time");
    // Seconds of audio per second of process CPU time. This reads as real-time speed per core kept
    // busy.
    bench::print_figure("render_cpu", seconds / render_cpu, "x real time per busy core");
    bench::print_figure("encode_only_wav24", 100.0 * t_enc_wav / t_render, "% of render");
    bench::print_figure("encode_only_flac", 100.0 * t_enc_flac / t_render, "% of render");
    bench::print_figure("export_wav24", seconds / t_wav, "x real time");
    bench::print_figure("export_flac", seconds / t_flac, "x real time");
    // The extra time of the full export beyond the render-only time, as a percentage of the
    // render.
    bench::print_figure("wav24_encode_share", 100.0 * (t_wav - t_render) / t_render, "% of render");
    bench::print_figure("flac_encode_share", 100.0 * (t_flac - t_render) / t_render, "% of render");
    bench::print_figure("flac_vs_wav24_speed", t_wav / t_flac,
                        "ratio (FLAC / WAV 24 export speed)");
    bench::print_figure("checksum", checksum, "");
    // The slower of the two exports sets the result.
    bench::print_result(seconds / std::max(t_wav, t_flac), "x real time (slower export)");
    return 0;
}

// Registers the export case at static initialisation.
QUILLET_BENCH_CASE("export",
                   "16 tracks x 5 min with EQ, compressor and reverb, exported to WAV 24 and "
                   "FLAC, vs the render alone",
                   run_export);

}  // namespace

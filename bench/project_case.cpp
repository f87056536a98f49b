// quillet-bench project [gigabytes]: saving and loading a project whose assets
// hold about 1 GB of samples, against copying the saved file's bytes to a new
// file in the same run. Both the save and the copy are flushed to disk, since a
// save must survive a crash; the load rebuilds every asset in a new sample file
// with its peak pyramid.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "bench_case.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/project_io.hpp"

namespace {

using namespace quillet;
namespace fs = std::filesystem;
constexpr std::uint32_t kRate = 48000;
// Number of tracks, each holding one clip with its own asset; the requested size is split evenly
// between them.
constexpr int kAssets = 8;

// Streams frames of interleaved stereo into a new sample file in 65536-frame chunks and wraps the
// finished file in an asset; any failure returns nullptr, which the caller checks.
core::AssetRef asset_of(std::uint64_t frames, int seed) {
    auto writer = core::SampleFileWriter::create();
    if (!writer)
        return nullptr;
    std::vector<float> block(2 * 65536);
    for (std::uint64_t first = 0; first < frames; first += 65536) {
        // The last chunk may be shorter, e.g. 100000 frames are written as 65536 then 34464.
        const std::uint64_t n = std::min<std::uint64_t>(65536, frames - first);
        for (std::uint64_t i = 0; i < n; ++i) {
            // The seed scales the frequency so every asset differs; the right channel is the left
            // negated.
            const float x =
                static_cast<float>(std::sin(0.001 * static_cast<double>(first + i) * (1 + seed)));
            block[2 * i] = x;
            block[2 * i + 1] = -x;
        }
        if (!writer->write(std::span<const float>(block.data(), 2 * n)))
            return nullptr;
    }
    // finish consumes the writer, hence the move.
    auto file = std::move(*writer).finish();
    if (!file)
        return nullptr;
    auto asset =
        core::Asset::from_temp_file("take", std::nullopt, kRate, 2, frames, std::move(*file));
    return asset ? *asset : nullptr;
}

// The baseline: a plain byte copy, flushed with fsync so it pays for reaching the disk as the save
// does.
bool copy_and_sync(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int run_project(const std::vector<std::string>& args) {
    const double gigabytes = args.empty() ? 1.0 : std::stod(args[0]);
    // A stereo float frame is 8 bytes, so 1 GB gives 1e9 / 8 / 8 = 15,625,000 frames per asset.
    const auto frames = static_cast<std::uint64_t>(gigabytes * 1e9 / kAssets / 8.0);
    core::Project project(kRate);
    for (int i = 0; i < kAssets; ++i) {
        core::Track t = core::Track::create(fmt::format("Track {}", i + 1), i);
        core::Clip c;
        c.id = core::next_object_id();
        c.name = "take";
        c.asset = asset_of(frames, i);
        if (!c.asset) {
            fmt::print(stderr, "could not write the assets\n");
            return 1;
        }
        // The clip spans its whole asset.
        c.length = frames;
        t.clips.push_back(c);
        project.tracks.push_back(std::move(t));
    }
    const fs::path dir = fs::temp_directory_path() / "quillet-bench-project";
    fs::create_directories(dir);
    const fs::path saved = dir / "bench.quillet";

    // Each run writes a new file; removing the previous one (and releasing the
    // previous load's sample files) happens outside the timed part.
    bool ok = true;
    // Best of three runs; cleanup runs before each run, outside the clock, so every save writes a
    // new file and every load starts with no project held.
    auto timed = [&](auto&& work, auto&& cleanup) {
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            cleanup();
            const auto t0 = std::chrono::steady_clock::now();
            work();
            best = std::min(
                best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    };
    const double t_save = timed(
        [&] {
            // A failed save is printed and marks the case failed, but the remaining runs are still
            // timed.
            if (auto r = core::write_project_file(project, saved); !r) {
                fmt::print(stderr, "{}\n", r.error().display());
                ok = false;
            }
        },
        [&] { fs::remove(saved); });
    std::optional<core::Project> loaded;
    std::size_t loaded_tracks = 0;
    const double t_load = timed(
        [&] {
            auto r = core::read_project_file(saved);
            if (!r) {
                fmt::print(stderr, "{}\n", r.error().display());
                ok = false;
                return;
            }
            // Summed over all three loads, so with every load succeeding it ends at 3 × kAssets =
            // 24.
            loaded_tracks += r->tracks.size();
            loaded = std::move(*r);
        },
        [&] { loaded.reset(); });
    const fs::path copy = dir / "copy.quillet";
    const double t_copy =
        timed([&] { ok = copy_and_sync(saved, copy) && ok; }, [&] { fs::remove(copy); });
    // The last loaded project is released before its directory is removed.
    loaded.reset();
    // The saved file's size is the byte count behind every speed and ratio, read before the
    // directory goes.
    const double bytes = static_cast<double>(fs::file_size(saved));
    fs::remove_all(dir);
    if (!ok)
        return 1;

    bench::print_figure("project_gigabytes", bytes / 1e9, "GB");
    bench::print_figure("copy_speed", bytes / 1e9 / t_copy, "GB/s");
    bench::print_figure("save_speed", bytes / 1e9 / t_save, "GB/s");
    bench::print_figure("load_speed", bytes / 1e9 / t_load, "GB/s");
    bench::print_figure("save_ratio", t_save / t_copy, "x copy time");
    bench::print_figure("load_ratio", t_load / t_copy, "x copy time");
    bench::print_figure("loaded_tracks", static_cast<double>(loaded_tracks), "");
    // E.g. save 2 s, load 3 s and copy 1.5 s report 2.
    bench::print_result(std::max(t_save, t_load) / t_copy, "x copy time (slower of save, load)");
    return 0;
}

QUILLET_BENCH_CASE("project", "save and load of a 1 GB project vs copying the same bytes",
                   run_project);

}  // namespace

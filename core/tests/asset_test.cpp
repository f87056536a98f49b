#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "assets/sample_file_owner.hpp"
#include "process_stamp.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/core/recording_sink.hpp"
#include "quillet/testing/folder_that_takes_no_file.hpp"
#include "quillet/testing/signals.hpp"
#include "quillet/testing/temp_dir.hpp"

using namespace quillet::core;
using quillet::testing::ScopedEnv;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace {

TempFile file_with(const std::vector<float>& samples) {
    auto w = SampleFileWriter::create();
    EXPECT_TRUE(w);
    EXPECT_TRUE(w->write(samples));
    auto f = std::move(*w).finish();
    EXPECT_TRUE(f);
    return std::move(*f);
}

AssetRef mono_asset(const std::vector<float>& samples, std::uint32_t rate = 48000) {
    auto a =
        Asset::from_temp_file("mono", std::nullopt, rate, 1, samples.size(), file_with(samples));
    EXPECT_TRUE(a) << a.error().display();
    return *a;
}

}  // namespace

TEST(Asset, FileLivesExactlyAsLongAsTheLastReference) {
    TempDir tmp;
    ScopedEnv env("TMPDIR", tmp.path().string());
    const auto left = quillet::testing::sine(5000, 440, 48000);
    const auto right = quillet::testing::sine(5000, 660, 48000);
    auto asset = Asset::from_stereo_samples("tone", 48000, left, right);
    ASSERT_TRUE(asset) << asset.error().display();
    const fs::path path = (*asset)->file_path();
    EXPECT_EQ(path.parent_path(), tmp.path());
    const std::string name = path.filename().string();
    EXPECT_EQ(name.rfind(".tmp", 0), 0u);
    // ".tmp", six random characters, the owning process's id and start time,
    // its machine, boot and process namespace.
    const SampleFileOwner self = this_run_owner();
    const RunPlace& place = *self.place;
    EXPECT_EQ(name.substr(10), ".quillet-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(this_process_stamp().start_ticks) + "-" +
                                   place.machine + "m" + place.boot + "n" +
                                   std::to_string(place.pid_namespace) + ".sf32");
    EXPECT_GT(this_process_stamp().start_ticks, 0u);
    EXPECT_EQ(path.extension(), ".sf32");
    EXPECT_EQ(fs::file_size(path), 5000u * 2 * 4);

    AssetRef second = *asset;
    asset = tl::unexpected(CoreError::no_frames());
    EXPECT_TRUE(fs::exists(path));
    // The file holds the raw interleaved little-endian floats, readable by path.
    std::ifstream in(path, std::ios::binary);
    std::vector<float> raw(10000);
    in.read(reinterpret_cast<char*>(raw.data()), 40000);
    for (std::size_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(raw[2 * i], left[i]);
        ASSERT_EQ(raw[2 * i + 1], right[i]);
        ASSERT_EQ(second->samples()[2 * i + 1], right[i]);
    }
    EXPECT_EQ(second->frames(), 5000u);
    EXPECT_EQ(second->channels(), 2u);
    second.reset();
    EXPECT_FALSE(fs::exists(path));
}

TEST(Asset, ConstructorRulesAndErrors) {
    // Rate below 8000 is stored as 8000, channel count 0 as 1, ids increase.
    auto a = Asset::from_temp_file("a", std::nullopt, 4000, 0, 3, file_with({0.1f, 0.2f, 0.3f}));
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)->sample_rate(), 8000u);
    EXPECT_EQ((*a)->channels(), 1u);
    auto b = Asset::from_temp_file("b", std::nullopt, 48000, 1, 0, file_with({}));
    ASSERT_TRUE(b);
    EXPECT_GT((*b)->id(), (*a)->id());
    EXPECT_TRUE((*b)->samples().empty());
    EXPECT_TRUE((*b)->peaks().levels.empty());

    // A file shorter than promised is refused, and deleted.
    auto short_file = file_with({1.f, 2.f});
    const fs::path short_path = short_file.path();
    auto c = Asset::from_temp_file("c", std::nullopt, 48000, 2, 4, std::move(short_file));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().display(),
              "Audio decode error: PCM cache truncated: expected 32 bytes, got 8");
    EXPECT_FALSE(fs::exists(short_path));

    // Sizes whose byte count cannot be represented.
    auto d =
        Asset::from_temp_file("d", std::nullopt, 48000, 2, std::uint64_t{1} << 62, file_with({}));
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().display(), "Invalid edit operation: Audio size overflow");
    auto e = Asset::from_stereo_temp_file("e", std::nullopt, 48000, std::uint64_t{1} << 61,
                                          file_with({}));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().kind(), CoreErrorKind::InvalidEdit);
}

TEST(Asset, UnwritableTemporaryFolderIsAnIoError) {
    const quillet::testing::FolderThatTakesNoFile folder;
    ScopedEnv env("TMPDIR", folder.path().string());
    const std::vector<float> s(10, 0.f);
    auto a = Asset::from_stereo_samples("x", 48000, s, s);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().kind(), CoreErrorKind::Io);
    EXPECT_TRUE(a.error().folder() == folder.path());
    EXPECT_TRUE(a.error().display() ==
                "I/O error: " + folder.path().string() + ": File name too long");
}

TEST(Asset, PeakColumnsPickRawOrLevel) {
    std::vector<float> s(100000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = (i % 1000) < 500 ? 0.5f : -0.25f;
    s[1234] = 0.9f;
    auto asset = mono_asset(s);
    EXPECT_TRUE(asset->peak_columns(10, 10, 5).empty());
    EXPECT_TRUE(asset->peak_columns(0, 100, 0).empty());

    // 32 frames per column: raw samples.
    auto raw = asset->peak_columns(0, 3200, 100);
    ASSERT_EQ(raw.size(), 100u);
    EXPECT_EQ(raw[0], (PeakEntry{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(raw[16].min, -0.25f);

    // 10 000 frames per column: the 4096-frame level, entries combined.
    auto coarse = asset->peak_columns(0, 100000, 10);
    ASSERT_EQ(coarse.size(), 10u);
    EXPECT_EQ(coarse[0].max, 0.9f);
    EXPECT_EQ(coarse[5].min, -0.25f);
    const auto& l3 = asset->peaks().levels[3].entries[0];
    const auto want = combine_peak_entries(std::span<const PeakEntry>(l3.data(), 3));
    EXPECT_EQ(coarse[0], want);  // frames 0..10000 cover entries 0..2 of 4096

    // Columns past the end are empty.
    auto past = asset->peak_columns(90000, 190000, 10);
    EXPECT_EQ(past[9], (PeakEntry{}));
}

TEST(Asset, NearestZeroCrossing) {
    // Falls from +1 to -1 across frames 10..11; crosses again at 30..31.
    std::vector<float> s(40);
    for (int i = 0; i < 40; ++i)
        s[i] = (i <= 10 || i > 30) ? 0.5f : -0.5f;
    s[10] = 0.3f;  // |a| < |b| picks frame 10
    auto a = mono_asset(s);
    struct Case {
        std::uint64_t frame, window, want;
    };
    const Case cases[] = {
        {5, 8, 10},    // crossing within reach
        {5, 2, 5},     // none within reach, nothing quieter: stay
        {20, 10, 10},  // equal distance (10 and 31 -> 10 is 10 away, 30/31 is 11 away)
        {45, 8, 39},   // beyond the end: last frame
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a->nearest_zero_crossing(c.frame, c.window), c.want)
            << c.frame << "," << c.window;
    }
    // Stereo whose channels cancel counts as silent.
    auto st = Asset::from_stereo_samples("st", 48000, std::vector<float>(8, 0.5f),
                                         std::vector<float>(8, -0.5f));
    ASSERT_TRUE(st);
    EXPECT_EQ((*st)->nearest_zero_crossing(4, 3), 4u);
    auto empty = Asset::from_temp_file("e", std::nullopt, 48000, 1, 0, file_with({}));
    EXPECT_EQ((*empty)->nearest_zero_crossing(7, 3), 0u);
    EXPECT_EQ(zero_crossing_window(48000), 384u);
    EXPECT_EQ(zero_crossing_window(8000), 64u);
    EXPECT_EQ(zero_crossing_window(192000), 1024u);
}

TEST(RecordingSink, AppendsWholeFramesAndBuildsLiveBuckets) {
    auto sink = RecordingSink::create("Mic Recording", 48000, 2);
    ASSERT_TRUE(sink);
    ASSERT_TRUE(sink->append(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(sink->frames(), 2u);
    ASSERT_TRUE(sink->append(std::vector<float>(2 * 61, 0.25f)));
    sink->read_live([](const LivePeaks& live) { EXPECT_TRUE(live.entries[0].empty()); });
    ASSERT_TRUE(sink->append(std::vector<float>{-0.5f, 0.75f}));
    sink->read_live([](const LivePeaks& live) {
        ASSERT_EQ(live.entries[0].size(), 1u);
        EXPECT_EQ(live.entries[0][0].min, -0.5f);
        EXPECT_EQ(live.entries[0][0].max, 0.3f);
        EXPECT_EQ(live.entries[1][0].max, 0.75f);
        EXPECT_EQ(live.bucket_fill, 0u);
    });
    auto done = std::move(*sink).finish();
    ASSERT_FALSE(done.write_error);
    ASSERT_TRUE(done.asset);
    EXPECT_EQ((*done.asset)->frames(), 64u);
    EXPECT_EQ((*done.asset)->samples()[1], 0.2f);
    EXPECT_EQ((*done.asset)->name(), "Mic Recording");
}

// A take's file lives in the takes folder of the user's files, made private
// to the user when missing, where a boot leaves it; without a data folder, or
// with one that cannot be made, in the temporary folder, and the take still
// records. Wherever it is, a sync puts what was appended in the file.
TEST(RecordingSink, TheTakeLivesWhereABootLeavesIt) {
    TempDir root;
    const fs::path temp = root / "tmp";
    fs::create_directories(temp);
    ScopedEnv tmpdir("TMPDIR", temp.string());
    std::ofstream(root / "file") << "x";
    struct Case {
        const char* what;
        std::optional<std::string> data_home;
        std::optional<std::string> home;
        fs::path folder;
    };
    const Case cases[] = {
        {"data folder", (root / "data").string(), std::nullopt, root / "data/quillet/takes"},
        {"data folder from HOME", std::nullopt, (root / "home").string(),
         root / "home/.local/share/quillet/takes"},
        {"no data folder", std::nullopt, std::nullopt, temp},
        {"a data folder that cannot be made", (root / "file/data").string(), std::nullopt, temp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv data_home("XDG_DATA_HOME", c.data_home);
        ScopedEnv home("HOME", c.home);
        auto sink = RecordingSink::create("Mic Recording", 48000, 2);
        ASSERT_TRUE(sink) << sink.error().display();
        ASSERT_TRUE(sink->append(std::vector<float>(2 * 100, 0.25f)));
        ASSERT_TRUE(sink->sync_to_disk());
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(c.folder, ec))
            files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u) << "takes in " << c.folder;
        EXPECT_EQ(sink->folder(), c.folder);
        EXPECT_EQ(sink->outside_takes_folder(), c.folder == temp);
        EXPECT_TRUE(files[0].filename().string().ends_with(".take-48000-2.sf32")) << files[0];
        EXPECT_EQ(fs::file_size(files[0]), 800u);
        if (c.folder != temp) {
            EXPECT_EQ(fs::status(c.folder).permissions(), fs::perms::owner_all);
        }
        auto done = std::move(*sink).finish();
        ASSERT_TRUE(done.asset);
        EXPECT_EQ((*done.asset)->file_path(), files[0]);
    }
}

// A full disk mid-take: the sink stops appending, and its frame count and its
// file agree on the whole frames that reached the disk.
TEST(RecordingSink, WriteFailureKeepsWhatReachedTheDisk) {
    auto sink = RecordingSink::create("Mic Recording", 48000, 2);
    ASSERT_TRUE(sink);
    // RLIMIT_FSIZE makes writes past 100 000 bytes fail like a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100002;  // not a whole number of frames
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::vector<float> block(2 * 3000, 0.5f);  // 24 000 bytes per append
    bool failed = false;
    for (int i = 0; i < 10 && !failed; ++i)
        failed = !sink->append(block);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(sink->has_failed());
    EXPECT_FALSE(sink->append(block));  // the error is latched
    const std::uint64_t frames = sink->frames();
    EXPECT_GT(frames, 0u);
    EXPECT_LE(frames * 8, 100002u);
    auto done = std::move(*sink).finish();
    ASSERT_TRUE(done.write_error);
    ASSERT_TRUE(done.asset) << done.asset.error().display();
    EXPECT_EQ((*done.asset)->frames(), frames);
    EXPECT_EQ(std::filesystem::file_size((*done.asset)->file_path()), frames * 8);
    for (float x : (*done.asset)->samples())
        ASSERT_EQ(x, 0.5f);
}

// A sync counts on the disk only what the file held when it began, not what
// was appended while it waited; one that fails is a write failure that keeps
// what was appended while it waited, in the count as in the file.
TEST(RecordingSink, AFailedSyncKeepsWhatWasAppendedWhileItWaited) {
    TempDir data;
    ScopedEnv data_home("XDG_DATA_HOME", data.path().string());
    auto sink = RecordingSink::create("Mic Recording", 48000, 2);
    ASSERT_TRUE(sink) << sink.error().display();
    ASSERT_TRUE(sink->append(std::vector<float>(2 * 100, 0.25f)));
    ASSERT_EQ(sink->begin_sync(), 100u);
    ASSERT_TRUE(sink->append(std::vector<float>(2 * 50, 0.5f)));
    ASSERT_TRUE(sink->wait_for_disk());
    EXPECT_EQ(sink->end_sync({}), 100u);

    ASSERT_EQ(sink->begin_sync(), 150u);
    ASSERT_TRUE(sink->append(std::vector<float>(2 * 30, 0.75f)));
    const auto ended = sink->end_sync(tl::unexpected(CoreError::io_errno(EIO)));
    ASSERT_FALSE(ended);
    EXPECT_TRUE(sink->has_failed());
    EXPECT_FALSE(sink->append(std::vector<float>(2 * 10, 1.0f)));
    EXPECT_EQ(sink->frames(), 180u);

    auto done = std::move(*sink).finish();
    ASSERT_TRUE(done.write_error);
    ASSERT_TRUE(done.asset) << done.asset.error().display();
    ASSERT_EQ((*done.asset)->frames(), 180u);
    EXPECT_EQ(fs::file_size((*done.asset)->file_path()), 180u * 8);
    const auto samples = (*done.asset)->samples();
    EXPECT_EQ(samples[2 * 100], 0.5f);
    EXPECT_EQ(samples[2 * 179 + 1], 0.75f);
}

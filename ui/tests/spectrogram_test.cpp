// Spectrogram tiles: the size and key rules, the colour maps, the cache's
// limits and fallbacks over the counting texture service, and the job, whose
// reader form must paint exactly what a whole mono buffer would.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <set>
#include <stdexcept>

#include "app_fixture.hpp"
#include "quillet/dsp/spectrogram.hpp"
#include "quillet/ui/timeline/spectrogram_tile_job.hpp"
#include "spectrogram_fixtures.hpp"

namespace quillet::ui {
namespace {

using testing::drain_until;
using testing::interleaved_asset;
using testing::mono_sine;
using testing::painted_frame;

// [SECTION] Rules ---------------------------------------------------------------------

TEST(SpectrogramTiles, SizesAndTenths) {
    // Each case gives a size in points and the pixel width and height expected for it. The cases
    // expect the width rounded up to a multiple of 16 and held within 32..768, and the height
    // rounded up to a multiple of 8 and held within 32..256. For example, 33 points gives 48 wide
    // and 40 high, and 700.4 gives 704 wide and 256 high. Negative and NaN sizes land on the
    // minimum, and infinity lands on the maximum.
    struct Side {
        float points;
        std::uint64_t width;
        std::uint64_t height;
    };
    for (const Side& s :
         {Side{10.0f, 32, 32}, Side{700.4f, 704, 256}, Side{2000.0f, 768, 256},
          Side{300.0f, 304, 256}, Side{33.0f, 48, 40}, Side{40.5f, 48, 48}, Side{-5.0f, 32, 32},
          Side{std::nanf(""), 32, 32}, Side{std::numeric_limits<float>::infinity(), 768, 256}}) {
        EXPECT_EQ(spectrogram_tile_width(s.points), s.width) << s.points;
        EXPECT_EQ(spectrogram_tile_height(s.points), s.height) << s.points;
    }

    // Decibels become whole tenths, rounded to the nearest with halves going away from zero. For
    // example, 0.25 dB is 2.5 tenths, so 3, and -30.06 dB is -300.6, so -301. NaN gives 0, and a
    // value far below the int32 range clamps to INT32_MIN.
    struct Tenths {
        float db;
        std::int32_t tenths;
    };
    for (const Tenths& t : {Tenths{-90.0f, -900}, Tenths{-5.0f, -50}, Tenths{0.25f, 3},
                            Tenths{-0.25f, -3}, Tenths{-120.04f, -1200}, Tenths{-30.06f, -301},
                            Tenths{std::nanf(""), 0}, Tenths{-1e30f, INT32_MIN}}) {
        EXPECT_EQ(spectrogram_tenths(t.db), t.tenths) << t.db;
    }

    // The key runs the point sizes through the two size rules (700.4 to 704 wide, 33 to 40 high).
    // It stores the default floor and ceiling as tenths, -900 and -50, beside the fields set here.
    dsp::SpectrogramSettings settings;
    settings.fft_size = 2048;
    settings.colormap = dsp::Colormap::Classic;
    settings.log_frequency = false;
    const SpectrogramTileKey key = spectrogram_tile_key(7, 100, 900, 700.4f, 33.0f, settings);
    EXPECT_EQ(key, (SpectrogramTileKey{7, 100, 900, 704, 40, 2048, -900, -50,
                                       dsp::Colormap::Classic, false}));
    // The hash has to take in log_frequency: two keys that differ only there are expected to hash
    // differently.
    SpectrogramTileKey other = key;
    other.log_frequency = true;
    EXPECT_NE(SpectrogramTileKeyHash{}(key), SpectrogramTileKeyHash{}(other));
}

// Each map's table is read at index 0 and index 255, and every entry must be fully opaque.
TEST(SpectrogramTiles, ColourMapsRunFromTheirFirstStopToTheirLast) {
    struct Ends {
        dsp::Colormap map;
        dsp::Rgba first;
        dsp::Rgba last;
    };
    for (const Ends& e : {Ends{dsp::Colormap::Magma, {8, 8, 16, 255}, {252, 253, 191, 255}},
                          Ends{dsp::Colormap::Inferno, {6, 5, 12, 255}, {252, 255, 164, 255}},
                          Ends{dsp::Colormap::Classic, {18, 22, 34, 255}, {255, 245, 220, 255}},
                          Ends{dsp::Colormap::Mono, {10, 12, 16, 255}, {245, 248, 255, 255}}}) {
        const dsp::ColorTable& t = spectrogram_color_table(e.map);
        EXPECT_EQ(t[0], e.first);
        EXPECT_EQ(t[255], e.last);
        for (const dsp::Rgba& c : t)
            EXPECT_EQ(c[3], 255);
    }
    // Between stops: Mono at 128/255 lies just past half way.
    EXPECT_EQ(spectrogram_color_table(dsp::Colormap::Mono)[128], (dsp::Rgba{128, 130, 136, 255}));
}

// [SECTION] Cache -------------------------------------------------------------------------

struct CacheHarness {
    // The cache shares the headless GUI's texture service, so live() reflects exactly the textures
    // the cache keeps alive.
    std::unique_ptr<gui::Gui> gui = gui::Gui::create_headless({1200, 800});
    SpectrogramTileCache cache;
    ThemePalette palette = palette_for(false);
    dsp::SpectrogramSettings settings;

    CacheHarness() { cache.textures = gui->textures(); }

    // Runs one painted frame and asks for the tile inside it, because the request needs a live
    // Painter. The target is `width` points wide and 64 high. The answer says whether the frame
    // drew the tile's own texture, another tile of the asset, or a placeholder.
    SpectrogramPaint request(const core::AssetRef& asset, std::uint64_t start, std::uint64_t end,
                             float width = 200.0f) {
        SpectrogramPaint paint = SpectrogramPaint::Placeholder;
        painted_frame(*gui, [&](const gui::Painter& p) {
            paint = request_spectrogram_tile(cache, *gui, asset, start, end, width,
                                             {{0, 0}, {width, 64}}, settings, p, palette);
        });
        return paint;
    }

    // A finished tile of the right size for `key`, every pixel `shade`.
    static SpectrogramTileResult tile(SpectrogramTileKey key, std::uint8_t shade = 90) {
        // Uses four bytes a pixel, the RGBA size the store checks; one byte fewer is rejected.
        return {std::vector<std::uint8_t>(key.width * key.height * 4, shade), key};
    }
    // Builds a 1000-frame key, 100 points wide (112 pixels) and 40 high, under the harness's
    // current settings.
    SpectrogramTileKey key(std::uint64_t asset, std::uint64_t start) const {
        return spectrogram_tile_key(asset, start, start + 1000, 100.0f, 40.0f, settings);
    }
    std::size_t live() const { return cache.textures.live_count(); }
};

TEST(SpectrogramCache, AtMostEightPendingNoKeyStartedTwiceAndNoJobForAnEmptyRange) {
    CacheHarness h;
    const core::AssetRef asset = mono_sine(1.0, 48000, 1000.0);
    ASSERT_TRUE(asset);
    // Nine distinct, overlapping ranges of one asset: the first eight start jobs, and the ninth is
    // turned away because eight are already pending. None has a ready tile yet, so every answer is
    // a placeholder.
    for (std::uint64_t i = 0; i < 9; ++i)
        EXPECT_EQ(h.request(asset, i * 1000, i * 1000 + 4000), SpectrogramPaint::Placeholder);
    EXPECT_EQ(h.cache.pending.size(), 8u);
    EXPECT_EQ(h.cache.jobs_started, 8u);
    // Asked again while pending: nothing new starts.
    EXPECT_EQ(h.request(asset, 0, 4000), SpectrogramPaint::Placeholder);
    // An empty range, a reversed range and a null asset are all answered with a placeholder and
    // start no job.
    EXPECT_EQ(h.request(asset, 500, 500), SpectrogramPaint::Placeholder);
    EXPECT_EQ(h.request(asset, 600, 500), SpectrogramPaint::Placeholder);
    EXPECT_EQ(h.request(nullptr, 0, 4000), SpectrogramPaint::Placeholder);
    EXPECT_EQ(h.cache.jobs_started, 8u);

    // Waits for the eight jobs; each finished tile becomes a ready texture.
    ASSERT_TRUE(drain_until(h.cache, [&] { return h.cache.pending.empty(); }));
    EXPECT_EQ(h.cache.ready.size(), 8u);
    EXPECT_EQ(h.live(), 8u);
    // Now the ninth starts, standing in with the asset's latest tile meanwhile;
    // the first eight show their own.
    EXPECT_EQ(h.request(asset, 8000, 12000), SpectrogramPaint::Fallback);
    EXPECT_EQ(h.cache.jobs_started, 9u);
    for (std::uint64_t i = 0; i < 8; ++i)
        EXPECT_EQ(h.request(asset, i * 1000, i * 1000 + 4000), SpectrogramPaint::Own) << i;
    ASSERT_TRUE(drain_until(h.cache, [&] { return h.cache.pending.empty(); }));
}

TEST(SpectrogramCache, TheFallbackIsTheAssetsLatestTileWhateverItsRange) {
    CacheHarness h;
    // Two assets with the same content but their own ids: tiles are keyed by id, so b shares
    // nothing with a.
    const core::AssetRef a = mono_sine(0.5, 48000, 500.0);
    const core::AssetRef b = mono_sine(0.5, 48000, 500.0);
    store_spectrogram_tile(h.cache, CacheHarness::tile(h.key(a->id(), 0)));
    store_spectrogram_tile(h.cache, CacheHarness::tile(h.key(a->id(), 5000)));
    // last_by_asset follows the most recently stored tile of an asset and shares its texture with
    // the ready entry, which is why the two ids match.
    const gui::TextureId latest = h.cache.last_by_asset.at(a->id()).texture.id();
    EXPECT_EQ(latest, h.cache.ready.at(h.key(a->id(), 5000)).id());
    EXPECT_EQ(h.cache.last_by_asset.at(a->id()).start_frame, 5000u);

    // No tile covers 100..9000, but a still has a latest tile to show, while b has none. Both
    // requests start jobs, and the final drain waits for them.
    EXPECT_EQ(h.request(a, 100, 9000), SpectrogramPaint::Fallback);
    EXPECT_EQ(h.request(b, 100, 9000), SpectrogramPaint::Placeholder);
    // A newer tile of the asset takes over; the older stays only as ready.
    store_spectrogram_tile(h.cache, CacheHarness::tile(h.key(a->id(), 7000)));
    EXPECT_NE(h.cache.last_by_asset.at(a->id()).texture.id(), latest);
    // Three live textures: the latest tile's texture is the same one held in ready, so it adds
    // none.
    EXPECT_EQ(h.live(), 3u);
    ASSERT_TRUE(drain_until(h.cache, [&] { return h.cache.pending.empty(); }));
}

TEST(SpectrogramCache, StoreRulesEvictionReplacementAndClearing) {
    CacheHarness h;
    // A wrong pixel count releases its key and stores nothing.
    const SpectrogramTileKey first = h.key(1, 0);
    // The key is marked pending by hand, as a started job would leave it. A rejected result must
    // still release the key so it can be requested again.
    h.cache.pending.insert(first);
    SpectrogramTileResult bad = CacheHarness::tile(first);
    bad.pixels.pop_back();
    store_spectrogram_tile(h.cache, bad);
    // An empty pixel buffer is rejected the same way.
    store_spectrogram_tile(h.cache, SpectrogramTileResult{{}, first});
    EXPECT_TRUE(h.cache.pending.empty());
    EXPECT_TRUE(h.cache.ready.empty());
    EXPECT_TRUE(h.cache.last_by_asset.empty());
    EXPECT_EQ(h.live(), 0u);

    // 32 tiles fill `ready`; asset 1 has only the first.
    store_spectrogram_tile(h.cache, CacheHarness::tile(first));
    for (std::uint64_t i = 1; i < 32; ++i)
        store_spectrogram_tile(h.cache, CacheHarness::tile(h.key(2, i * 1000)));
    EXPECT_EQ(h.cache.ready.size(), 32u);
    EXPECT_EQ(h.live(), 32u);

    // Storing a key that is ready replaces its texture and evicts nothing.
    const SpectrogramTileKey fifth = h.key(2, 5000);
    const gui::TextureId old_fifth = h.cache.ready.at(fifth).id();
    // Keeps the old id and order so the test can show that replacing a key reuses its slot. The
    // old texture is released, live stays 32, and asset 2's latest now points at the new texture.
    const std::deque<SpectrogramTileKey> order = h.cache.insertion_order;
    store_spectrogram_tile(h.cache, CacheHarness::tile(fifth, 200));
    EXPECT_EQ(h.cache.ready.size(), 32u);
    EXPECT_EQ(h.cache.insertion_order, order);
    EXPECT_NE(h.cache.ready.at(fifth).id(), old_fifth);
    EXPECT_EQ(h.cache.last_by_asset.at(2).texture.id(), h.cache.ready.at(fifth).id());
    EXPECT_EQ(h.live(), 32u);

    // The 33rd distinct tile evicts the first stored; asset 1 keeps it as its
    // latest tile, so its texture lives on.
    const SpectrogramTileKey thirty_third = h.key(3, 0);
    // Worked count: 32 ready textures plus asset 1's latest, which is no longer in ready, make 33
    // live textures.
    store_spectrogram_tile(h.cache, CacheHarness::tile(thirty_third));
    EXPECT_EQ(h.cache.ready.size(), 32u);
    EXPECT_FALSE(h.cache.ready.contains(first));
    EXPECT_TRUE(h.cache.ready.contains(thirty_third));
    EXPECT_EQ(h.cache.insertion_order.back(), thirty_third);
    EXPECT_EQ(h.cache.insertion_order.front(), h.key(2, 1000));
    EXPECT_TRUE(h.cache.last_by_asset.contains(1));
    EXPECT_EQ(h.live(), 33u);
    // Another eviction takes the next oldest, whose asset has a newer tile:
    // its texture goes.
    store_spectrogram_tile(h.cache, CacheHarness::tile(h.key(3, 1000)));
    EXPECT_FALSE(h.cache.ready.contains(h.key(2, 1000)));
    EXPECT_EQ(h.live(), 33u);

    // A smaller limit evicts as many as it takes on the next store.
    h.cache.max_ready = 4;
    // With a limit of 4, this single store evicts down to the last four inserted: asset 2 at
    // 31000, and asset 3 at 0, 1000 and 2000.
    store_spectrogram_tile(h.cache, CacheHarness::tile(h.key(3, 2000)));
    EXPECT_EQ(h.cache.ready.size(), 4u);
    EXPECT_EQ(h.cache.insertion_order.size(), 4u);
    // Textures alive: the four ready ones and asset 1's and asset 2's latest.
    EXPECT_EQ(h.live(), 6u);

    // Clearing releases every texture; only a clear empties the latest tiles.
    clear_spectrogram_cache(h.cache);
    EXPECT_TRUE(h.cache.ready.empty());
    EXPECT_TRUE(h.cache.insertion_order.empty());
    EXPECT_TRUE(h.cache.last_by_asset.empty());
    EXPECT_EQ(h.live(), 0u);
}

TEST(SpectrogramCache, ClearingKeepsPendingAndARunningJobsTileShowsAtOnce) {
    CacheHarness h;
    const core::AssetRef asset = mono_sine(0.5, 48000, 1000.0);
    store_spectrogram_tile(h.cache, CacheHarness::tile(h.key(asset->id(), 0)));
    // The stored tile covers only 0..1000, so the request for 0..24000 draws it as a fallback and
    // starts one job.
    EXPECT_EQ(h.request(asset, 0, 24000), SpectrogramPaint::Fallback);
    ASSERT_EQ(h.cache.pending.size(), 1u);
    // Clearing drops the textures and latest tiles but keeps pending, so the running job is not
    // started a second time.
    clear_spectrogram_cache(h.cache);
    EXPECT_EQ(h.cache.pending.size(), 1u);
    EXPECT_EQ(h.live(), 0u);
    // Still pending: asked again, nothing starts twice.
    EXPECT_EQ(h.request(asset, 0, 24000), SpectrogramPaint::Placeholder);
    EXPECT_EQ(h.cache.jobs_started, 1u);

    ASSERT_TRUE(drain_until(h.cache, [&] { return h.cache.pending.empty(); }));
    // The job's result is stored even though the cache was cleared while the job ran, and the same
    // request now finds it as its own tile.
    EXPECT_EQ(h.request(asset, 0, 24000), SpectrogramPaint::Own);
    EXPECT_EQ(h.cache.jobs_started, 1u);
    EXPECT_EQ(h.live(), 1u);
}

// [SECTION] Job --------------------------------------------------------------------------

// The row of a tile `height` rows high that shows `hz` on the log axis.
double log_row(double hz, double rate, std::size_t height) {
    // The test's model of the log axis: row 0 shows fmax and the last row shows fmin. For example,
    // at 48 kHz fmax is 24000 and fmin is 30. Then 1000 Hz gives t = ln(33.3)/ln(800), about
    // 0.525, which on 200 rows is row (1 - 0.525) * 199, about 94.6.
    const double fmax = std::max(rate * 0.5, 1000.0);
    const double fmin = std::min(fmax * 0.1, 30.0);
    const double t = std::log(hz / fmin) / std::log(fmax / fmin);
    return (1.0 - t) * double(height - 1);
}

TEST(SpectrogramJob, ASinesBrightestRowLiesAtItsFrequency) {
    for (double hz : {1000.0, 5000.0}) {
        const core::AssetRef asset = mono_sine(1.0, 48000, hz);
        dsp::SpectrogramSettings settings;
        settings.fft_size = 4096;
        settings.colormap = dsp::Colormap::Mono;
        // The key covers the whole asset at 64 by 200 pixels. The default settings keep the log
        // axis that log_row models, and under the Mono map the red byte is taken as brightness.
        const SpectrogramTileKey key =
            spectrogram_tile_key(asset->id(), 0, asset->frames(), 64.0f, 200.0f, settings);
        const auto pixels = spectrogram_tile_pixels(settings, key, *asset);
        ASSERT_EQ(pixels.size(), key.width * key.height * 4);
        // Checks three columns across the tone; in each, the row with the largest red byte must
        // lie within 1.5 rows of the model's row.
        for (std::size_t c : {8u, 32u, 56u}) {
            std::size_t brightest = 0;
            for (std::size_t r = 0; r < key.height; ++r) {
                if (pixels[(r * key.width + c) * 4] > pixels[(brightest * key.width + c) * 4])
                    brightest = r;
            }
            EXPECT_NEAR(double(brightest), log_row(hz, 48000, key.height), 1.5) << hz << " " << c;
        }
    }
}

// The tile by the book: the whole range down-mixed into one buffer first.
std::vector<std::uint8_t> whole_buffer_pixels(const dsp::SpectrogramSettings& settings,
                                              const SpectrogramTileKey& key,
                                              const core::Asset& asset) {
    // A reversed range counts as empty rather than wrapping the unsigned subtraction.
    const std::size_t n = key.end_frame > key.start_frame ? key.end_frame - key.start_frame : 0;
    std::vector<float> mono(n, 0.0f);
    const std::size_t ch = asset.channels();
    const auto s = asset.samples();
    // Frames past the asset's end stay zero. A mono asset passes straight through, and a wider
    // asset averages only its first two channels.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t f = key.start_frame + i;
        if (f >= asset.frames())
            break;
        mono[i] = ch == 1 ? s[f] : (s[f * ch] + s[f * ch + 1]) * 0.5f;
    }
    // The whole buffer goes through one plan, then the column pass, then the transpose to row
    // order.
    const dsp::SpectrogramPlan plan(settings, asset.sample_rate(), key.height,
                                    spectrogram_color_table(settings.colormap));
    return dsp::spectrogram_transpose(dsp::spectrogram_columns(plan, mono, key.width), key.width,
                                      key.height);
}

TEST(SpectrogramJob, TheReaderPaintsWhatAWholeMonoBufferWould) {
    constexpr std::size_t kFrames = 20000;
    for (std::uint16_t channels : {1, 2, 4}) {
        std::vector<float> x(kFrames * channels);
        // A fixed, non-periodic pattern, so every run compares the same samples.
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(0.4 * std::sin(0.01 * double(i * i % 7919)) + 0.1 * (i % 3));
        // Puts non-finite samples at three frames, which the reader must treat exactly as the
        // reference does. With four channels the infinity lands in the last channel, which the
        // two-channel average leaves out.
        x[channels * 3000] = std::numeric_limits<float>::quiet_NaN();
        x[channels * 9000 + channels - 1] = std::numeric_limits<float>::infinity();
        x[channels * 15000] = -std::numeric_limits<float>::infinity();
        const core::AssetRef asset = interleaved_asset(channels, 44100, x);
        ASSERT_TRUE(asset);
        struct Range {
            std::uint64_t start, end;
        };
        // The ranges cover: the whole asset, a run past its end, a span straddling the end, a
        // short span around the NaN at 3000, and one wholly beyond the asset that paints from
        // zeros only.
        for (const Range& r :
             {Range{0, kFrames}, Range{100, kFrames + 5000}, Range{kFrames - 10, kFrames + 10},
              Range{2990, 3010}, Range{kFrames + 100, kFrames + 900}}) {
            // Each range is checked with a small log-axis FFT and a larger linear one; 150 by 48
            // points gives a 160 by 48 tile.
            for (std::uint32_t fft : {512u, 2048u}) {
                dsp::SpectrogramSettings settings;
                settings.fft_size = fft;
                settings.log_frequency = fft == 512;
                const SpectrogramTileKey key =
                    spectrogram_tile_key(asset->id(), r.start, r.end, 150.0f, 48.0f, settings);
                EXPECT_EQ(spectrogram_tile_pixels(settings, key, *asset),
                          whole_buffer_pixels(settings, key, *asset))
                    << channels << " channels, " << r.start << ".." << r.end << ", N " << fft;
            }
        }
    }
}

TEST(SpectrogramJob, AWholeHourTileNeedsNoBufferOfTheHour) {
#if defined(__SANITIZE_ADDRESS__)
    // Its own test entry runs it with an allocation cap of 256 MB, which a
    // buffer of the whole hour (691 MB) would break.
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options == nullptr ||
        std::string(options).find("max_allocation_size_mb") == std::string::npos)
        GTEST_SKIP() << "runs as ui_spectrogram_hour_tile_capped";
#endif
    // An hour at 48 kHz is 172,800,000 frames, spanned by the largest tile, 768 by 256.
    const std::uint64_t hour = 3600ull * 48000;
    const core::AssetRef asset = testing::sparse_silence(hour, 48000);
    ASSERT_TRUE(asset);
    dsp::SpectrogramSettings settings;
    settings.fft_size = 4096;
    const SpectrogramTileKey key =
        spectrogram_tile_key(asset->id(), 0, hour, 768.0f, 256.0f, settings);
    SpectrogramTileCache cache;
    // The job runs on this thread with an empty repaint handle, and its result comes back through
    // the cache's own channel.
    spectrogram_tile_job(SpectrogramTileJob{cache.tile_sender, settings, key, asset, {}});
    auto result = cache.tile_receiver.try_receive();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixels.size(), 768u * 256 * 4);
    // Silence is -140 dB: the map's first colour everywhere.
    const dsp::Rgba first = spectrogram_color_table(settings.colormap)[0];
    for (std::size_t i = 0; i < result->pixels.size(); i += 4)
        ASSERT_TRUE(std::equal(first.begin(), first.end(), result->pixels.begin() + i)) << i;
}

// A paint function for the job that always throws, so the job fails without needing a broken
// asset.
std::vector<std::uint8_t> failing_paint(const dsp::SpectrogramSettings&, const SpectrogramTileKey&,
                                        const core::Asset&) {
    throw std::bad_alloc();
}

TEST(SpectrogramJob, AFailedJobSendsItsKeyOnceAndTheKeyIsFreeAgain) {
    CacheHarness h;
    const core::AssetRef asset = mono_sine(0.5, 48000, 1000.0);
    const SpectrogramTileKey key =
        spectrogram_tile_key(asset->id(), 0, 24000, 200.0f, 64.0f, h.settings);
    // The key is marked pending by hand, as a request would leave it. Each failed run sends a
    // result for the key, and draining must free the key.
    h.cache.pending.insert(key);
    spectrogram_tile_job(
        SpectrogramTileJob{h.cache.tile_sender, h.settings, key, asset, h.gui->repaint_handle()},
        failing_paint);
    // A job without its asset fails the same way.
    spectrogram_tile_job(
        SpectrogramTileJob{h.cache.tile_sender, h.settings, key, nullptr, h.gui->repaint_handle()});
    // One message per failed run; the drain takes both and stores no texture.
    ASSERT_EQ(h.cache.tile_receiver.pending(), 2u);
    drain_spectrogram_tiles(h.cache);
    EXPECT_TRUE(h.cache.pending.empty());
    EXPECT_TRUE(h.cache.ready.empty());
    EXPECT_EQ(h.live(), 0u);
    // The next request starts it again, and this time it lands.
    EXPECT_EQ(h.request(asset, 0, 24000), SpectrogramPaint::Placeholder);
    // This harness started no job before, so the restarted job is the first one it counts.
    EXPECT_EQ(h.cache.jobs_started, 1u);
    ASSERT_TRUE(drain_until(h.cache, [&] { return h.cache.pending.empty(); }));
    EXPECT_EQ(h.request(asset, 0, 24000), SpectrogramPaint::Own);
}

TEST(SpectrogramJob, AJobFinishingAfterTheWindowClosedLosesItsResult) {
    auto gui = gui::Gui::create_headless({400, 300});
    auto cache = std::make_unique<SpectrogramTileCache>();
    cache->textures = gui->textures();
    const core::AssetRef asset = mono_sine(0.2, 48000, 1000.0);
    dsp::SpectrogramSettings settings;
    const SpectrogramTileJob job{cache->tile_sender, settings,
                                 spectrogram_tile_key(asset->id(), 0, 9600, 64, 32, settings),
                                 asset, gui->repaint_handle()};
    // The cache and GUI are destroyed before the job runs; the job still holds its own sender and
    // repaint handle.
    cache.reset();
    gui.reset();
    spectrogram_tile_job(job);  // sends into a channel nobody reads; wakes nothing
    // The repaint handle stays a valid object after its GUI is gone.
    EXPECT_TRUE(job.repaint.valid());
}

// [SECTION] In the application ---------------------------------------------------------

TEST(SpectrogramApp, SpectrogramLanesGetTheirTilesAndANewProjectDropsThem) {
    // A two-second tone on a track in Split view gives the timeline one spectrogram lane, so the
    // first frame starts exactly one job.
    testing::AppFixture f("en");
    const core::AssetRef asset = mono_sine(2.0, f.app->project.sample_rate, 1000.0);
    f.app->project.add_track_with_asset(asset, 0);
    f.app->project.tracks.edit(0).view_mode = core::ViewMode::Split;
    f.frame();
    SpectrogramTileCache& cache = f.app->spectrogram_cache;
    EXPECT_EQ(cache.jobs_started, 1u);
    EXPECT_EQ(cache.pending.size(), 1u);
    // Each frame takes in finished tiles. The loop polls every 5 ms and stops after a minute, and
    // the assertion that follows reports a miss.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (cache.ready.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        f.frame();
    }
    ASSERT_EQ(cache.ready.size(), 1u);
    EXPECT_TRUE(cache.pending.empty());
    EXPECT_EQ(cache.ready.begin()->first.asset_id, asset->id());
    EXPECT_EQ(f.gui->textures().live_count(), 1u);
    // The next frames paint it and start nothing new.
    f.frame();
    f.frame();
    EXPECT_EQ(cache.jobs_started, 1u);

    // A new project clears the spectrogram cache, live textures included.
    new_project(*f.app);
    EXPECT_TRUE(cache.ready.empty());
    EXPECT_TRUE(cache.last_by_asset.empty());
    EXPECT_EQ(f.gui->textures().live_count(), 0u);
}

}  // namespace
}  // namespace quillet::ui

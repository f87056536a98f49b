/*
 * Paints spectrogram tiles for a clip's visible span from a cache of textures keyed by asset,
 * frame range, tile size and display settings. It also starts the background jobs that render
 * missing tiles. A request paints a ready tile if there is one; otherwise it starts at most one
 * job per key while fewer than kMaxPending are waiting. Meanwhile it paints the asset's last
 * stored tile or a flat groove rectangle. Finished tiles enter the cache only when
 * drain_spectrogram_tiles takes them off the receiver, and the oldest inserted tiles are evicted
 * once max_ready is reached.
 */
#include "quillet/ui/timeline/spectrogram_cache.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/timeline/spectrogram_tile_job.hpp"

namespace quillet::ui {
namespace {

// A size in points rounded half away from zero, limited to [lo, hi], then
// rounded up to a multiple of `step`.
std::uint64_t tile_side(float points, std::uint64_t lo, std::uint64_t hi, std::uint64_t step) {
    // NaN and anything at or below lo fall to lo. For example, 301.4 points rounds to 301 and then
    // up to 304 with a step of 16.
    const float rounded = std::round(points);
    std::uint64_t side = lo;
    if (rounded >= static_cast<float>(hi)) {
        side = hi;
    } else if (rounded > static_cast<float>(lo)) {
        side = static_cast<std::uint64_t>(rounded);
    }
    // Rounding up to a multiple of step lets slightly different sizes share one key.
    return (side + step - 1) / step * step;
}

void mix(std::size_t& h, std::uint64_t value) {
    h ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (h << 12) + (h >> 4);
}

}  // namespace

std::size_t SpectrogramTileKeyHash::operator()(const SpectrogramTileKey& key) const noexcept {
    std::size_t h = 0;
    mix(h, key.asset_id);
    mix(h, key.start_frame);
    mix(h, key.end_frame);
    // Width and height are packed into one value, with height in the low 32 bits.
    mix(h, key.width << 32 | key.height);
    mix(h, key.fft_size);
    // Each level is cast to 32 unsigned bits first, so a negative floor cannot sign-extend over
    // the ceiling's half.
    mix(h, static_cast<std::uint32_t>(key.floor_tenths) |
               std::uint64_t{static_cast<std::uint32_t>(key.ceiling_tenths)} << 32);
    // The log-frequency flag takes bit 0 and the colormap the bits above it.
    mix(h, static_cast<std::uint64_t>(key.colormap) << 1 | (key.log_frequency ? 1 : 0));
    return h;
}

std::uint64_t spectrogram_tile_width(float visible_width) {
    return tile_side(visible_width, 32, 768, 16);
}

std::uint64_t spectrogram_tile_height(float rect_height) {
    return tile_side(rect_height, 32, 256, 8);
}

std::int32_t spectrogram_tenths(float db) {
    // Levels are kept in tenths of a dB, so near-equal settings share a key: -60.04 dB becomes
    // -600.
    const float tenths = std::round(db * 10.0f);
    if (std::isnan(tenths))
        return 0;
    // The sliders keep levels within -120..0 dB; anything else saturates.
    if (tenths <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (tenths >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(tenths);
}

SpectrogramTileKey spectrogram_tile_key(std::uint64_t asset_id, std::uint64_t start_frame,
                                        std::uint64_t end_frame, float visible_width,
                                        float rect_height,
                                        const dsp::SpectrogramSettings& settings) {
    return SpectrogramTileKey{
        asset_id,
        start_frame,
        end_frame,
        spectrogram_tile_width(visible_width),
        spectrogram_tile_height(rect_height),
        settings.fft_size,
        spectrogram_tenths(settings.floor_db),
        spectrogram_tenths(settings.ceiling_db),
        settings.colormap,
        settings.log_frequency,
    };
}

SpectrogramPaint request_spectrogram_tile(SpectrogramTileCache& cache, gui::Gui& gui,
                                          const core::AssetRef& asset, std::uint64_t start_frame,
                                          std::uint64_t end_frame, float visible_width,
                                          gui::Rect rect, const dsp::SpectrogramSettings& settings,
                                          const gui::Painter& painter,
                                          const ThemePalette& palette) {
    // With no asset or an empty frame range there is nothing to render, so only the placeholder is
    // painted.
    if (!asset || end_frame <= start_frame) {
        painter.rect_filled(rect, 0.0f, palette.groove);
        ++cache.stand_in_paints;
        return SpectrogramPaint::Placeholder;
    }
    const SpectrogramTileKey key = spectrogram_tile_key(asset->id(), start_frame, end_frame,
                                                        visible_width, rect.height(), settings);
    if (auto it = cache.ready.find(key); it != cache.ready.end()) {
        painter.image(it->second, rect);
        ++cache.own_paints;
        return SpectrogramPaint::Own;
    }
    // A key already pending is not started twice. At the pending limit no job starts, and a later
    // request tries again.
    if (!cache.pending.contains(key) && cache.pending.size() < SpectrogramTileCache::kMaxPending) {
        cache.pending.insert(key);
        ++cache.jobs_started;
        // The job carries the sender its result returns through and the GUI's repaint handle.
        spawn_spectrogram_tile_job(
            SpectrogramTileJob{cache.tile_sender, settings, key, asset, gui.repaint_handle()});
    }
    // While the job runs, the asset's most recent tile is stretched over the rect, even though it
    // may cover other frames.
    if (auto it = cache.last_by_asset.find(key.asset_id); it != cache.last_by_asset.end()) {
        painter.image(it->second.texture, rect);
        ++cache.stand_in_paints;
        return SpectrogramPaint::Fallback;
    }
    painter.rect_filled(rect, 0.0f, palette.groove);
    ++cache.stand_in_paints;
    return SpectrogramPaint::Placeholder;
}

void store_spectrogram_tile(SpectrogramTileCache& cache, SpectrogramTileResult result) {
    const SpectrogramTileKey& key = result.key;
    // Pending is cleared before any check, so a rejected result frees its key for a new request.
    cache.pending.erase(key);
    // A failed job's empty pixels, or a count that does not fit the key: the
    // key is free again and the next request starts it anew.
    if (key.width == 0 || key.height == 0 ||
        key.width > std::numeric_limits<std::uint32_t>::max() ||
        key.height > std::numeric_limits<std::uint32_t>::max() ||
        result.pixels.size() / 4 != key.width * key.height || result.pixels.size() % 4 != 0)
        return;
    gui::Texture texture =
        cache.textures.upload_rgba(static_cast<std::uint32_t>(key.width),
                                   static_cast<std::uint32_t>(key.height), result.pixels);
    // A failed upload stores nothing; the key is no longer pending, so the next request starts it
    // again.
    if (!texture)
        return;
    ++cache.tiles_stored;
    // Every stored tile becomes the asset's fallback, including one that replaces an existing
    // entry.
    cache.last_by_asset[key.asset_id] = LatestAssetTile{key.start_frame, key.end_frame, texture};
    if (auto it = cache.ready.find(key); it != cache.ready.end()) {
        // Replacing a key already present leaves its place in the eviction order unchanged.
        it->second = std::move(texture);
        return;
    }
    // Eviction is first in, first out by insertion and continues until there is room for one more
    // tile.
    while (cache.ready.size() >= cache.max_ready && !cache.insertion_order.empty()) {
        cache.ready.erase(cache.insertion_order.front());
        cache.insertion_order.pop_front();
    }
    cache.insertion_order.push_back(key);
    cache.ready.emplace(key, std::move(texture));
}

void drain_spectrogram_tiles(SpectrogramTileCache& cache) {
    // Takes every waiting result without blocking. Until this runs, finished tiles are neither
    // painted nor removed from pending.
    while (auto result = cache.tile_receiver.try_receive())
        store_spectrogram_tile(cache, std::move(*result));
}

void clear_spectrogram_cache(SpectrogramTileCache& cache) {
    // Pending keys and running jobs are kept, so their results are still stored when drained.
    cache.ready.clear();
    cache.last_by_asset.clear();
    cache.insertion_order.clear();
}

void clear_spectrogram_cache(App& app) {
    clear_spectrogram_cache(app.spectrogram_cache);
}

}  // namespace quillet::ui

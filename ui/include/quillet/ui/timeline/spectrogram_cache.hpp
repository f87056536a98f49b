// The spectrogram tiles the timeline paints in Spectrogram and Split views.
//
// A tile is the spectrogram of one asset over one range of its frames, at one
// pixel size and one set of display settings. The canvas asks for the tile of
// every visible clip every frame: a ready tile is painted at once; a missing
// one is computed by `spectrogram_tile_job` on the worker pool (at most 8 run
// or wait at a time) while the asset's latest tile stands in, stretched.
// Finished tiles come back over the cache's own channel; the frame stores
// them as textures before it applies any other background result, keeping at
// most 32, the oldest stored going first.
//
// Interface thread only: the cache and its textures are never seen by a job,
// which gets copies of the settings and key, a reference to the asset, the
// sending end and the window's repaint handle.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "quillet/base/channel.hpp"
#include "quillet/core/asset.hpp"
#include "quillet/dsp/spectrogram_settings.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/painter.hpp"
#include "quillet/gui/texture.hpp"
#include "quillet/ui/theme/theme.hpp"

namespace quillet::gui {
class Gui;
}

namespace quillet::ui {

struct App;

// What a tile shows. Two keys are the same tile when every field is equal.
struct SpectrogramTileKey {
    std::uint64_t asset_id = 0;
    std::uint64_t start_frame = 0;
    std::uint64_t end_frame = 0;  // exclusive
    std::uint64_t width = 0;      // pixels
    std::uint64_t height = 0;
    std::uint64_t fft_size = 0;
    std::int32_t floor_tenths = 0;  // of a dB
    std::int32_t ceiling_tenths = 0;
    dsp::Colormap colormap = dsp::Colormap::Magma;
    bool log_frequency = true;
    friend bool operator==(const SpectrogramTileKey&, const SpectrogramTileKey&) = default;
};

struct SpectrogramTileKeyHash {
    std::size_t operator()(const SpectrogramTileKey& key) const noexcept;
};

// A finished tile: width x height pixels of straight-alpha RGBA, rows from the
// top. Empty pixels when the job failed.
struct SpectrogramTileResult {
    std::vector<std::uint8_t> pixels;
    SpectrogramTileKey key;
};

using SpectrogramTileSender = base::Sender<SpectrogramTileResult>;

// The most recently stored tile of an asset, whatever range it shows.
struct LatestAssetTile {
    std::uint64_t start_frame = 0;
    std::uint64_t end_frame = 0;
    gui::Texture texture;
};

struct SpectrogramTileCache {
    static constexpr std::size_t kMaxPending = 8;

    SpectrogramTileCache() : SpectrogramTileCache(base::make_channel<SpectrogramTileResult>()) {}

    SpectrogramTileSender tile_sender;
    base::Receiver<SpectrogramTileResult> tile_receiver;
    // Keys of `ready`, oldest stored first.
    std::deque<SpectrogramTileKey> insertion_order;
    std::unordered_map<SpectrogramTileKey, gui::Texture, SpectrogramTileKeyHash> ready;
    std::unordered_map<std::uint64_t, LatestAssetTile> last_by_asset;
    // Started and not yet taken from the channel: never started twice.
    std::unordered_set<SpectrogramTileKey, SpectrogramTileKeyHash> pending;
    std::size_t max_ready = 32;
    // Where stored tiles are uploaded: the window's texture service.
    gui::Textures textures;
    // Figures for measurements: jobs started, tiles stored as textures, and
    // requests that painted their own tile or something standing in for it.
    std::uint64_t jobs_started = 0;
    std::uint64_t tiles_stored = 0;
    std::uint64_t own_paints = 0;
    std::uint64_t stand_in_paints = 0;

  private:
    explicit SpectrogramTileCache(
        std::pair<SpectrogramTileSender, base::Receiver<SpectrogramTileResult>> channel)
        : tile_sender(std::move(channel.first)), tile_receiver(std::move(channel.second)) {}
};

// ---- the rules, as plain functions ----

// A tile's width for a visible width in points: rounded half away from zero,
// limited to 32..768, then rounded up to a multiple of 16 (a width that is not
// a number counts as 32).
std::uint64_t spectrogram_tile_width(float visible_width);
// Its height for a rectangle's height: rounded, limited to 32..256, then up to
// a multiple of 8.
std::uint64_t spectrogram_tile_height(float rect_height);
// A level in tenths of a dB, rounded half away from zero (a level that is not
// a number counts as 0).
std::int32_t spectrogram_tenths(float db);
SpectrogramTileKey spectrogram_tile_key(std::uint64_t asset_id, std::uint64_t start_frame,
                                        std::uint64_t end_frame, float visible_width,
                                        float rect_height,
                                        const dsp::SpectrogramSettings& settings);

// What a request painted.
enum class SpectrogramPaint {
    Placeholder,  // the groove colour: an empty range, or no tile of the asset yet
    Fallback,     // the asset's latest tile, stretched
    Own,          // this clip's own tile
};

// Paints the spectrogram of frames [start, end) of `asset` into `rect`, whose
// visible width is `visible_width` points, and starts its job when it is
// neither ready nor pending and fewer than 8 are pending. `gui` gives the
// repaint handle the job wakes the window with.
SpectrogramPaint request_spectrogram_tile(SpectrogramTileCache& cache, gui::Gui& gui,
                                          const core::AssetRef& asset, std::uint64_t start_frame,
                                          std::uint64_t end_frame, float visible_width,
                                          gui::Rect rect, const dsp::SpectrogramSettings& settings,
                                          const gui::Painter& painter, const ThemePalette& palette);

// Takes a finished tile: releases its key, then uploads and keeps it unless
// its pixel count is wrong or the upload failed.
void store_spectrogram_tile(SpectrogramTileCache& cache, SpectrogramTileResult result);

// Stores every tile waiting in the channel, in arrival order.
void drain_spectrogram_tiles(SpectrogramTileCache& cache);

// Drops every stored tile and the assets' latest ones. Jobs still running keep
// their keys pending: their tiles are stored when they arrive.
void clear_spectrogram_cache(SpectrogramTileCache& cache);
// The same for the application's cache (the audio under the tiles changed,
// or the display settings did).
void clear_spectrogram_cache(App& app);

}  // namespace quillet::ui

// The background job that computes one spectrogram tile, and the pieces it is
// made of, callable directly (tests and measurements do).
//
// The job reads the asset through its memory map one window of frames at a
// time, down-mixed to mono as it goes: what it allocates is the tile's pixels
// and one transform's buffers per worker, never anything that grows with the
// range, so a ten-hour clip zoomed out costs what a ten-second one does.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/dsp/spectrogram.hpp"
#include "quillet/dsp/spectrogram_settings.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/timeline/spectrogram_cache.hpp"

namespace quillet::ui {

// The 256 colours of a colour map, from its stops. Built once; safe to read
// from any thread.
const dsp::ColorTable& spectrogram_color_table(dsp::Colormap colormap);

// Frames [first, first + out.size()) of the asset as mono: one channel as it
// is, two as (left + right) x 0.5, more as (channel 0 + channel 1) x 0.5;
// frames at or past the asset's end are 0.
void read_mono_frames(const core::Asset& asset, std::uint64_t first, std::span<float> out);

// The tile's image for `key`: width x height x 4 bytes, rows from the top.
// Throws what allocation throws.
std::vector<std::uint8_t> spectrogram_tile_pixels(const dsp::SpectrogramSettings& settings,
                                                  const SpectrogramTileKey& key,
                                                  const core::Asset& asset);

// Everything a job holds: copies and shared references only.
struct SpectrogramTileJob {
    SpectrogramTileSender sender;
    dsp::SpectrogramSettings settings;
    SpectrogramTileKey key;
    core::AssetRef asset;
    gui::RepaintHandle repaint;
};

using SpectrogramTilePainter = std::vector<std::uint8_t> (*)(const dsp::SpectrogramSettings&,
                                                             const SpectrogramTileKey&,
                                                             const core::Asset&);

// Computes the tile and sends exactly one result, then asks for a repaint. A
// failure of any kind sends the key with no pixels, which the store drops,
// releasing the key. A closed channel loses the result quietly. `paint` is
// `spectrogram_tile_pixels` except in tests that make it fail.
void spectrogram_tile_job(const SpectrogramTileJob& job,
                          SpectrogramTilePainter paint = spectrogram_tile_pixels);

// Hands the job to the worker pool; should anything still escape it there,
// the pool's failure handler sends the empty result in its place.
void spawn_spectrogram_tile_job(SpectrogramTileJob job);

}  // namespace quillet::ui

// Waveform columns: one (min, max, rms) summary of the first channel per pixel
// column of a clip's visible part, kept in a small cache keyed by what they
// summarise, and the painter that turns a column array into one triangle mesh.
//
// A clip can cover millions of frames; drawing it costs one summary per column.
// Columns covering fewer than 64 frames are computed from the raw samples,
// wider ones from the asset's peak pyramid. Assets never change, so an entry
// never goes stale: it lives until it is the least recently used of 64 or the
// timeline view is replaced. Interface thread only.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <unordered_map>
#include <vector>

#include "quillet/core/asset.hpp"
#include "quillet/core/peak_pyramid.hpp"
#include "quillet/gui/color.hpp"
#include "quillet/gui/geometry.hpp"
#include "quillet/gui/painter.hpp"

namespace quillet::ui {

struct WaveformColumnKey {
    // The asset's id, not the clip's: two clips showing the same frames of one
    // asset at the same width share an entry.
    std::uint64_t asset_id = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t columns = 0;
    friend bool operator==(const WaveformColumnKey&, const WaveformColumnKey&) = default;
};

struct WaveformColumnKeyHash {
    std::uint64_t seed = 0;
    std::size_t operator()(const WaveformColumnKey& key) const noexcept;
};

struct WaveformCacheEntry {
    WaveformColumnKey key;
    // The use counter's value at the entry's last use; unique per lookup.
    std::uint64_t stamp = 0;
    // Exactly `columns` long, or empty when there was nothing to summarise.
    std::vector<core::PeakEntry> columns;
};

class WaveformColumnCache {
  public:
    static constexpr std::size_t kCapacity = 64;
    static constexpr std::uint64_t kMaxColumns = 2000;

    // An empty cache with a fresh random hash seed.
    WaveformColumnCache();

    // The columns of `key` for `asset`, computed on a miss (evicting the least
    // recently used entry when 64 are held). The span stays valid until the
    // next lookup.
    std::span<const core::PeakEntry> lookup(const core::Asset& asset, std::uint64_t start,
                                            std::uint64_t end, std::uint64_t columns);

    std::size_t size() const { return map_.size(); }
    std::uint64_t use_counter() const { return use_counter_; }
    bool contains(const WaveformColumnKey& key) const { return map_.count(key) != 0; }
    // Lookups that had to compute their columns, for measurements.
    std::uint64_t misses() const { return misses_; }

  private:
    std::unordered_map<WaveformColumnKey, WaveformCacheEntry, WaveformColumnKeyHash> map_;
    std::uint64_t use_counter_ = 0;
    std::uint64_t misses_ = 0;
};

// The number of columns for a visible width: rounded half away from zero
// (negative or not-a-number widths count as 0), then limited to 1..2000.
std::uint64_t waveform_column_count(float width);

// Summarises frames [start, end) of the asset's first channel into `columns`
// columns: from the raw samples while a column covers fewer than 64 frames,
// else from the finest pyramid level whose entries fit in a column. Columns
// past the audio are (0, 0, 0); `end` ≤ `start` or an empty asset gives none.
void compute_waveform_columns(const core::Asset& asset, std::uint64_t start, std::uint64_t end,
                              std::uint64_t columns, std::vector<core::PeakEntry>& out);

// The two colours the painter uses for a clip colour: the translucent peak
// colour and the opaque RMS colour.
struct WaveformColours {
    gui::Color peak;
    gui::Color rms;
};
WaveformColours waveform_colours(gui::Color colour, bool is_dark);

// Paints the columns into `rect` as one mesh: a peak bar per column (at least
// 1 point tall) and an RMS bar over it where it is taller than 0.6 points.
// Nothing for an empty array or a rectangle at most 2 high or 1 wide.
void paint_waveform_columns(const gui::Painter& painter, bool is_dark, gui::Rect rect,
                            std::span<const core::PeakEntry> columns, gui::Color colour);

// Looks the columns up (or computes them) and paints them into `rect` made 2
// points shorter at top and bottom. The colour's alpha is ignored.
void waveform_columns(float width, WaveformColumnCache& cache, const core::Asset& asset,
                      std::uint64_t start, std::uint64_t end, const gui::Painter& painter,
                      bool is_dark, gui::Color colour, gui::Rect rect);

// Appends a filled rectangle of one colour to a triangle mesh: four vertices
// and the two triangles (i, i+1, i+2) and (i, i+2, i+3).
void mesh_quad(std::vector<gui::MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
               gui::Rect rect, gui::Color colour);

}  // namespace quillet::ui

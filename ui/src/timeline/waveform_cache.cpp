/*
 * Summarises a frame range of an asset's audio into per-column peak entries and paints them as a
 * waveform. waveform_columns is the entry point. It turns a pixel width into a column count and
 * asks WaveformColumnCache::lookup for that many columns. On a miss, lookup runs
 * compute_waveform_columns into a recycled buffer. The columns then go to paint_waveform_columns.
 * The cache keys entries on asset id, start, end and column count, hashes with a seed drawn once
 * per cache, and evicts the least recently stamped entry when full. Painting builds a single mesh
 * per call, peak bars first and RMS bars over them.
 */
#include "quillet/ui/timeline/waveform_cache.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet::ui {

// Folds the four key words into the seed one after another, so field order matters: swapping start
// and end gives a different hash.
std::size_t WaveformColumnKeyHash::operator()(const WaveformColumnKey& key) const noexcept {
    // A seeded mix of the four words (splitmix64 finaliser after each).
    auto mix = [](std::uint64_t h, std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 31;
        return h;
    };
    std::uint64_t h = seed;
    h = mix(h, key.asset_id);
    h = mix(h, key.start);
    h = mix(h, key.end);
    h = mix(h, key.columns);
    return static_cast<std::size_t>(h);
}

namespace {

// Builds 64 bits from two 32-bit draws.
std::uint64_t random_seed() {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

}  // namespace

// The seed is drawn once here, so every key in this cache hashes with the same seed for the
// cache's whole life.
WaveformColumnCache::WaveformColumnCache()
    : map_(kCapacity, WaveformColumnKeyHash{random_seed()}) {}

// Not-a-number and non-positive widths fail the test and give one column. Otherwise the width is
// rounded and clamped: 300.4 gives 300, 0.3 rounds to 0 and is raised to 1, and widths beyond
// kMaxColumns are capped.
std::uint64_t waveform_column_count(float width) {
    if (!(width > 0.0f))
        return 1;
    const double rounded = std::round(static_cast<double>(width));
    return static_cast<std::uint64_t>(
        std::clamp(rounded, 1.0, static_cast<double>(WaveformColumnCache::kMaxColumns)));
}

void compute_waveform_columns(const core::Asset& asset, std::uint64_t start, std::uint64_t end,
                              std::uint64_t columns, std::vector<core::PeakEntry>& out) {
    // Clearing first means an empty or reversed range, an asset with no frames, or zero columns
    // all return an empty vector instead of stale data.
    out.clear();
    if (end <= start || asset.frames() == 0 || columns == 0)
        return;
    out.resize(columns);
    // fpc is frames per column and may be fractional; 48000 frames over 300 columns gives 160.
    const double fpc = static_cast<double>(end - start) / static_cast<double>(columns);
    const double s0 = static_cast<double>(start);
    const auto& levels = asset.peaks().levels;
    // From 64 frames per column upwards, precomputed peak levels are summarised. Below that, or
    // when the asset has no levels, each column scans raw samples.
    if (fpc >= 64.0 && !levels.empty()) {
        // The last level whose entries are no wider than a column, so each
        // column combines few entries (the coarsest when every level fits).
        const core::PeakLevel* level = &levels.front();
        for (const auto& l : levels) {
            if (static_cast<double>(l.frames_per_entry) <= fpc)
                level = &l;
        }
        // Only the first of the chosen level's entry vectors is read.
        const std::vector<core::PeakEntry>& entries = level->entries.front();
        const double n = static_cast<double>(entries.size());
        const double fpe = static_cast<double>(level->frames_per_entry);
        // Column i covers frames [p, p + fpc) and takes entries floor(p / fpe) up to ceil((p +
        // fpc) / fpe), at least one and clipped to n. With fpc 160 and fpe 64, column 1 has p =
        // 160 and takes entries 2, 3 and 4.
        for (std::uint64_t i = 0; i < columns; ++i) {
            const double p = s0 + static_cast<double>(i) * fpc;
            const double e0 = std::floor(p / fpe);
            // A column that starts past the last entry, as when end lies beyond the asset, gets an
            // empty entry.
            if (e0 >= n) {
                out[i] = {};
                continue;
            }
            const double e1 = std::min(std::max(std::ceil((p + fpc) / fpe), e0 + 1.0), n);
            const auto a = static_cast<std::size_t>(e0);
            const auto b = static_cast<std::size_t>(e1);
            // A single entry is copied as is rather than combined.
            if (b - a == 1) {
                out[i] = entries[a];
                continue;
            }
            out[i] = core::combine_peak_entries(
                std::span<const core::PeakEntry>(entries.data() + a, b - a));
        }
        return;
    }
    const std::span<const float> samples = asset.samples();
    // stride is the channel count, at least 1, so samples[f * stride] reads one sample per frame,
    // the first of frame f's group.
    const std::size_t stride = std::max<std::size_t>(asset.channels(), 1);
    const double frames = static_cast<double>(asset.frames());
    for (std::uint64_t i = 0; i < columns; ++i) {
        // Bounds are the floor and ceil of the column's fractional edges, at least one frame wide
        // and clipped to the asset. With fpc 2.5, column 0 reads frames 0 to 2 and column 1 frames
        // 2 to 4, so neighbours can share a frame.
        const double s = std::floor(s0 + static_cast<double>(i) * fpc);
        if (s >= frames) {
            out[i] = {};
            continue;
        }
        const double e = std::min(
            std::max(std::ceil(s0 + static_cast<double>(i + 1) * fpc), s + 1.0), frames);
        const auto a = static_cast<std::size_t>(s);
        const auto b = static_cast<std::size_t>(e);
        float lo = std::numeric_limits<float>::infinity();
        float hi = -std::numeric_limits<float>::infinity();
        double sum = 0.0;
        for (std::size_t f = a; f < b; ++f) {
            const float x = samples[f * stride];
            // NaN samples are left out of the minimum, maximum and sum of squares.
            if (std::isnan(x))
                continue;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            sum += static_cast<double>(x) * x;
        }
        // The entry holds the minimum, the maximum and the root mean square over the column's
        // frame span.
        out[i] = {lo, hi, static_cast<float>(std::sqrt(sum / static_cast<double>(b - a)))};
    }
}

// Every call takes a new stamp, so a larger stamp means more recent use. A hit refreshes its stamp
// and returns the stored columns unchanged.
std::span<const core::PeakEntry> WaveformColumnCache::lookup(const core::Asset& asset,
                                                             std::uint64_t start, std::uint64_t end,
                                                             std::uint64_t columns) {
    const std::uint64_t stamp = ++use_counter_;
    const WaveformColumnKey key{asset.id(), start, end, columns};
    if (auto it = map_.find(key); it != map_.end()) {
        it->second.stamp = stamp;
        // The span points into the cached entry and stays meaningful only until a later lookup
        // evicts that entry.
        return it->second.columns;
    }
    // misses_ counts only the lookups that compute columns; hits are not counted.
    ++misses_;
    std::vector<core::PeakEntry> buffer;
    if (map_.size() >= kCapacity) {
        // Eviction is a linear scan for the smallest stamp, done only on a miss with the map
        // already at kCapacity.
        auto oldest = map_.begin();
        for (auto it = map_.begin(); it != map_.end(); ++it) {
            if (it->second.stamp < oldest->second.stamp)
                oldest = it;
        }
        // The evicted entry's buffer is reused for the new one.
        buffer = std::move(oldest->second.columns);
        map_.erase(oldest);
    } else {
        buffer.reserve(columns);
    }
    // compute_waveform_columns clears and resizes the buffer, so none of the evicted entry's
    // values survive, while its allocation can be kept.
    compute_waveform_columns(asset, start, end, columns, buffer);
    // The key was not found above and only a different entry was erased, so this emplace always
    // inserts.
    auto [it, inserted] = map_.emplace(key, WaveformCacheEntry{key, stamp, std::move(buffer)});
    (void)inserted;
    return it->second.columns;
}

// Dark themes use alpha 145 and light themes 135. The peak colour is premultiplied by it, so a
// channel of 200 at alpha 145 becomes round(200 × 145 / 255) = 114.
WaveformColours waveform_colours(gui::Color colour, bool is_dark) {
    const std::uint8_t alpha = is_dark ? 145 : 135;
    auto premul = [alpha](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround(static_cast<double>(c) * alpha / 255.0));
    };
    WaveformColours out;
    out.peak = gui::Color::from_premultiplied(premul(colour.r), premul(colour.g), premul(colour.b),
                                              alpha);
    // RMS bars are opaque. On dark themes each channel is raised by 45 and capped at 255; on light
    // themes it is scaled by 0.78 and truncated, so 200 becomes 156.
    if (is_dark) {
        auto up = [](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::min(static_cast<int>(c) + 45, 255));
        };
        out.rms = gui::Color::rgb(up(colour.r), up(colour.g), up(colour.b));
    } else {
        auto down = [](std::uint8_t c) {
            return static_cast<std::uint8_t>(static_cast<float>(c) * 0.78f);
        };
        out.rms = gui::Color::rgb(down(colour.r), down(colour.g), down(colour.b));
    }
    return out;
}

void mesh_quad(std::vector<gui::MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
               gui::Rect rect, gui::Color colour) {
    // Indices start at the current vertex count, so quads appended to the same buffers keep
    // referring to their own four corners. The two triangles share the min-to-max diagonal.
    const auto i = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({{rect.min.x, rect.min.y}, colour});
    vertices.push_back({{rect.max.x, rect.min.y}, colour});
    vertices.push_back({{rect.max.x, rect.max.y}, colour});
    vertices.push_back({{rect.min.x, rect.max.y}, colour});
    indices.insert(indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

void paint_waveform_columns(const gui::Painter& painter, bool is_dark, gui::Rect rect,
                            std::span<const core::PeakEntry> columns, gui::Color colour) {
    // Nothing is drawn when there are no columns, the rect is 2 px tall or less, or it is 1 px
    // wide or less.
    if (columns.empty() || rect.height() <= 2.0f || rect.width() <= 1.0f)
        return;
    const WaveformColours c = waveform_colours(colour, is_dark);
    const float n = static_cast<float>(columns.size());
    const float cw = rect.width() / n;
    const float cy = (rect.min.y + rect.max.y) / 2;
    // Full scale reaches 46% of the height on each side of the centre line; values outside −1..1
    // are clamped below.
    const float hh = rect.height() * 0.46f;
    // Bars are at least 1 px wide: with 600 columns in 300 px, cw is 0.5, yet each bar spans 1 px
    // and overlaps its neighbour.
    const float hw = std::max(cw, 1.0f) / 2;
    // One mesh per call keeps the draw calls low; the buffers are reused from
    // call to call on the interface thread.
    thread_local std::vector<gui::MeshVertex> vertices;
    thread_local std::vector<std::uint32_t> indices;
    vertices.clear();
    indices.clear();
    // Each column adds at most two quads, which is 8 vertices and 12 indices.
    vertices.reserve(columns.size() * 8);
    indices.reserve(columns.size() * 12);
    auto column_x = [&](std::size_t i, float& x0, float& x1) {
        const float cx = rect.min.x + cw * (static_cast<float>(i) + 0.5f);
        x0 = std::max(cx - hw, rect.min.x);
        x1 = std::min(cx + hw, rect.max.x);
    };
    for (std::size_t i = 0; i < columns.size(); ++i) {
        float x0 = 0.0f;
        float x1 = 0.0f;
        column_x(i, x0, x1);
        // Y grows downwards, so the maximum gives the top. The bottom stays at least 1 px below
        // it, so a silent column still shows a line.
        const float top = cy - hh * std::clamp(columns[i].max, -1.0f, 1.0f);
        const float bottom = std::max(cy - hh * std::clamp(columns[i].min, -1.0f, 1.0f), top + 1.0f);
        mesh_quad(vertices, indices, {{x0, top}, {x1, bottom}}, c.peak);
    }
    // This pass runs after the peak pass, so the RMS quads sit over the peaks within the single
    // mesh.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const float h = hh * std::clamp(columns[i].rms, 0.0f, 1.0f);
        // Bars with a half-height of 0.6 px or less, and NaN heights, are skipped.
        if (!(h > 0.6f))
            continue;
        float x0 = 0.0f;
        float x1 = 0.0f;
        column_x(i, x0, x1);
        mesh_quad(vertices, indices, {{x0, cy - h}, {x1, cy + h}}, c.rms);
    }
    painter.mesh(vertices, indices);
}

void waveform_columns(float width, WaveformColumnCache& cache, const core::Asset& asset,
                      std::uint64_t start, std::uint64_t end, const gui::Painter& painter,
                      bool is_dark, gui::Color colour, gui::Rect rect) {
    // The column count comes from width, not from rect, so the caller sets the resolution. The
    // painted area is rect inset by 2 px at top and bottom.
    const std::uint64_t columns = waveform_column_count(width);
    const std::span<const core::PeakEntry> data = cache.lookup(asset, start, end, columns);
    const gui::Rect inner{{rect.min.x, rect.min.y + 2.0f}, {rect.max.x, rect.max.y - 2.0f}};
    paint_waveform_columns(painter, is_dark, inner, data, colour);
}

}  // namespace quillet::ui

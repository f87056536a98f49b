// Runs on the mixer thread: no allocation, lock or logging.
#include "live_meters.hpp"

#include <algorithm>
#include <cmath>

namespace quillet::engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Loudness of a mean square: -0.691 + 10·log10, clamped to -70..+6.
float loudness_of_power(double power) noexcept {
    // A mean square of 1.0 gives -0.691; a power of 0 gives log10 of minus infinity, which the
    // clamp turns into -70.
    const double l = 10.0 * std::log10(power) - 0.691;
    return static_cast<float>(std::clamp(l, -70.0, 6.0));
}

// States that fall below 1e-24 become 0 (no denormal crawl); so do NaN ones.
inline float flush(float s) noexcept {
    return std::fabs(s) >= 1e-24f ? s : 0.0f;
}

// One biquad in transposed direct form II for one channel. The output uses the old s1, then both
// states are rewritten from the same input and output. The caller passes the left or right state
// pair, and both channels share the coefficients.
inline float run_stage(KWeightingStage& k, float x, float& s1, float& s2) noexcept {
    const float y = k.b0 * x + s1;
    s1 = flush(k.b1 * x - k.a1 * y + s2);
    s2 = flush(k.b2 * x - k.a2 * y);
    return y;
}

inline float finite_or_zero(float x) noexcept {
    return std::isfinite(x) ? x : 0.0f;
}

std::uint32_t pack_scope_sample(float x) noexcept {
    const float c = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
    const long v = std::clamp(std::lround(c), -32768L, 32767L);
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
}

}  // namespace

// Cookbook high-shelf coefficients divided by a0, so the filter runs with an implied a0 of 1. The
// corner is capped at 0.495·fs so w0 stays below π at low rates.
KWeightingStage KWeightingStage::shelf(float fs) noexcept {
    const float f0 = std::min(1681.97f, 0.495f * fs);
    const float a = 1.2589254f;
    const float w0 = 2.0f * kPi * f0 / fs;
    const float cw = std::cos(w0);
    const float alpha = std::sin(w0) / 1.41435f;
    const float two_sqrt_a_alpha = 2.244037f * alpha;
    const float a0 = (a + 1.0f) - (a - 1.0f) * cw + two_sqrt_a_alpha;
    KWeightingStage k;
    k.b0 = a * ((a + 1.0f) + (a - 1.0f) * cw + two_sqrt_a_alpha) / a0;
    k.b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cw) / a0;
    k.b2 = a * ((a + 1.0f) + (a - 1.0f) * cw - two_sqrt_a_alpha) / a0;
    k.a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * cw) / a0;
    k.a2 = ((a + 1.0f) - (a - 1.0f) * cw - two_sqrt_a_alpha) / a0;
    return k;
}

// Cookbook second-order high-pass, normalised by a0 like the shelf. b2 equals b0 because the
// numerator is symmetric.
KWeightingStage KWeightingStage::high_pass(float fs) noexcept {
    const float f0 = std::min(38.135f, 0.495f * fs);
    const float w0 = 2.0f * kPi * f0 / fs;
    const float cw = std::cos(w0);
    const float alpha = std::sin(w0) / 1.000654f;
    const float a0 = 1.0f + alpha;
    KWeightingStage k;
    k.b0 = (1.0f + cw) / 2.0f / a0;
    k.b1 = -(1.0f + cw) / a0;
    k.b2 = k.b0;
    k.a1 = -2.0f * cw / a0;
    k.a2 = (1.0f - alpha) / a0;
    return k;
}

float true_peak_display_db(float linear) noexcept {
    // 1.0 gives 0 dB, 0.5 about -6.02 dB, and 4.0 about +12.04, clamped to +12. Anything at or
    // below 1e-6, zero included, reads -70 after the clamp.
    const float db = linear > 1e-6f ? 20.0f * std::log10(linear) : -120.0f;
    return std::clamp(db, -70.0f, 12.0f);
}

LiveMeters::LiveMeters() noexcept {
    design(48000.0f);
}

void LiveMeters::design(float rate) noexcept {
    rate_ = rate;
    shelf_ = KWeightingStage::shelf(rate);
    high_pass_ = KWeightingStage::high_pass(rate);
    // A loudness block is 100 ms of frames, at least 64. 48 kHz gives 4800 and 44.1 kHz gives
    // 4410, while a 400 Hz rate would give 40 and be raised to 64.
    block_frames_ = std::max<std::size_t>(static_cast<std::size_t>(std::lround(0.1f * rate)), 64);
}

void LiveMeters::clear_loudness() noexcept {
    shelf_.clear();
    high_pass_.clear();
    block_sum_ = 0.0;
    block_count_ = 0;
    short_term_first_ = 0;
    short_term_size_ = 0;
    // Ring, histogram and block sum all empty, so later short-term and integrated values come only
    // from audio after this call.
    histogram_.fill(Bin{});
    short_term_lufs_ = kLoudnessFloor;
    integrated_lufs_ = kLoudnessFloor;
}

void LiveMeters::follow_rate(dsp::SpectrumAnalyzer& analyzer, float rate) noexcept {
    analyzer.set_sample_rate(rate);
    // A drift of 1 Hz or less keeps the current filters and loudness history.
    if (std::fabs(rate_ - rate) > 1.0f) {
        design(rate);
        clear_loudness();
    }
    corr_rate_ = rate;
}

void LiveMeters::finish_loudness_block() noexcept {
    // block_count_ is at least 1 here, because measure calls this only after incrementing it. p is
    // the mean per frame of both channels' squares summed.
    const double p = block_sum_ / static_cast<double>(block_count_);
    block_sum_ = 0.0;
    block_count_ = 0;
    const std::size_t cap = short_term_blocks_.size();
    // With 30 blocks held, the oldest is dropped before the new one goes in, so the ring never
    // exceeds kShortTermBlocks although the array has 32 slots.
    if (short_term_size_ == kShortTermBlocks) {
        short_term_first_ = (short_term_first_ + 1) % cap;
        --short_term_size_;
    }
    short_term_blocks_[(short_term_first_ + short_term_size_) % cap] = p;
    ++short_term_size_;

    double sum = 0.0;
    for (std::size_t i = 0; i < short_term_size_; ++i)
        sum += short_term_blocks_[(short_term_first_ + i) % cap];
    const double mean = sum / static_cast<double>(short_term_size_);
    // Short-term is the mean power of up to 30 blocks (3 s); until 30 exist it averages those
    // there are.
    short_term_lufs_ = mean <= 1e-10 ? kLoudnessFloor : loudness_of_power(mean);

    // A momentary window needs four blocks (400 ms); until then the histogram and integrated value
    // stay untouched.
    if (short_term_size_ < 4)
        return;
    double newest4 = 0.0;
    for (std::size_t i = short_term_size_ - 4; i < short_term_size_; ++i)
        newest4 += short_term_blocks_[(short_term_first_ + i) % cap];
    const double m = newest4 * 0.25;
    if (!(m > 1e-10))
        return;
    double momentary = std::max(10.0 * std::log10(m) - 0.691, -70.0);
    if (momentary > 6.0)
        momentary = 6.0;
    // A window clamped to -70 fails the absolute gate and never enters the histogram.
    if (!(momentary > -70.0))
        return;
    // Bins are 0.5 LU wide from -70, so a momentary -23 lands in bin 94. The +6 cap lands in bin
    // 152, so the cap at the last bin is only a guard.
    const auto bin = std::min<std::size_t>(static_cast<std::size_t>((momentary + 70.0) * 2.0),
                                           kHistogramBins - 1);
    histogram_[bin].count += 1;
    histogram_[bin].energy += m;

    std::uint64_t n = 0;
    double e = 0.0;
    for (const Bin& b : histogram_) {
        n += b.count;
        e += b.energy;
    }
    // n is at least 1, since a bin was just counted. Bins hold raw mean powers, so this is an
    // energy mean.
    const double ungated = e / static_cast<double>(n);
    // The relative gate sits 10 LU below the loudness of the mean power of every counted window.
    const double gate = ungated <= 1e-10 ? -80.0 : loudness_of_power(ungated) - 10.0;
    std::uint64_t gated_n = 0;
    double gated_e = 0.0;
    for (std::size_t i = 0; i < kHistogramBins; ++i) {
        if (histogram_[i].count == 0)
            continue;
        // A whole bin passes or fails by its centre, so a window up to 0.25 LU below the gate can
        // still be counted.
        const double centre = -70.0 + (static_cast<double>(i) + 0.5) / 2.0;
        if (centre >= gate) {
            gated_n += histogram_[i].count;
            gated_e += histogram_[i].energy;
        }
    }
    if (gated_n == 0)
        return;
    const double gated = gated_e / static_cast<double>(gated_n);
    integrated_lufs_ = gated <= 1e-10 ? kLoudnessFloor : loudness_of_power(gated);
}

void LiveMeters::measure(std::span<const float> left, std::span<const float> right) noexcept {
    // Samples beyond the shorter span are ignored.
    const std::size_t n = std::min(left.size(), right.size());

    // Loudness.
    for (std::size_t i = 0; i < n; ++i) {
        const float xl = finite_or_zero(left[i]);
        const float xr = finite_or_zero(right[i]);
        // Shelf first, then high-pass, each stage with its own state pair per channel.
        const float yl = run_stage(high_pass_, run_stage(shelf_, xl, shelf_.s1_l, shelf_.s2_l),
                                   high_pass_.s1_l, high_pass_.s2_l);
        const float yr = run_stage(high_pass_, run_stage(shelf_, xr, shelf_.s1_r, shelf_.s2_r),
                                   high_pass_.s1_r, high_pass_.s2_r);
        const double dl = yl;
        const double dr = yr;
        block_sum_ += dl * dl + dr * dr;
        // A loudness block can end anywhere inside this call, and counting resumes with the next
        // frame, so loudness blocks do not line up with mixer blocks.
        if (++block_count_ >= block_frames_)
            finish_loudness_block();
    }

    // True peak: the hold falls by about 1.1 dB per block without a new peak.
    float t = 0.0f;
    // t is the highest detector output of this call; detector_ keeps its own state across calls.
    for (std::size_t i = 0; i < n; ++i)
        t = std::max(t, detector_.process(finite_or_zero(left[i]), finite_or_zero(right[i])));
    true_peak_hold_ = t > true_peak_hold_ ? t : true_peak_hold_ * 0.88f;
    // The highest value is never lowered here; only reset clears it.
    if (t > true_peak_max_)
        true_peak_max_ = t;

    // Correlation: running averages with a 0.15 s time constant.
    const double c = std::exp(-1.0 / (static_cast<double>(corr_rate_) * 0.15));
    const double d = 1.0 - c;
    for (std::size_t i = 0; i < n; ++i) {
        const double l = finite_or_zero(left[i]);
        const double r = finite_or_zero(right[i]);
        corr_lr_ = c * corr_lr_ + d * l * r;
        corr_ll_ = c * corr_ll_ + d * l * l;
        corr_rr_ = c * corr_rr_ + d * r * r;
    }
    // The smoothed cross term over the geometric mean of the smoothed powers, clamped to -1..1.
    // When the powers are near zero, the last value fades by 0.85 per call instead.
    const double norm = std::sqrt(corr_rr_ * corr_ll_);
    if (norm > 1e-10)
        correlation_ = static_cast<float>(std::clamp(corr_lr_ / norm, -1.0, 1.0));
    else
        correlation_ *= 0.85f;

    // Scope: 96 points spread over the block.
    if (n == 0)
        return;
    for (std::size_t k = 0; k < kScopePointCount; ++k) {
        // k·n/kScopePointCount always stays below n. With n = 512 and 96 points, steps are 5 or 6
        // frames and the last point reads frame 506.
        const std::size_t f = k * n / kScopePointCount;
        scope_[k] = (pack_scope_sample(finite_or_zero(left[f])) << 16) |
                    pack_scope_sample(finite_or_zero(right[f]));
    }
}

void LiveMeters::publish(const dsp::SpectrumAnalyzer& analyzer, const MeterReadings& readings,
                         EngineShared& shared) const noexcept {
    // Relaxed stores give no order between fields, so a reader can pair values from different
    // blocks.
    constexpr auto relaxed = std::memory_order_relaxed;
    shared.track_gr_db.store(readings.track_gr, relaxed);
    shared.master_comp_gr_db.store(readings.master_comp_gr, relaxed);
    shared.limiter_gr_db.store(readings.limiter_gr, relaxed);
    shared.latency_ms.store(readings.latency_ms, relaxed);
    const auto& levels = analyzer.levels();
    for (std::size_t b = 0; b < kSpectrumBandCount; ++b)
        shared.spectrum_bands[b].store(levels[b], relaxed);
    shared.short_term_lufs.store(short_term_lufs_, relaxed);
    shared.integrated_lufs.store(integrated_lufs_, relaxed);
    // Only the published value is in dB; true_peak_hold_ stays linear.
    shared.true_peak_dbtp.store(true_peak_display_db(true_peak_hold_), relaxed);
    shared.true_peak_max_dbtp.store(true_peak_display_db(true_peak_max_), relaxed);
    shared.correlation.store(correlation_, relaxed);
    for (std::size_t k = 0; k < kScopePointCount; ++k)
        shared.scope_points[k].store(scope_[k], relaxed);
}

void LiveMeters::reset() noexcept {
    clear_loudness();
    detector_.reset();
    // Correlation and scope are left as they are.
    true_peak_hold_ = 0.0f;
    true_peak_max_ = 0.0f;
}

bool LiveMeters::decay_stopped(dsp::SpectrumAnalyzer& analyzer, EngineShared& shared) noexcept {
    constexpr auto relaxed = std::memory_order_relaxed;
    auto& levels = analyzer.levels();
    bool bands_rest = true;
    for (float& level : levels) {
        // Each call drops every band 2.2 dB, down to kSpectrumFloorDb; a band counts as resting at
        // -95.9 dB or below.
        level = std::max(level - 2.2f, kSpectrumFloorDb);
        bands_rest = bands_rest && level <= -95.9f;
    }
    // 0.84 per call is about -1.5 dB; below 1e-5 the hold is cut to zero so it can reach rest.
    true_peak_hold_ *= 0.84f;
    if (true_peak_hold_ < 0.00001f)
        true_peak_hold_ = 0.0f;
    // The smoothed sums fade as well, so measure resumes from small values.
    corr_lr_ *= 0.8;
    corr_ll_ *= 0.8;
    corr_rr_ *= 0.8;
    correlation_ *= 0.82f;
    if (std::fabs(correlation_) < 0.01f)
        correlation_ = 0.0f;
    scope_.fill(0);

    for (std::size_t b = 0; b < kSpectrumBandCount; ++b)
        shared.spectrum_bands[b].store(levels[b], relaxed);
    const float tp_db = true_peak_display_db(true_peak_hold_);
    shared.true_peak_dbtp.store(tp_db, relaxed);
    shared.correlation.store(correlation_, relaxed);
    for (auto& point : shared.scope_points)
        point.store(0, relaxed);
    // No audio, no gain reduction: every reduction meter falls back, the
    // metered track's compressor too.
    shared.track_gr_db.store(0.0f, relaxed);
    shared.master_comp_gr_db.store(0.0f, relaxed);
    shared.limiter_gr_db.store(0.0f, relaxed);

    // Rest needs the shown true peak at its -70 floor; true_peak_max_ is not decayed and plays no
    // part.
    return std::fabs(correlation_) <= 0.0001f && bands_rest && tp_db <= -69.9f;
}

}  // namespace quillet::engine

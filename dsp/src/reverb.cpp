/*
 * Stereo reverberator: both channels are summed and scaled, optionally pre-delayed, and fed
 * through eight parallel damped combs and then four series all-passes per side. The result is
 * mixed back with the dry signal. update records the settings and, only while enabled, rebuilds
 * buffers whose lengths scale the 44.1 kHz tunings to the rate. process does nothing until a
 * rebuild has happened. It works in 128-frame chunks on stack buffers and walks each filter bank
 * in segments that end where any buffer wraps. reset_signal_state clears the audio memory but
 * keeps the buffer sizes.
 */
#include "quillet/dsp/reverb.hpp"

#include <algorithm>
#include <cmath>

#include "quillet/base/numeric.hpp"
#include "signal_guard.hpp"

namespace quillet::dsp {

namespace {
// Rates below this, or NaN, are raised to it by at_least, so buffer lengths and the pre-delay have
// a floor.
constexpr float kMinRate = 8000.0f;
// The classic tunings in samples at 44100 Hz; the right channel is `kSpread`
// samples longer for decorrelation.
constexpr std::array<int, 8> kCombTunings = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllpassTunings = {556, 441, 341, 225};
constexpr int kSpread = 23;
// These floors keep every line non-empty: an empty buffer would make segment_length return 0, and
// the run loops would never advance.
constexpr std::size_t kMinComb = 16;
constexpr std::size_t kMinAllpass = 8;
constexpr std::size_t kMinPreDelay = 64;
// This gives 110 ms of line, more than the 80 ms pre-delay maximum; at 48000 Hz that is ceil(5280)
// = 5280 frames.
constexpr double kPreDelaySeconds = 0.11;
constexpr float kInputGain = 0.018f;
constexpr float kAllpassFeedback = 0.5f;

// At 48000 Hz, s ≈ 1.0884, so the 1116 comb becomes round(1214.7) = 1215 samples.
std::size_t scaled(int tuning, double s) {
    return base::saturating_cast<std::size_t>(std::round(tuning * s));
}
}  // namespace

// Buffers stay empty until an enabled update calls rebuild, so process does nothing before that.
Reverb::Reverb(float rate) : rate_(at_least(rate, kMinRate)) {}

void Reverb::update(const settings::ReverbConfig& config, float rate) {
    const float r = at_least(rate, kMinRate);
    rate_ = r;
    config_ = config;
    // Compared with the rate the buffers were built for, not the last rate
    // seen: a rate change while disabled must still resize them.
    if (config.enabled && (combs_left_[0].buffer.empty() || std::fabs(buffer_rate_ - r) > 0.5f)) {
        rebuild(r);
    }
}

void Reverb::rebuild(float r) {
    const double s = static_cast<double>(r) / 44100.0;
    // Kept at least 1 so the two sides always differ in length; kSpread 23 at 48000 Hz gives 25.
    const std::size_t spread = std::max<std::size_t>(1, scaled(kSpread, s));
    for (std::size_t k = 0; k < kCombTunings.size(); ++k) {
        const std::size_t n = scaled(kCombTunings[k], s);
        combs_left_[k] = Comb{std::vector<float>(std::max(n, kMinComb), 0.0f), 0, 0.0f};
        combs_right_[k] = Comb{std::vector<float>(std::max(n + spread, kMinComb), 0.0f), 0, 0.0f};
    }
    for (std::size_t k = 0; k < kAllpassTunings.size(); ++k) {
        const std::size_t n = scaled(kAllpassTunings[k], s);
        allpasses_left_[k] = Allpass{std::vector<float>(std::max(n, kMinAllpass), 0.0f), 0};
        allpasses_right_[k] =
            Allpass{std::vector<float>(std::max(n + spread, kMinAllpass), 0.0f), 0};
    }
    const auto pre = base::saturating_cast<std::size_t>(std::ceil(kPreDelaySeconds * r));
    pre_delay_line_.assign(std::max(pre, kMinPreDelay), 0.0f);
    pre_delay_index_ = 0;
    // update compares against this value, with a 0.5 Hz tolerance, to decide whether the lengths
    // still fit the rate.
    buffer_rate_ = r;
}

void Reverb::reset_signal_state() noexcept {
    for (auto* combs : {&combs_left_, &combs_right_}) {
        for (auto& c : *combs) {
            std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
            c.index = 0;
            c.state = 0.0f;
        }
    }
    for (auto* aps : {&allpasses_left_, &allpasses_right_}) {
        for (auto& a : *aps) {
            std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
            a.index = 0;
        }
    }
    std::fill(pre_delay_line_.begin(), pre_delay_line_.end(), 0.0f);
    pre_delay_index_ = 0;
}

namespace {

constexpr std::size_t kChunk = 128;

// Frames until the first of the buffers wraps: within such a segment every
// filter reads and writes at base + j, with no wrap test per sample.
template <class Filters>
std::size_t segment_length(const Filters& filters, std::size_t frames) noexcept {
    for (const auto& f : filters)
        frames = std::min(frames, f.buffer.size() - f.index);
    return frames;
}

template <class Filters>
void advance(Filters& filters, std::size_t frames) noexcept {
    for (auto& f : filters) {
        f.index += frames;
        // A segment never goes past size - index, so index lands exactly on size when it wraps,
        // and an equality test is enough.
        if (f.index == f.buffer.size())
            f.index = 0;
    }
}

// One channel's eight parallel combs over m frames of the same input; `out`
// gets the sum of their outputs. Frame by frame, so the eight recursions
// overlap in the processor.
void run_combs(std::array<Reverb::Comb, 8>& combs, const float* in, float* out, std::size_t m,
               float feedback, float damp, float undamp) noexcept {
    // The damping states are held in locals through the loop and written back once at the end.
    float state[8];
    for (std::size_t k = 0; k < 8; ++k)
        state[k] = combs[k].state;
    for (std::size_t done = 0; done < m;) {
        const std::size_t seg = segment_length(combs, m - done);
        float* buf[8];
        for (std::size_t k = 0; k < 8; ++k)
            buf[k] = combs[k].buffer.data() + combs[k].index;
        for (std::size_t j = 0; j < seg; ++j) {
            const float x = in[done + j];
            float sum = 0.0f;
            for (std::size_t k = 0; k < 8; ++k) {
                const float o = buf[k][j];
                // o was written one line length ago. A one-pole low-pass (undamp on the new value,
                // damp on the old state) filters it, and the input plus the fed-back state is
                // stored in its place.
                state[k] = flush_state(o * undamp + state[k] * damp);
                buf[k][j] = x + state[k] * feedback;
                sum += o;
            }
            out[done + j] = sum;
        }
        advance(combs, seg);
        done += seg;
    }
    for (std::size_t k = 0; k < 8; ++k)
        combs[k].state = state[k];
}

// Four all-passes in series, in place over m frames.
void run_allpasses(std::array<Reverb::Allpass, 4>& aps, float* io, std::size_t m) noexcept {
    for (std::size_t done = 0; done < m;) {
        const std::size_t seg = segment_length(aps, m - done);
        float* buf[4];
        for (std::size_t k = 0; k < 4; ++k)
            buf[k] = aps[k].buffer.data() + aps[k].index;
        for (std::size_t j = 0; j < seg; ++j) {
            float x = io[done + j];
            for (std::size_t k = 0; k < 4; ++k) {
                const float o = buf[k][j];
                // Each stage stores x + 0.5·o and passes o − x on to the next stage.
                buf[k][j] = flush_state(x + o * kAllpassFeedback);
                x = o - x;
            }
            io[done + j] = x;
        }
        advance(aps, seg);
        done += seg;
    }
}

}  // namespace

void Reverb::process(std::span<float> left, std::span<float> right) noexcept {
    // An empty first comb means rebuild has not run yet.
    if (!config_.enabled || combs_left_[0].buffer.empty())
        return;
    const std::size_t n = std::min(left.size(), right.size());

    // room_size 0.1 .. 0.96 maps to feedback 0.728 .. 0.9688, which lies inside the outer 0.7 ..
    // 0.98 clamp.
    const float feedback =
        std::clamp(0.7f + 0.28f * clamp_setting(config_.room_size, 0.1f, 0.96f), 0.7f, 0.98f);
    const float damp = std::clamp(clamp_setting(config_.damping, 0.0f, 1.0f) * 0.52f, 0.0f, 0.55f);
    const float undamp = 1.0f - damp;
    const float width = clamp_setting(config_.width, 0.0f, 1.0f);
    const float mix = clamp_setting(config_.mix, 0.0f, 1.0f);
    // Full mix lowers the dry level to 0.55. Width 1 keeps each wet side on its own channel (wet2
    // = 0); width 0 gives each channel 0.5·mix of both sides.
    const float dry = 1.0f - 0.45f * mix;
    const float wet1 = mix * (0.5f * width + 0.5f);
    const float wet2 = mix * (1.0f - width) * 0.5f;
    const std::size_t pre_len = pre_delay_line_.size();
    // The setting converted to frames and capped at pre_len - 1; for example, 20 ms at 48000 Hz is
    // 960 frames.
    const std::size_t pre =
        std::min(base::saturating_cast<std::size_t>(
                     std::round(clamp_setting(config_.pre_delay_ms, 0.0f, 80.0f) * 0.001f * rate_)),
                 pre_len - 1);

    float in[kChunk], wet_l[kChunk], wet_r[kChunk];
    for (std::size_t start = 0; start < n; start += kChunk) {
        const std::size_t m = std::min(kChunk, n - start);
        float* l = left.data() + start;
        float* r = right.data() + start;
        for (std::size_t i = 0; i < m; ++i) {
            // A non-finite input would stay in the combs for ever; it enters
            // as silence.
            in[i] = finite_or_zero((l[i] + r[i]) * kInputGain);
        }
        if (pre > 0) {
            float* line = pre_delay_line_.data();
            std::size_t w = pre_delay_index_;
            // rd trails w by pre frames, modulo the line length.
            std::size_t rd = w + pre_len - pre;
            if (rd >= pre_len)
                rd -= pre_len;
            for (std::size_t i = 0; i < m; ++i) {
                // The read comes before the write, and with pre < pre_len rd never equals w, so
                // the value returned was written pre frames earlier.
                const float v = line[rd];
                line[w] = in[i];
                in[i] = v;
                if (++w == pre_len)
                    w = 0;
                if (++rd == pre_len)
                    rd = 0;
            }
            pre_delay_index_ = w;
        }
        // Both sides take the same mono input and differ only in their line lengths.
        run_combs(combs_left_, in, wet_l, m, feedback, damp, undamp);
        run_combs(combs_right_, in, wet_r, m, feedback, damp, undamp);
        run_allpasses(allpasses_left_, wet_l, m);
        run_allpasses(allpasses_right_, wet_r, m);
        for (std::size_t i = 0; i < m; ++i) {
            const float xl = l[i], xr = r[i];
            l[i] = dry * xl + wet1 * wet_l[i] + wet2 * wet_r[i];
            r[i] = dry * xr + wet1 * wet_r[i] + wet2 * wet_l[i];
        }
    }
}

}  // namespace quillet::dsp

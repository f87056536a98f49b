/*
 * Tests the true-peak building blocks: the 4-phase, 12-tap table from true_peak_fir, the
 * TruePeakDetector that turns stereo sample pairs into an inter-sample peak estimate, and the
 * TruePeakLimiter. The limiter is configured by update(config, rate), processes spans in place,
 * and reports latency, look-ahead, gain reduction and output true peak. LiteralDetector and
 * LiteralLimiter restate the algorithm naively, and MatchesThePlainAlgorithmExactly requires
 * bit-identical samples and readings from the real limiter under random block lengths, setting
 * changes and rate moves, so any change to the limiter's arithmetic or its order must be mirrored
 * there. libebur128 gives an independent true-peak reading for onset overshoot.
 */
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "quillet/dsp/true_peak_detector.hpp"
#include "quillet/dsp/true_peak_limiter.hpp"
#include "quillet/testing/signals.hpp"

using quillet::dsp::true_peak_fir;
using quillet::dsp::TruePeakDetector;
using quillet::dsp::TruePeakFir;
using quillet::dsp::TruePeakLimiter;
using quillet::settings::TruePeakLimiterConfig;

namespace {

// The limiter written the plain way: a 12-sample ring read with modulo, one
// dot product per phase, a full scan of the peak window every frame. The real
// limiter must give exactly the same samples and readings.
class LiteralDetector {
  public:
    // Writes the newest pair at pos_, then reads the ring oldest first from pos_ + 1, so x[11] is
    // the newest sample and x[5] is six frames old; zeros stand in until 12 frames have arrived.
    float process(float l, float r) {
        hl_[pos_] = l;
        hr_[pos_] = r;
        float best = 0.0f;
        for (const auto* hist : {&hl_, &hr_}) {
            float x[12];
            for (std::size_t k = 0; k < 12; ++k)
                x[k] = (*hist)[(pos_ + 1 + k) % 12];
            // Phase 0 is the sample itself at tap 5, so its magnitude is used directly; phases 1
            // to 3 interpolate between x[5] and x[6].
            float v = std::fabs(x[5]);
            if (v > best)
                best = v;
            for (std::size_t p = 1; p < 4; ++p) {
                float acc = 0.0f;
                for (std::size_t k = 0; k < 12; ++k)
                    acc += true_peak_fir().h[p][k] * x[k];
                v = std::fabs(acc);
                if (v > best)
                    best = v;
            }
        }
        // Advances after reading, so the next write replaces the oldest entry.
        pos_ = (pos_ + 1) % 12;
        return best;
    }

  private:
    std::array<float, 12> hl_{}, hr_{};
    std::size_t pos_ = 0;
};

// Plain restatement of the limiter; the rate is raised to at least 8000 Hz.
class LiteralLimiter {
  public:
    explicit LiteralLimiter(float rate) : rate_(std::max(rate, 8000.0f)) {}

    // Does nothing when the rate is within 0.1 Hz and the config is equal. Disabling zeroes the
    // reported reduction and leaves the buffers alone. Buffers are prepared again only when absent
    // or when the rate has moved more than 1 Hz from the prepared rate.
    void update(const TruePeakLimiterConfig& c, float rate) {
        rate = std::max(rate, 8000.0f);
        if (std::fabs(rate - rate_) < 0.1f && c == cfg_)
            return;
        cfg_ = c;
        rate_ = rate;
        if (!cfg_.enabled) {
            gr_ = 0.0f;
            return;
        }
        if (dl_.empty() || std::fabs(rate_ - prepared_rate_) > 1.0f)
            prepare();
    }

    void prepare() {
        // Look-ahead is 1.5 ms clamped to 16..256 frames: 72 at 48 kHz, 66 at 44.1 kHz, 16 at 8
        // kHz and 256 at 192 kHz; latency is that plus 5.
        const std::size_t la = std::clamp<long>(std::lround(rate_ * 0.0015f), 16, 256);
        prepared_rate_ = rate_;
        // An unchanged length keeps the delay line, the window and their positions; otherwise
        // everything is zeroed and both positions restart at 0.
        if (dl_.size() == la + 5 && la == la_)
            return;
        la_ = la;
        dl_.assign(la + 5, 0.0f);
        dr_.assign(la + 5, 0.0f);
        window_.assign(la, 0.0f);
        dpos_ = ppos_ = 0;
    }

    void process(std::vector<float>& left, std::vector<float>& right) {
        if (!cfg_.enabled) {
            gr_ = 0.0f;
            return;
        }
        if (dl_.empty())
            prepare();
        const std::size_t n = std::min(left.size(), right.size());
        if (n == 0)
            return;
        // Drive is clamped to 0..24 dB. The ceiling is clamped to -6..-0.1 dBTP and lowered by a
        // further 0.05 dB, both converted to linear.
        const float drive = std::pow(10.0f, std::clamp(cfg_.input_drive_db, 0.0f, 24.0f) * 0.05f);
        const float ceiling =
            std::pow(10.0f, (std::clamp(cfg_.ceiling_dbtp, -6.0f, -0.1f) - 0.05f) * 0.05f);
        // After la frames of attack the remaining gap to the target shrinks to e^-4.5, about 1.1%.
        const float attack = std::exp(-4.5f / static_cast<float>(la_));
        // Release time in seconds, clamped to 10..500 ms; the fast and slow auto-release times
        // have floors of 12 ms and 80 ms, and the gain average uses 120 ms.
        const float r = std::clamp(cfg_.release_ms, 10.0f, 500.0f) * 0.001f;
        const float release = std::exp(-1.0f / (r * rate_));
        const float fast = std::exp(-1.0f / (std::max(0.35f * r, 0.012f) * rate_));
        const float slow = std::exp(-1.0f / (std::max(2.2f * r, 0.08f) * rate_));
        const float avg = std::exp(-1.0f / (0.12f * rate_));
        float min_gain = 1.0f, max_peak = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            // Reads the oldest delayed pair before overwriting it with the driven input, which
            // delays the output by la + 5 frames.
            const float p = dl_[dpos_], q = dr_[dpos_];
            dl_[dpos_] = left[i] * drive;
            dr_[dpos_] = right[i] * drive;
            // The detector sees the driven input as it enters the delay line.
            const float t = in_.process(dl_[dpos_], dr_[dpos_]);
            dpos_ = (dpos_ + 1) % (la_ + 5);
            // The window holds the last la detector readings, and every frame the whole window is
            // scanned for its peak.
            window_[ppos_] = t;
            ppos_ = (ppos_ + 1) % la_;
            float peak = 0.0f;
            for (float w : window_)
                peak = std::max(peak, w);
            // Gain that would bring the windowed peak down to the ceiling; 1 when the peak is
            // already below it.
            const float target = peak > ceiling ? ceiling / peak : 1.0f;
            // Attack when more reduction is needed. If the sample leaving the line would still
            // exceed the ceiling at this gain, the gain is cut to exactly ceiling / |sample|.
            if (target < gain_) {
                gain_ = target + attack * (gain_ - target);
                const float m = std::max(std::fabs(p), std::fabs(q));
                if (m > 1e-9f && m * gain_ > ceiling)
                    gain_ = ceiling / m;
            } else if (cfg_.auto_release) {
                // Blends the fast and slow release by how far the long average gain sits below 1;
                // once the average is 0.6 or lower (about -4.4 dB), only the slow release applies.
                const float v = std::clamp((1.0f - avg_) * 2.5f, 0.0f, 1.0f);
                gain_ = (1.0f - v) * (target + fast * (gain_ - target)) +
                        v * (target + slow * (gain_ - target));
            } else {
                gain_ = target + release * (gain_ - target);
            }
            // Values below 1e-24 are set to 0 so that tiny residues do not stay in the state.
            if (std::fabs(gain_) < 1e-24f)
                gain_ = 0.0f;
            avg_ = gain_ + avg * (avg_ - gain_);
            if (std::fabs(avg_) < 1e-24f)
                avg_ = 0.0f;
            // Applied gain is held to 0.0001..1, a -80 dB floor that NoSampleEverExceedsTheCeiling
            // checks.
            const float g = std::min(std::max(gain_, 0.0001f), 1.0f);
            min_gain = std::min(min_gain, g);
            // The hard clamp makes every output sample lie within ±ceiling, whatever the gain did.
            left[i] = std::clamp(p * g, -ceiling, ceiling);
            right[i] = std::clamp(q * g, -ceiling, ceiling);
            max_peak = std::max(max_peak, out_.process(left[i], right[i]));
        }
        // Reports the deepest applied gain and the highest output detector reading of the block;
        // anything at or below 1e-6 reads as -120 dB.
        gr_ = min_gain <= 1e-6f ? -120.0f : std::min(20.0f * std::log10(min_gain), 0.0f);
        tp_ = max_peak <= 1e-6f ? -120.0f : 20.0f * std::log10(max_peak);
    }

    // Public so the exact-match test can compare readings.
    float gr_ = 0.0f, tp_ = -120.0f;

  private:
    TruePeakLimiterConfig cfg_{};
    float rate_, prepared_rate_ = 0.0f;
    std::size_t la_ = 0, dpos_ = 0, ppos_ = 0;
    std::vector<float> dl_, dr_, window_;
    LiteralDetector in_, out_;
    // Gain and its average start at 1, meaning no reduction.
    float gain_ = 1.0f, avg_ = 1.0f;
};

TruePeakLimiterConfig enabled_config(float drive_db, float ceiling_dbtp) {
    TruePeakLimiterConfig c;
    c.enabled = true;
    c.input_drive_db = drive_db;
    c.ceiling_dbtp = ceiling_dbtp;
    return c;
}

// The ceiling the limiter actually holds: the set one clamped to -6..-0.1 dBTP,
// 0.05 dB below.
float effective_ceiling(float ceiling_dbtp) {
    // A ceiling of 0 clamps to -0.1 and holds at -0.15 dB; -10 clamps to -6 and holds at -6.05 dB.
    return std::pow(10.0f, (std::clamp(ceiling_dbtp, -6.0f, -0.1f) - 0.05f) * 0.05f);
}

float peak_of(const std::vector<float>& v) {
    float p = 0.0f;
    for (float s : v)
        p = std::max(p, std::fabs(s));
    return p;
}

// Runs a stereo signal through the limiter in blocks of `block` frames.
void run_blocks(TruePeakLimiter& lim, std::vector<float>& l, std::vector<float>& r,
                std::size_t block = 512) {
    // The last block is shorter when the length is not a multiple of block.
    for (std::size_t at = 0; at < l.size(); at += block) {
        const std::size_t n = std::min(block, l.size() - at);
        lim.process(std::span<float>(l).subspan(at, n), std::span<float>(r).subspan(at, n));
    }
}

}  // namespace

TEST(TruePeakFir, TableMatchesTheWindowedSincDesign) {
    const TruePeakFir& fir = true_peak_fir();
    // Phase 0 is the sample itself (the sinc's zeros come out within rounding).
    for (std::size_t k = 0; k < 12; ++k) {
        // Phase 0 is a pure delay, with 1 at tap 5 and 0 elsewhere.
        EXPECT_NEAR(fir.h[0][k], k == 5 ? 1.0f : 0.0f, 1e-15f) << k;
    }
    const float expected[3][12] = {
        {-0.000139f, 0.002033f, -0.012143f, 0.046317f, -0.146118f, 0.900315f, 0.264869f, -0.070980f,
         0.019114f, -0.003594f, 0.000328f, -0.000002f},
        {-0.000072f, 0.001648f, -0.011580f, 0.048224f, -0.154908f, 0.623555f, 0.598171f, -0.136260f,
         0.038410f, -0.008106f, 0.000937f, -0.000019f},
        {-0.000013f, 0.000627f, -0.005350f, 0.024691f, -0.082586f, 0.281981f, 0.881842f, -0.131444f,
         0.037888f, -0.008818f, 0.001234f, -0.000054f}};
    for (std::size_t p = 1; p < 4; ++p) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < 12; ++k) {
            EXPECT_NEAR(fir.h[p][k], expected[p - 1][k], 0.6e-6f) << p << "," << k;
            sum += fir.h[p][k];
        }
        // Each interpolating phase sums to 1, so a constant reads as itself.
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
}

TEST(TruePeakDetector, SquareOvershootsAndConstantReadsItself) {
    TruePeakDetector square;
    float near_edges = 0.0f;
    for (int i = 0; i < 256; ++i) {
        // Square with a 16-frame period; the interpolated points next to each edge ring above full
        // scale, to about 1.23.
        const float s = (i / 8) % 2 == 0 ? 1.0f : -1.0f;
        near_edges = std::max(near_edges, square.process(s, s));
    }
    EXPECT_NEAR(near_edges, 1.23f, 0.01f);

    TruePeakDetector constant;
    float highest = 0.0f, lowest = 2.0f;
    for (int i = 0; i < 64; ++i) {
        const float v = constant.process(1.0f, 1.0f);
        // From the twelfth frame the history is full of ones, and every phase sums to 1.
        if (i >= 11) {
            highest = std::max(highest, v);
            lowest = std::min(lowest, v);
        }
    }
    EXPECT_NEAR(highest, 1.0f, 2e-7f);
    EXPECT_NEAR(lowest, 1.0f, 2e-7f);
}

// Sines whose samples miss the crest: the estimate must find the analytic peak
// (the sine's amplitude) between the samples.
TEST(TruePeakDetector, FindsTheCrestOfSinesBetweenSamples) {
    struct Case {
        double freq;
        double tolerance_db;
    };
    // The tolerance widens with frequency because four phases sample a fast sine's crest more
    // coarsely.
    const Case cases[] = {{997.0, 0.05}, {5000.0, 0.05}, {12000.0, 0.1}, {17000.0, 0.5}};
    const double rate = 48000.0;
    for (const Case& c : cases) {
        for (double phase : {0.1, 0.7, 1.3}) {
            const auto l = quillet::testing::sine(4800, c.freq, rate, 0.5, phase);
            TruePeakDetector det;
            float tp = 0.0f, sp = 0.0f;
            for (std::size_t i = 0; i < l.size(); ++i) {
                const float t = det.process(l[i], 0.0f);
                // Skip the step from the silent history into the sine.
                if (i < 24)
                    continue;
                tp = std::max(tp, t);
                // Compares with the sample six frames back, the one that phase 0 reports for this
                // call.
                sp = std::max(sp, std::fabs(l[i - 6]));
            }
            EXPECT_NEAR(20.0 * std::log10(tp / 0.5), 0.0, c.tolerance_db) << c.freq << " " << phase;
            // Phase 0 is the sample itself, so the estimate can never be below the sample peak.
            EXPECT_GE(tp, sp);
        }
    }
}

TEST(TruePeakLimiter, LookaheadAndLatencyFollowTheRate) {
    struct Case {
        float rate;
        std::uint32_t latency;
    };
    // Look-ahead + 5: 4000 Hz is raised to 8000 Hz, giving 16 + 5 = 21; 44.1 kHz gives 66 + 5 =
    // 71, 96 kHz 144 + 5 = 149, and 192 kHz the 256 cap + 5.
    const Case cases[] = {{4000.0f, 21},  {8000.0f, 21},   {44100.0f, 71},
                          {48000.0f, 77}, {96000.0f, 149}, {192000.0f, 261}};
    for (const Case& c : cases) {
        TruePeakLimiter lim(c.rate);
        // Reports no latency until the limiter has been enabled by update.
        EXPECT_EQ(lim.latency_frames(), 0u);
        lim.update(enabled_config(0.0f, -1.0f), c.rate);
        EXPECT_EQ(lim.latency_frames(), c.latency) << c.rate;
        EXPECT_EQ(lim.lookahead() + 5, c.latency) << c.rate;

        // A quiet impulse passes unchanged, exactly `latency` frames late.
        std::vector<float> l(400, 0.0f), r(400, 0.0f);
        // ±0.25 stays below the -1.05 dB ceiling (about 0.886), so the gain stays 1 and the
        // impulse comes through exactly.
        l[0] = 0.25f;
        r[0] = -0.25f;
        lim.process(l, r);
        for (std::size_t i = 0; i < l.size(); ++i) {
            EXPECT_EQ(l[i], i == c.latency ? 0.25f : 0.0f) << c.rate << " " << i;
            EXPECT_EQ(r[i], i == c.latency ? -0.25f : 0.0f) << c.rate << " " << i;
        }
    }
}

TEST(TruePeakLimiter, DisabledPassesInputUntouched) {
    TruePeakLimiter lim(48000.0f);
    // Noise of amplitude 3 lies far above any ceiling, so an unchanged output shows that the
    // disabled path does nothing.
    auto l = quillet::testing::white_noise(2048, 3.0f, 1);
    auto r = quillet::testing::white_noise(2048, 3.0f, 2);
    const auto l0 = l, r0 = r;
    lim.process(l, r);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(lim.gain_reduction_db(), 0.0f);
    EXPECT_EQ(lim.output_true_peak_db(), -120.0f);
    EXPECT_EQ(lim.latency_frames(), 0u);

    // Limiting, then disabling: untouched again, and no reduction reported.
    lim.update(enabled_config(12.0f, -1.0f), 48000.0f);
    lim.process(l, r);
    // 12 dB of drive on this noise must produce more than 1 dB of reduction.
    EXPECT_LT(lim.gain_reduction_db(), -1.0f);
    auto off = enabled_config(12.0f, -1.0f);
    off.enabled = false;
    lim.update(off, 48000.0f);
    // Disabling clears the reported reduction at update, before any further process call.
    EXPECT_EQ(lim.gain_reduction_db(), 0.0f);
    l = l0;
    r = r0;
    lim.process(l, r);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
}

TEST(TruePeakLimiter, SilenceFromTheStartReportsNothing) {
    TruePeakLimiter lim(48000.0f);
    lim.update(enabled_config(24.0f, -1.0f), 48000.0f);
    std::vector<float> l(512, 0.0f), r(512, 0.0f);
    lim.process(l, r);
    // With only zeros the target stays 1, so 24 dB of drive still reports no reduction and the
    // output peak reads -120.
    EXPECT_EQ(lim.gain_reduction_db(), 0.0f);
    EXPECT_EQ(lim.output_true_peak_db(), -120.0f);
    EXPECT_EQ(peak_of(l), 0.0f);
}

// No output sample above the ceiling, whatever the input, drive and ceiling.
TEST(TruePeakLimiter, NoSampleEverExceedsTheCeiling) {
    const float rate = 48000.0f;
    const std::size_t frames = 24000;
    std::vector<std::pair<const char*, std::vector<float>>> signals;
    {
        std::vector<float> square(frames);
        for (std::size_t i = 0; i < frames; ++i)
            square[i] = (i / 37) % 2 ? 1.0f : -1.0f;
        signals.emplace_back("full-scale square", square);
    }
    {
        auto noise = quillet::testing::white_noise(frames, 4.0f, 7);
        for (float& s : noise)
            s = std::clamp(s, -1.0f, 1.0f);
        signals.emplace_back("clipped noise", noise);
    }
    {
        // Loud bursts of a high tone after stretches of silence: the look-ahead
        // has to react from gain 1 every time.
        std::vector<float> bursts(frames, 0.0f);
        const auto tone = quillet::testing::sine(frames, 9000.0, rate, 1.0, 0.3);
        for (std::size_t i = 0; i < frames; ++i) {
            if (i % 9000 >= 6000)
                bursts[i] = tone[i];
        }
        signals.emplace_back("bursts after silence", bursts);
    }
    {
        std::vector<float> huge(frames, 0.0f);
        // Stepping by 101 alternates parity, so the clicks alternate in sign at ±1e6, far beyond
        // any ceiling.
        for (std::size_t i = 0; i < frames; i += 101)
            huge[i] = (i % 2 ? -1e6f : 1e6f);
        signals.emplace_back("huge clicks", huge);
    }
    for (const auto& [name, signal] : signals) {
        for (float drive : {0.0f, 24.0f, 30.0f}) {
            // Ceilings 0 and -10 lie outside the range and exercise its clamp; 30 dB of drive
            // exercises the 24 dB drive limit.
            for (float ceiling : {0.0f, -1.0f, -10.0f}) {
                TruePeakLimiter lim(rate);
                lim.update(enabled_config(drive, ceiling), rate);
                auto l = signal;
                // The right channel is the signal reversed, so the two channels differ.
                std::vector<float> r(signal.rbegin(), signal.rend());
                // Blocks of 479 frames make the look-ahead state carry across block boundaries at
                // shifting points.
                run_blocks(lim, l, r, 479);
                const float limit = effective_ceiling(ceiling);
                EXPECT_LE(peak_of(l), limit)
                    << name << " drive " << drive << " ceiling " << ceiling;
                EXPECT_LE(peak_of(r), limit)
                    << name << " drive " << drive << " ceiling " << ceiling;
                // The 0.0001 gain floor bounds the reported reduction at -80 dB.
                EXPECT_GE(lim.gain_reduction_db(), -80.0f);
            }
        }
    }
    // Ceiling 0 holds at -0.15 dBFS, -10 at -6.05 dBFS.
    EXPECT_NEAR(20.0f * std::log10(effective_ceiling(0.0f)), -0.15f, 1e-5f);
    EXPECT_NEAR(20.0f * std::log10(effective_ceiling(-10.0f)), -6.05f, 1e-5f);
}

// Once the gain has settled on sustained loud material, the limiter's own
// output detector stays at the ceiling. At the onset of loud material after
// silence the gain reaches ceiling / peak only through the look-ahead's
// exponential attack, and the hard clamp acts on samples, not between them, so
// the first frames can carry inter-sample peaks above the ceiling. That is the
// design: every sample exact to the ceiling, the true-peak ceiling once the
// gain has settled. Measured onset overshoot (libebur128's true peak over the
// first 2048 output frames, own detector in brackets), ceiling -1 dBTP:
//   full-scale square, 24 dB drive: 0.92 dB (0.85 dB)
//   clipped noise, 24 dB drive:     1.21 dB (0.51 dB)
//   9 kHz / 1 kHz tones:            0.03..0.10 dB
// Clipped white noise keeps finding new peaks, so it never quite settles: its
// detector reading stays within a few thousandths of a dB of the ceiling.
TEST(TruePeakLimiter, DetectorHoldsTheCeilingAfterSettlingAndOvershootsBrieflyAtOnsets) {
    const float rate = 48000.0f;
    const float ceiling_db = -1.0f;
    // The ceiling the limiter holds, 0.05 dB under the setting: -1.05 dB.
    const float limit_db = ceiling_db - 0.05f;
    std::vector<float> square(24064), noise = quillet::testing::white_noise(24064, 3.0f, 11);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 37) % 2 ? 1.0f : -1.0f;
    for (float& s : noise)
        s = std::clamp(s, -1.0f, 1.0f);
    struct Case {
        const char* name;
        std::vector<float> signal;
        float drive_db;
        float settled_tolerance_db;
        float max_onset_overshoot_db;
    };
    const Case cases[] = {
        {"9 kHz tone", quillet::testing::sine(24064, 9000.0, rate, 1.0, 0.3), 12.0f, 1e-4f, 0.3f},
        {"1 kHz tone", quillet::testing::sine(24064, 1000.0, rate, 1.0, 0.3), 24.0f, 1e-4f, 0.3f},
        {"full-scale square", square, 24.0f, 1e-4f, 1.5f},
        {"clipped noise", noise, 24.0f, 0.01f, 1.5f},
    };
    for (const Case& c : cases) {
        TruePeakLimiter lim(rate);
        lim.update(enabled_config(c.drive_db, ceiling_db), rate);
        // Silence first, then the material.
        std::vector<float> l(2048, 0.0f);
        // 2048 frames of silence come first, so the material starts at frame 2048 with the gain at
        // 1.
        l.insert(l.end(), c.signal.begin(), c.signal.end());
        std::vector<float> r = l;
        float settled = -120.0f;
        for (std::size_t at = 0, block = 0; at < l.size(); at += 512, ++block) {
            const std::size_t n = std::min<std::size_t>(512, l.size() - at);
            lim.process(std::span<float>(l).subspan(at, n), std::span<float>(r).subspan(at, n));
            // Blocks 0 to 7 cover the silence and the first 2048 frames of material; only readings
            // after them count as settled.
            if (block >= 8)
                settled = std::max(settled, lim.output_true_peak_db());
        }
        EXPECT_LE(settled, limit_db + c.settled_tolerance_db) << c.name;

        // Measures the onset frames 2048..4095, interleaved as stereo, with libebur128's true-peak
        // mode, and reads channel 0.
        ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_TRUE_PEAK);
        std::vector<float> onset;
        for (std::size_t i = 2048; i < 4096; ++i) {
            onset.push_back(l[i]);
            onset.push_back(r[i]);
        }
        ebur128_add_frames_float(st, onset.data(), 2048);
        double tp = 0.0;
        ebur128_true_peak(st, 0, &tp);
        ebur128_destroy(&st);
        // Overshoot relative to the held ceiling of -1.05 dB.
        const double overshoot_db = 20.0 * std::log10(tp) - limit_db;
        EXPECT_LE(overshoot_db, c.max_onset_overshoot_db) << c.name;
    }
}

TEST(TruePeakLimiter, SettingsAreClampedToTheirRanges) {
    struct Case {
        TruePeakLimiterConfig given, acts_as;
    };
    auto make = [](float drive, float release, bool auto_release) {
        TruePeakLimiterConfig c = enabled_config(drive, -1.0f);
        c.release_ms = release;
        c.auto_release = auto_release;
        return c;
    };
    // Drive clamps to 0..24 dB and release to 10..500 ms; each out-of-range setting must give
    // bit-identical output to its clamped value.
    const Case cases[] = {
        {make(30.0f, 80.0f, true), make(24.0f, 80.0f, true)},
        {make(-3.0f, 80.0f, true), make(0.0f, 80.0f, true)},
        {make(12.0f, 5.0f, false), make(12.0f, 10.0f, false)},
        {make(12.0f, 2000.0f, false), make(12.0f, 500.0f, false)},
    };
    const auto noise = quillet::testing::white_noise(20000, 2.0f, 5);
    for (const Case& c : cases) {
        TruePeakLimiter a(48000.0f), b(48000.0f);
        a.update(c.given, 48000.0f);
        b.update(c.acts_as, 48000.0f);
        auto la = noise, ra = noise, lb = noise, rb = noise;
        run_blocks(a, la, ra);
        run_blocks(b, lb, rb);
        EXPECT_EQ(la, lb) << c.given.input_drive_db << " " << c.given.release_ms;
        EXPECT_EQ(ra, rb);
    }
}

TEST(TruePeakLimiter, SmallRateChangesKeepTheDelayLine) {
    TruePeakLimiter lim(48000.0f);
    lim.update(enabled_config(0.0f, -1.0f), 48000.0f);
    std::vector<float> l(10, 0.0f), r(10, 0.0f);
    l[0] = 0.5f;
    lim.process(l, r);  // the impulse is now inside the delay line

    // 0.9 Hz away from the prepared 48 kHz is more than 0.1 Hz, so update continues, but it is not
    // more than 1 Hz, so the delay line is kept.
    lim.update(enabled_config(0.0f, -1.0f), 48000.9f);
    EXPECT_EQ(lim.lookahead(), 72u);
    std::vector<float> l2(100, 0.0f), r2(100, 0.0f);
    lim.process(l2, r2);
    // The impulse entered at frame 0 of the 10-frame block and emerges 77 frames later, which is
    // index 67 of this block.
    EXPECT_EQ(l2[77 - 10], 0.5f);

    // 48 kHz -> 44.1 kHz changes the look-ahead and clears the line.
    lim.process(l, r);
    l.assign(10, 0.0f);
    l[0] = 0.5f;
    lim.process(l, r);
    // The new look-ahead of 66 reallocates and zeroes the line, so the impulse waiting inside it
    // is dropped.
    lim.update(enabled_config(0.0f, -1.0f), 44100.0f);
    EXPECT_EQ(lim.lookahead(), 66u);
    std::vector<float> l3(100, 0.0f), r3(100, 0.0f);
    lim.process(l3, r3);
    EXPECT_EQ(peak_of(l3), 0.0f);
}

TEST(TruePeakLimiter, MatchesThePlainAlgorithmExactly) {
    std::mt19937 rng(42);
    // Block lengths include 0, which the limiter must accept without changing state.
    std::uniform_int_distribution<int> block_len(0, 700);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto noise_l = quillet::testing::white_noise(200000, 1.5f, 3);
    const auto noise_r = quillet::testing::white_noise(200000, 1.5f, 4);

    TruePeakLimiter fast(48000.0f);
    LiteralLimiter plain(48000.0f);
    TruePeakLimiterConfig cfg = enabled_config(6.0f, -1.0f);
    float rate = 48000.0f;
    std::size_t at = 0;
    for (int step = 0; step < 400 && at < noise_l.size(); ++step) {
        // Now and then change the settings, toggle the limiter or move the rate.
        if (step % 23 == 0) {
            cfg.input_drive_db = unit(rng) * 20.0f;
            cfg.release_ms = 10.0f + unit(rng) * 300.0f;
            cfg.auto_release = unit(rng) < 0.5f;
            cfg.ceiling_dbtp = -unit(rng) * 6.0f;
        }
        // Toggles at steps 30, 91, 152 and so on, exercising disabled blocks and re-enabling with
        // kept state.
        if (step % 61 == 30)
            cfg.enabled = !cfg.enabled;
        // 44.1 kHz forces a new look-ahead; the later move of 0.5 Hz must keep the buffers.
        if (step == 150)
            rate = 44100.0f;
        if (step == 250)
            rate = 44100.5f;
        fast.update(cfg, rate);
        plain.update(cfg, rate);

        // Loudness varies block to block: quiet, loud, silent.
        const std::size_t n = std::min<std::size_t>(block_len(rng), noise_l.size() - at);
        const float scale = step % 7 == 0 ? 0.0f : (step % 3 == 0 ? 0.1f : 1.0f);
        std::vector<float> l(n), r(n);
        for (std::size_t i = 0; i < n; ++i) {
            l[i] = noise_l[at + i] * scale;
            r[i] = noise_r[at + i] * scale;
        }
        auto pl = l, pr = r;
        fast.process(l, r);
        plain.process(pl, pr);
        ASSERT_EQ(l, pl) << "step " << step;
        ASSERT_EQ(r, pr) << "step " << step;
        // Readings must be bit-identical too, not merely close.
        ASSERT_EQ(fast.gain_reduction_db(), plain.gr_) << "step " << step;
        ASSERT_EQ(fast.output_true_peak_db(), plain.tp_) << "step " << step;
        at += n;
    }
}

TEST(TruePeakLimiter, ResetStartsAfresh) {
    TruePeakLimiter used(48000.0f), fresh(48000.0f);
    used.update(enabled_config(12.0f, -1.0f), 48000.0f);
    fresh.update(enabled_config(12.0f, -1.0f), 48000.0f);
    auto l = quillet::testing::white_noise(5000, 1.0f, 8), r = l;
    used.process(l, r);
    // Reset returns the readings to 0 and -120, and what follows must match a limiter that has
    // never processed anything with the same config.
    used.reset();
    EXPECT_EQ(used.gain_reduction_db(), 0.0f);
    EXPECT_EQ(used.output_true_peak_db(), -120.0f);
    auto a = quillet::testing::white_noise(3000, 1.0f, 9), b = a, c = a, d = a;
    used.process(a, b);
    fresh.process(c, d);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}

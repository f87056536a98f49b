#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "quillet/dsp/resampler.hpp"

using quillet::dsp::Resampler;
using quillet::dsp::ResamplerMode;

namespace {

// Feeds `input` in pieces of the given frame counts (the rest in one piece),
// then flushes; returns everything that came out.
std::vector<float> convert_in_pieces(Resampler& r, std::span<const float> input,
                                     const std::vector<std::size_t>& pieces) {
    std::vector<float> all, out;
    std::size_t pos = 0;
    const std::size_t ch = r.channels();
    for (std::size_t frames : pieces) {
        const std::size_t n = std::min(frames * ch, input.size() - pos);
        r.process(input.subspan(pos, n), out);
        all.insert(all.end(), out.begin(), out.end());
        pos += n;
    }
    r.process(input.subspan(pos), out);
    all.insert(all.end(), out.begin(), out.end());
    r.flush(out);
    all.insert(all.end(), out.begin(), out.end());
    return all;
}

std::vector<float> convert_all(Resampler& r, std::span<const float> input) {
    return convert_in_pieces(r, input, {});
}

std::uint64_t rounded_length(std::uint64_t n, std::uint32_t from, std::uint32_t to) {
    return (2 * n * to + from) / (2 * static_cast<std::uint64_t>(from));
}

std::vector<float> sine_frames(std::size_t frames, std::size_t channels, double hz, double rate,
                               double amplitude = 0.5) {
    std::vector<float> v(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            const double ph = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate + 0.3 * c;
            v[i * channels + c] = static_cast<float>(amplitude * std::sin(ph));
        }
    }
    return v;
}

// The converter's filter as its definition gives it, written out here on its
// own: a sinc whose cutoff (a fraction of the Nyquist frequency, single
// precision) follows from the tap count and is scaled by the ratio when
// converting down, under a squared four-term Blackman-Harris window spanning
// the taps. Returns the gain at `f` cycles per input sample, normalised to 1
// at DC.
class ReferenceFilter {
  public:
    ReferenceFilter(std::size_t taps, double ratio) : taps_(static_cast<double>(taps)) {
        const float l = static_cast<float>(taps);
        cutoff_ = 1.0f / (1.0f + 13.745203f / l + 121.73533f / (l * l) + 5964.163f / (l * l * l));
        if (ratio < 1.0)
            cutoff_ *= static_cast<float>(ratio);
        const int n = static_cast<int>(taps) * kDensity;
        for (int i = 0; i <= n; ++i) {
            const double t = (i - n / 2) / static_cast<double>(kDensity);
            const double x = 0.5 + t / taps_;
            const double bh = 0.35875 - 0.48829 * std::cos(2 * std::numbers::pi * x) +
                              0.14128 * std::cos(4 * std::numbers::pi * x) -
                              0.01168 * std::cos(6 * std::numbers::pi * x);
            const double a = cutoff_ * t;
            h_.push_back(bh * bh *
                         (a == 0 ? 1.0 : std::sin(std::numbers::pi * a) / (std::numbers::pi * a)));
            t_.push_back(t);
        }
        dc_ = raw_gain(0.0);
    }
    double gain(double f) const { return raw_gain(f) / dc_; }
    double gain_db(double f) const { return 20.0 * std::log10(gain(f)); }

  private:
    static constexpr int kDensity = 256;
    double raw_gain(double f) const {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < h_.size(); ++i) {
            re += h_[i] * std::cos(2 * std::numbers::pi * f * t_[i]);
            im += h_[i] * std::sin(2 * std::numbers::pi * f * t_[i]);
        }
        return std::hypot(re, im);
    }
    double taps_;
    float cutoff_;
    std::vector<double> h_, t_;
    double dc_ = 1.0;
};

// Least-squares amplitudes of sinusoids at `hz` (one per entry) in one channel
// of interleaved `y`, over frames [begin, end).
std::vector<double> fit_amplitudes(const std::vector<float>& y, std::size_t channels,
                                   std::size_t channel, double rate, const std::vector<double>& hz,
                                   std::size_t begin, std::size_t end) {
    const std::size_t k = 2 * hz.size();
    std::vector<double> ata(k * k, 0.0), atb(k, 0.0), row(k);
    for (std::size_t i = begin; i < end; ++i) {
        for (std::size_t j = 0; j < hz.size(); ++j) {
            const double ph = 2 * std::numbers::pi * hz[j] * static_cast<double>(i) / rate;
            row[2 * j] = std::sin(ph);
            row[2 * j + 1] = std::cos(ph);
        }
        const double v = y[i * channels + channel];
        for (std::size_t a = 0; a < k; ++a) {
            atb[a] += row[a] * v;
            for (std::size_t b = 0; b < k; ++b)
                ata[a * k + b] += row[a] * row[b];
        }
    }
    // Gaussian elimination with partial pivoting.
    for (std::size_t c = 0; c < k; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < k; ++r) {
            if (std::fabs(ata[r * k + c]) > std::fabs(ata[p * k + c]))
                p = r;
        }
        for (std::size_t j = 0; j < k; ++j)
            std::swap(ata[c * k + j], ata[p * k + j]);
        std::swap(atb[c], atb[p]);
        for (std::size_t r = c + 1; r < k; ++r) {
            const double f = ata[r * k + c] / ata[c * k + c];
            for (std::size_t j = c; j < k; ++j)
                ata[r * k + j] -= f * ata[c * k + j];
            atb[r] -= f * atb[c];
        }
    }
    std::vector<double> x(k);
    for (std::size_t c = k; c-- > 0;) {
        double s = atb[c];
        for (std::size_t j = c + 1; j < k; ++j)
            s -= ata[c * k + j] * x[j];
        x[c] = s / ata[c * k + c];
    }
    std::vector<double> amp(hz.size());
    for (std::size_t j = 0; j < hz.size(); ++j)
        amp[j] = std::hypot(x[2 * j], x[2 * j + 1]);
    return amp;
}

double fold(double hz, double rate) {
    double f = std::fmod(hz, rate);
    return f > rate / 2 ? rate - f : f;
}

}  // namespace

TEST(Resampler, EqualOrRaisedRatesPassThrough) {
    struct Case {
        std::uint32_t from, to;
    };
    for (const Case c : {Case{48000, 48000}, Case{4000, 6000}, Case{8000, 100}}) {
        Resampler r(2, c.from, c.to, 512, ResamplerMode::Realtime);
        EXPECT_TRUE(r.is_passthrough()) << c.from << "->" << c.to;
        EXPECT_EQ(r.delay_frames(), 0u);
        const std::vector<float> in = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f};
        std::vector<float> out;
        r.process(in, out);
        EXPECT_EQ(out, std::vector<float>(in.begin(), in.begin() + 4));
        r.flush(out);
        EXPECT_TRUE(out.empty());
    }
}

TEST(Resampler, PartialFramesAreIgnored) {
    Resampler r(2, 48000, 44100, 4, ResamplerMode::Realtime);
    std::vector<float> out = {1.0f};
    r.process(std::vector<float>{0.5f}, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(r.frames_in(), 0u);
    r.process(std::vector<float>{0.5f, 0.25f, 0.125f}, out);
    EXPECT_EQ(r.frames_in(), 1u);
}

TEST(Resampler, DelayIsTruncatedHalfFilterAtOutputRate) {
    struct Case {
        std::uint32_t from, to;
        ResamplerMode mode;
        std::size_t delay;
    };
    const Case cases[] = {
        {48000, 44100, ResamplerMode::Realtime, 58},  // 0.91875 × 64 = 58.8
        {44100, 48000, ResamplerMode::Realtime, 69},  // 1.0884 × 64 = 69.66
        {44100, 48000, ResamplerMode::Offline, 139},  // 1.0884 × 128 = 139.3
        {48000, 96000, ResamplerMode::Offline, 256},   {96000, 48000, ResamplerMode::Offline, 64},
        {8000, 768000, ResamplerMode::Realtime, 6144},
    };
    for (const Case& c : cases) {
        Resampler r(1, c.from, c.to, 1024, c.mode);
        EXPECT_EQ(r.delay_frames(), c.delay) << c.from << "->" << c.to;
    }
}

// Whatever the split of a stream into calls, the output is the same samples
// and flush brings the total to round(n · to / from); the resampler then takes
// a new stream exactly like a fresh one.
TEST(Resampler, ExactLengthsAndSameOutputForAnySplit) {
    struct Case {
        std::size_t channels;
        std::uint32_t from, to;
        std::size_t chunk;
        ResamplerMode mode;
    };
    const Case cases[] = {
        {2, 44100, 48000, 512, ResamplerMode::Realtime},
        {1, 48000, 44100, 1024, ResamplerMode::Offline},
        {1, 22050, 48000, 1024, ResamplerMode::Offline},
        {3, 96000, 44100, 512, ResamplerMode::Realtime},
        {2, 48000, 47999, 1024, ResamplerMode::Offline},  // no small phase bank
        {2, 96000, 8000, 16, ResamplerMode::Offline},     // chunk shorter than the filter
        {1, 8000, 192000, 100, ResamplerMode::Realtime},
        {2, 44100, 44100, 512, ResamplerMode::Realtime},
    };
    std::mt19937 rng(1234);
    for (const Case& c : cases) {
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{37}, c.chunk - 1, c.chunk,
                              c.chunk + 1, std::size_t{20011}}) {
            SCOPED_TRACE(::testing::Message()
                         << c.from << "->" << c.to << " ch " << c.channels << " n " << n);
            const std::vector<float> in = sine_frames(n, c.channels, 997.0, c.from);
            Resampler r(c.channels, c.from, c.to, c.chunk, c.mode);
            const std::vector<float> whole = convert_all(r, in);
            ASSERT_EQ(whole.size(), rounded_length(n, c.from, c.to) * c.channels);
            EXPECT_EQ(r.frames_in(), 0u);

            for (int trial = 0; trial < 3; ++trial) {
                std::vector<std::size_t> pieces;
                std::uniform_int_distribution<std::size_t> size(0, 3 * c.chunk);
                for (std::size_t used = 0; used < n;) {
                    pieces.push_back(size(rng));
                    used += pieces.back();
                }
                // The same object, reused after its flush, and a fresh one.
                EXPECT_EQ(convert_in_pieces(r, in, pieces), whole);
                Resampler fresh(c.channels, c.from, c.to, c.chunk, c.mode);
                EXPECT_EQ(convert_in_pieces(fresh, in, pieces), whole);
            }
            std::vector<float> out;
            r.flush(out);
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(Resampler, ResetDropsTheStream) {
    Resampler r(2, 44100, 48000, 512, ResamplerMode::Realtime);
    const std::vector<float> noise = sine_frames(3000, 2, 5000.0, 44100);
    std::vector<float> out;
    r.process(noise, out);
    r.reset();
    EXPECT_EQ(r.frames_in(), 0u);
    EXPECT_EQ(r.frames_out(), 0u);
    const std::vector<float> in = sine_frames(4000, 2, 440.0, 44100);
    Resampler fresh(2, 44100, 48000, 512, ResamplerMode::Realtime);
    EXPECT_EQ(convert_all(r, in), convert_all(fresh, in));
}

// A sine comes out as the same sine at the new rate: same amplitude and, with
// the delay trimmed, the same phase at every output frame. Anything else
// (noise, interpolation error, a fraction of a frame of misalignment) counts
// against the signal-to-noise ratio.
TEST(Resampler, SineComesOutAlignedWithHighSnr) {
    struct Case {
        std::uint32_t from, to;
        ResamplerMode mode;
        double hz;
    };
    const Case cases[] = {
        {44100, 48000, ResamplerMode::Offline, 1000.0},
        {44100, 48000, ResamplerMode::Realtime, 1000.0},
        {48000, 44100, ResamplerMode::Offline, 3000.0},
        {48000, 47999, ResamplerMode::Offline, 1000.0},  // interpolated table
        {44100, 88200, ResamplerMode::Offline, 7000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << "->" << c.to << " " << c.hz << " Hz");
        const std::size_t n = c.from;  // one second
        const std::vector<float> in = sine_frames(n, 1, c.hz, c.from);
        Resampler r(1, c.from, c.to, 1024, c.mode);
        const std::vector<float> out = convert_all(r, in);
        const ReferenceFilter ref(c.mode == ResamplerMode::Realtime ? 128 : 256,
                                  static_cast<double>(c.to) / c.from);
        const double g = ref.gain(c.hz / c.from);
        // Leave out the filter's ringing at the abrupt start and end.
        const std::size_t skip = 2000;
        double sig = 0, err = 0;
        for (std::size_t i = skip; i + skip < out.size(); ++i) {
            const double ideal = 0.5 * g * std::sin(2 * std::numbers::pi * c.hz * i / c.to);
            sig += ideal * ideal;
            err += (out[i] - ideal) * (out[i] - ideal);
        }
        const double snr = 10 * std::log10(sig / err);
        EXPECT_GE(snr, 120.0);
    }
}

// The measured response follows the filter's own definition, computed above:
// the pass band is flat, and whatever would image or alias into the output
// band is at least 100 dB down.
TEST(Resampler, FrequencyResponseFollowsTheFilter) {
    struct Case {
        std::uint32_t from, to;
        ResamplerMode mode;
        std::vector<double> tones;  // as fractions of the input Nyquist frequency
        double flat_up_to;          // pass band within 0.1 dB up to this fraction
                                    // of the lower Nyquist frequency (0: no check)
    };
    const Case cases[] = {
        {44100, 48000, ResamplerMode::Realtime, {0.2, 0.6, 0.8, 0.84, 0.9, 0.95, 0.99}, 0.84},
        {44100, 48000, ResamplerMode::Offline, {0.2, 0.6, 0.9, 0.92, 0.95, 0.99}, 0.92},
        {48000, 44100, ResamplerMode::Realtime, {0.3, 0.7, 0.9, 0.921, 0.94, 0.97, 0.995}, 0.8},
        {48000, 44100, ResamplerMode::Offline, {0.3, 0.8, 0.921, 0.94, 0.97, 0.995}, 0.9},
        {48000, 47999, ResamplerMode::Offline, {0.5, 0.9, 0.995}, 0.9},
        {96000, 48000, ResamplerMode::Offline, {0.2, 0.4, 0.47, 0.49, 0.52, 0.55, 0.6, 0.8}, 0.0},
    };
    for (const Case& c : cases) {
        const double ratio = static_cast<double>(c.to) / c.from;
        const ReferenceFilter ref(c.mode == ResamplerMode::Realtime ? 128 : 256, ratio);
        const double in_nyq = c.from / 2.0;
        const double low_nyq = std::min(c.from, c.to) / 2.0;
        for (double tone : c.tones) {
            const double hz = tone * in_nyq;
            SCOPED_TRACE(::testing::Message() << c.from << "->" << c.to << " tone " << hz << " Hz");
            const std::size_t n = c.from / 2;
            const std::vector<float> in = sine_frames(n, 1, hz, c.from, 1.0);
            Resampler r(1, c.from, c.to, 1024, c.mode);
            const std::vector<float> out = convert_all(r, in);
            // The tone itself and its image about the input sample rate, both
            // as they land in the output band.
            const double components[2] = {hz, c.from - hz};
            std::vector<double> at = {fold(components[0], c.to), fold(components[1], c.to)};
            // Converting by a ratio near 1 folds the image next to the tone,
            // where it cannot be told apart; the tone alone is measured then.
            if (std::fabs(at[0] - at[1]) < 50.0)
                at.pop_back();
            const std::vector<double> amp =
                fit_amplitudes(out, 1, 0, c.to, at, 3000, out.size() - 3000);
            for (std::size_t k = 0; k < at.size(); ++k) {
                const double expect_db = ref.gain_db(components[k] / c.from);
                const double got_db = 20 * std::log10(std::max(amp[k], 1e-12));
                const bool below_nyquist = components[k] < low_nyq;
                if (expect_db > -60.0) {
                    EXPECT_NEAR(got_db, expect_db, 0.01) << "component " << components[k];
                } else {
                    // Deep in the stop band only the float noise floor counts.
                    EXPECT_LE(got_db, std::max(expect_db, -135.0) + 6.0)
                        << "component " << components[k];
                }
                if (below_nyquist && c.flat_up_to > 0 && components[k] <= c.flat_up_to * low_nyq) {
                    EXPECT_NEAR(got_db, 0.0, 0.1) << "pass band at " << components[k];
                }
                if (!below_nyquist && components[k] >= low_nyq) {
                    EXPECT_LE(got_db, -100.0) << "leak at " << components[k];
                }
            }
        }
    }
}

// A source slower than 8000 Hz keeps its speed when its true rate is used.
TEST(Resampler, ExactRatesKeepSlowSourcesAtTheirSpeed) {
    Resampler r = Resampler::with_exact_rates(1, 4000, 48000, 1024, ResamplerMode::Offline);
    EXPECT_EQ(r.from_rate(), 4000u);
    const std::vector<float> in = sine_frames(4000, 1, 500.0, 4000);
    const std::vector<float> out = convert_all(r, in);
    ASSERT_EQ(out.size(), 48000u);
    const std::vector<double> amp = fit_amplitudes(out, 1, 0, 48000, {500.0}, 5000, 43000);
    EXPECT_NEAR(amp[0], 0.5, 1e-4);

    // Very slow or very fast sources still end with the exact length.
    for (auto [from, to] : {std::pair{1u, 48000u}, std::pair{3000000u, 8000u}}) {
        Resampler x = Resampler::with_exact_rates(2, from, to, 1024, ResamplerMode::Realtime);
        const std::vector<float> v = sine_frames(from == 1 ? 3 : 30000, 2, 0.1, from);
        EXPECT_EQ(convert_all(x, v).size(), rounded_length(v.size() / 2, from, to) * 2);
    }
}

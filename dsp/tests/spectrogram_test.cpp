#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "quillet/dsp/spectrogram.hpp"

using quillet::dsp::ColorTable;
using quillet::dsp::SpectrogramPlan;
using quillet::dsp::SpectrogramSettings;

namespace {

// A table whose pixels say which index painted them.
ColorTable index_colors() {
    ColorTable t;
    for (std::size_t i = 0; i < 256; ++i) {
        t[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 255};
    }
    return t;
}

int index_at(const std::vector<std::uint8_t>& strips, std::size_t height, std::size_t c,
             std::size_t r) {
    const std::uint8_t* px = strips.data() + (c * height + r) * 4;
    EXPECT_EQ(px[0] + px[1], 255);
    return px[0];
}

std::vector<float> chirp(std::size_t frames, double f0, double f1, double rate) {
    std::vector<float> out(frames);
    const double k = (f1 - f0) / (double(frames) / rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        out[i] = float(0.8 * std::sin(2.0 * std::numbers::pi * (f0 * t + 0.5 * k * t * t)));
    }
    return out;
}

// The colour index of (column, row) by the textbook definition: a periodic
// Hann window centred on the column's frame, a direct DFT in double precision,
// power in dB interpolated between the row's two bins.
int naive_index(const std::vector<float>& x, const SpectrogramPlan& plan, std::size_t width,
                std::size_t c, std::size_t r) {
    const std::size_t n = plan.fft_size;
    const auto centre = std::int64_t((double(c) + 0.5) / double(width) * double(x.size()));
    const std::int64_t start = centre - std::int64_t(n / 2);
    auto bin_db = [&](std::size_t k) {
        std::complex<double> acc;
        for (std::size_t j = 0; j < n; ++j) {
            const std::int64_t at = start + std::int64_t(j);
            if (at < 0 || at >= std::int64_t(x.size()))
                continue;
            const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * double(j) / double(n)));
            acc += x[std::size_t(at)] * w *
                   std::polar(1.0, -2.0 * std::numbers::pi * double(k * j % n) / double(n));
        }
        const double p = std::norm(acc) * (4.0 / double(n)) * (4.0 / double(n));
        return p <= 1e-14 ? -140.0 : 10.0 * std::log10(p);
    };
    const auto& row = plan.rows[r];
    const double lo = bin_db(row.lo), hi = bin_db(row.hi);
    const double v = lo + row.frac * (hi - lo);
    const double t = std::clamp((v - plan.floor_db) * plan.inv_range, 0.0, 1.0);
    return int(std::lround(t * 255.0));
}

}  // namespace

TEST(Spectrogram, ColumnsMatchANaiveWindowedDftOfAChirp) {
    const double rate = 48000.0;
    const auto x = chirp(24000, 100.0, 20000.0, rate);
    for (bool log_axis : {true, false}) {
        SpectrogramSettings settings;
        settings.fft_size = 512;
        settings.log_frequency = log_axis;
        const std::size_t width = 24, height = 48;
        const SpectrogramPlan plan(settings, 48000, height, index_colors());
        const auto strips = quillet::dsp::spectrogram_columns(plan, x, width);
        ASSERT_EQ(strips.size(), width * height * 4);
        int brightest_row_moves = 0;
        std::size_t last_brightest = height;
        for (std::size_t c = 0; c < width; ++c) {
            std::size_t brightest = 0;
            for (std::size_t r = 0; r < height; ++r) {
                const int got = index_at(strips, height, c, r);
                EXPECT_NEAR(got, naive_index(x, plan, width, c, r), 1) << c << "," << r;
                if (got > index_at(strips, height, c, brightest))
                    brightest = r;
            }
            // The chirp rises, so its row climbs towards the top (row 0).
            if (last_brightest != height && brightest < last_brightest)
                ++brightest_row_moves;
            last_brightest = brightest;
        }
        EXPECT_GT(brightest_row_moves, 5);

        // The image holds the same pixels, row-major.
        const auto image = quillet::dsp::spectrogram_transpose(strips, width, height);
        ASSERT_EQ(image.size(), strips.size());
        for (std::size_t r = 0; r < height; ++r) {
            for (std::size_t c = 0; c < width; ++c) {
                for (std::size_t b = 0; b < 4; ++b) {
                    ASSERT_EQ(image[(r * width + c) * 4 + b], strips[(c * height + r) * 4 + b]);
                }
            }
        }
    }
}

TEST(Spectrogram, PlanSizesAndRanges) {
    struct Case {
        std::uint32_t asked;
        std::size_t n;
    };
    for (const Case& c : {Case{100, 256}, Case{300, 512}, Case{1024, 1024}, Case{5000, 4096}}) {
        SpectrogramSettings s;
        s.fft_size = c.asked;
        EXPECT_EQ(SpectrogramPlan(s, 48000, 10, index_colors()).fft_size, c.n) << c.asked;
    }
    SpectrogramSettings narrow;
    narrow.floor_db = -60.0f;
    narrow.ceiling_db = -58.0f;
    EXPECT_FLOAT_EQ(SpectrogramPlan(narrow, 48000, 10, index_colors()).inv_range, 1.0f / 6.0f);
}

TEST(Spectrogram, RowMapRunsFromNyquistDown) {
    SpectrogramSettings s;
    s.fft_size = 1024;  // 513 bins, 7.8125 Hz apart at 8 kHz
    const SpectrogramPlan log_plan(s, 8000, 5, index_colors());
    EXPECT_EQ(log_plan.rows.front().lo, 512u);  // 4000 Hz
    EXPECT_EQ(log_plan.rows.front().hi, 512u);
    EXPECT_EQ(log_plan.rows.back().lo, 3u);  // 30 Hz = bin 3.84
    EXPECT_NEAR(log_plan.rows.back().frac, 0.84f, 1e-3f);
    s.log_frequency = false;
    const SpectrogramPlan linear(s, 8000, 5, index_colors());
    EXPECT_EQ(linear.rows.back().lo, 0u);  // 0 Hz
    EXPECT_EQ(linear.rows.back().frac, 0.0f);
    EXPECT_EQ(linear.rows[2].lo, 256u);  // 2000 Hz
    const SpectrogramPlan one_row(s, 8000, 1, index_colors());
    ASSERT_EQ(one_row.rows.size(), 1u);
    EXPECT_EQ(one_row.rows[0].lo, 512u);
}

TEST(Spectrogram, SilenceEdgesAndBadSamples) {
    SpectrogramSettings s;
    s.fft_size = 256;
    const SpectrogramPlan plan(s, 48000, 16, index_colors());

    const std::vector<float> silent(5000, 0.0f);
    for (std::uint8_t v : quillet::dsp::spectrogram_columns(plan, silent, 7)) {
        static std::size_t i = 0;
        const std::uint8_t expected[4] = {0, 255, 7, 255};
        EXPECT_EQ(v, expected[i++ % 4]);
    }

    // A click on the first frame of a 256-frame tile, 256 columns: column c is
    // centred on frame c and reads N/2 = 128 frames before it, zeros before the
    // tile. Column 0 has the click at its window's centre (flat spectrum at
    // 20*log10(4/256) = -36.1 dB: index 255 * 53.9 / 85 = 162 in every row);
    // column 128 has it on the window's zero tap; later columns never see it.
    std::vector<float> click(256, 0.0f);
    click[0] = 1.0f;
    const auto strips = quillet::dsp::spectrogram_columns(plan, click, 256);
    for (std::size_t r = 0; r < 16; ++r) {
        EXPECT_EQ(index_at(strips, 16, 0, r), 162) << r;
        EXPECT_EQ(index_at(strips, 16, 128, r), 0) << r;
        EXPECT_EQ(index_at(strips, 16, 200, r), 0) << r;
    }
    EXPECT_GT(index_at(strips, 16, 64, 5), 100);

    // Non-finite samples paint something in range and never read outside the
    // colour table.
    std::vector<float> bad(4096, 0.1f);
    bad[2000] = std::numeric_limits<float>::quiet_NaN();
    bad[3000] = std::numeric_limits<float>::infinity();
    const auto strips3 = quillet::dsp::spectrogram_columns(plan, bad, 5);
    EXPECT_EQ(strips3.size(), 5u * 16 * 4);

    EXPECT_TRUE(quillet::dsp::spectrogram_columns(plan, bad, 0).empty());
    EXPECT_EQ(quillet::dsp::spectrogram_columns(plan, {}, 3).size(), 3u * 16 * 4);
}

TEST(Spectrogram, FullScaleSineOnABinReadsAboutZeroDb) {
    SpectrogramSettings s;
    s.fft_size = 1024;
    s.floor_db = -120.0f;
    s.ceiling_db = 0.0f;
    s.log_frequency = false;
    // Bin 128 of 1024 at 48 kHz = 6000 Hz; with 513 rows row r is bin 512 - r.
    const SpectrogramPlan plan(s, 48000, 513, index_colors());
    ASSERT_EQ(plan.rows[384].lo, 128u);
    std::vector<float> x(8192);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = float(std::sin(2.0 * std::numbers::pi * 6000.0 * double(i) / 48000.0));
    }
    const auto strips = quillet::dsp::spectrogram_columns(plan, x, 3);
    EXPECT_GE(index_at(strips, 513, 1, 384), 254);
}

TEST(Spectrogram, RowMapAt44100AndTheSpreadOfRows) {
    SpectrogramSettings s;
    s.fft_size = 1024;  // 513 bins, 21.53 Hz apart at 44.1 kHz
    const SpectrogramPlan log_plan(s, 44100, 32, index_colors());
    // Top row 22050 Hz, the last bin.
    EXPECT_EQ(log_plan.rows.front().lo, 512u);
    EXPECT_EQ(log_plan.rows.front().frac, 0.0f);
    // Bottom row 30 Hz: bin 30 / 22050 x 512 = 0.6966.
    EXPECT_EQ(log_plan.rows.back().lo, 0u);
    EXPECT_NEAR(log_plan.rows.back().frac, 30.0 / 22050.0 * 512.0, 1e-4);

    s.log_frequency = false;
    const SpectrogramPlan linear(s, 44100, 32, index_colors());
    EXPECT_EQ(linear.rows.back().lo, 0u);  // 0 Hz
    EXPECT_EQ(linear.rows.back().frac, 0.0f);
    // Height 32: the rows stand at t = 1, 30/31, ..., 1/31, 0 of the top bin.
    for (std::size_t r = 0; r < 32; ++r) {
        const double t = 1.0 - double(r) / 31.0;
        const auto& row = linear.rows[r];
        EXPECT_NEAR(double(row.lo) + double(row.frac), t * 512.0, 2e-3) << r;
        EXPECT_EQ(row.hi, std::min<std::size_t>(row.lo + 1, 512)) << r;
    }
    // The log axis spreads the same t exponentially between 30 Hz and 22050 Hz.
    for (std::size_t r : {0u, 10u, 20u, 31u}) {
        const double t = 1.0 - double(r) / 31.0;
        const double hz = 30.0 * std::exp(std::log(22050.0 / 30.0) * t);
        const auto& row = log_plan.rows[r];
        EXPECT_NEAR(double(row.lo) + double(row.frac), hz / 22050.0 * 512.0, 2e-3) << r;
    }
}

TEST(Spectrogram, TransformLengthForOddSizes) {
    struct Case {
        std::uint32_t asked;
        std::size_t n;
    };
    for (const Case& c : {Case{700, 1024}, Case{3000, 4096}, Case{256, 256}, Case{0, 256}}) {
        SpectrogramSettings s;
        s.fft_size = c.asked;
        EXPECT_EQ(SpectrogramPlan(s, 44100, 8, index_colors()).fft_size, c.n) << c.asked;
    }
}

// The reader form. These tests also run under ThreadSanitizer: the reader is
// called from every worker of the pool at once.

TEST(SpectrogramReader, GivesTheSpanFormsPixelsByteForByte) {
    std::vector<float> x = chirp(30000, 50.0, 15000.0, 44100.0);
    x[1000] = std::numeric_limits<float>::quiet_NaN();
    x[17000] = std::numeric_limits<float>::infinity();
    x[17001] = -std::numeric_limits<float>::infinity();
    for (std::uint32_t fft : {256u, 1024u, 4096u}) {
        SpectrogramSettings s;
        s.fft_size = fft;
        const SpectrogramPlan plan(s, 44100, 40, index_colors());
        // Wider than the samples (windows overlap), narrower, and one column.
        for (std::size_t width : {1u, 33u, 768u}) {
            for (std::size_t frames : {std::size_t{0}, std::size_t{100}, x.size()}) {
                const std::span<const float> part(x.data(), frames);
                const auto whole = quillet::dsp::spectrogram_columns(plan, part, width);
                const auto read = quillet::dsp::spectrogram_columns(
                    plan, frames,
                    [&](std::uint64_t first, std::span<float> out) {
                        for (std::size_t i = 0; i < out.size(); ++i)
                            out[i] = part[first + i];
                    },
                    width);
                ASSERT_EQ(read, whole) << fft << " " << width << " " << frames;
            }
        }
    }
}

TEST(SpectrogramReader, AsksOnlyForFramesInsideTheRangeAndAtMostOneWindow) {
    SpectrogramSettings s;
    s.fft_size = 512;
    const SpectrogramPlan plan(s, 48000, 16, index_colors());
    const std::uint64_t frames = 2000;
    std::atomic<std::uint64_t> calls{0};
    std::atomic<bool> outside{false};
    std::atomic<bool> too_long{false};
    const auto strips = quillet::dsp::spectrogram_columns(
        plan, frames,
        [&](std::uint64_t first, std::span<float> out) {
            ++calls;
            if (out.empty() || first + out.size() > frames)
                outside = true;
            if (out.size() > 512)
                too_long = true;
            std::fill(out.begin(), out.end(), 0.25f);
        },
        64);
    EXPECT_EQ(calls.load(), 64u);
    EXPECT_FALSE(outside.load());
    EXPECT_FALSE(too_long.load());
    EXPECT_EQ(strips.size(), 64u * 16 * 4);
}

TEST(SpectrogramReader, TenHoursOfASineWithoutHoldingThem) {
    // 1.728e9 frames at 48 kHz: a buffer of them would be 6.9 GB. The reader
    // makes the sine from the frame number, so only the columns' windows exist.
    SpectrogramSettings s;
    s.fft_size = 1024;
    s.log_frequency = false;
    // 65 rows 8 bins apart: row r shows bin 512 - 8r.
    const SpectrogramPlan plan(s, 48000, 65, index_colors());
    const std::uint64_t frames = 10ull * 3600 * 48000;
    const auto strips = quillet::dsp::spectrogram_columns(
        plan, frames,
        [](std::uint64_t first, std::span<float> out) {
            for (std::size_t i = 0; i < out.size(); ++i) {
                // 6000 Hz repeats every 8 frames at 48 kHz.
                const auto phase = double((first + i) % 8) / 8.0;
                out[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * phase));
            }
        },
        256);
    ASSERT_EQ(strips.size(), 256u * 65 * 4);
    // 6000 Hz is bin 128 of 1024 at 48 kHz: row 48.
    for (std::size_t c : {0u, 128u, 255u}) {
        std::size_t brightest = 0;
        for (std::size_t r = 0; r < 65; ++r) {
            if (index_at(strips, 65, c, r) > index_at(strips, 65, c, brightest))
                brightest = r;
        }
        EXPECT_EQ(brightest, 48u) << c;
        EXPECT_GE(index_at(strips, 65, c, 48), 240) << c;
        EXPECT_EQ(index_at(strips, 65, c, 20), 0) << c;
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "quillet/dsp/delay.hpp"
#include "quillet/dsp/reverb.hpp"
#include "quillet/testing/signals.hpp"
#include "signal_measures.hpp"

using namespace quillet::dsp;
using namespace quillet::dsp::test;
using quillet::settings::DelayConfig;
using quillet::settings::ReverbConfig;

namespace {

DelayConfig echo(float delay_ms, float feedback, float mix, bool ping_pong) {
    DelayConfig c;
    c.enabled = true;
    c.delay_ms = delay_ms;
    c.feedback = feedback;
    c.mix = mix;
    c.ping_pong = ping_pong;
    return c;
}

struct Stereo {
    std::vector<float> l, r;
};

Stereo impulse(std::size_t frames, float left = 1.0f, float right = 1.0f) {
    Stereo s{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    s.l[0] = left;
    s.r[0] = right;
    return s;
}

double sum(const std::vector<float>& v, std::size_t from, std::size_t to) {
    return std::accumulate(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to),
                           0.0);
}

ReverbConfig room(float pre_delay_ms, float width, float mix) {
    ReverbConfig c;
    c.enabled = true;
    c.pre_delay_ms = pre_delay_ms;
    c.width = width;
    c.mix = mix;
    return c;
}

}  // namespace

TEST(StereoDelay, LinesAreSizedForTheRateWhenEnabled) {
    struct Case {
        float rate;
        std::size_t length;
    };
    for (const auto& c :
         {Case{48000, 100800}, Case{8000, 16800}, Case{4000, 16800}, Case{44100, 92610}}) {
        StereoDelay d(c.rate);
        d.update(DelayConfig{}, c.rate);
        EXPECT_EQ(d.line_length(), 0u) << "disabled: nothing allocated";
        d.update(echo(320, 0.35f, 0.22f, true), c.rate);
        EXPECT_EQ(d.line_length(), c.length) << c.rate;
    }
}

// A rate change while the delay was disabled must resize the lines when it is
// enabled again; otherwise a long delay would be clamped to the old line.
TEST(StereoDelay, RateChangedWhileDisabledResizesOnEnable) {
    StereoDelay d(48000);
    auto on = echo(1500, 0.0f, 1.0f, false);
    d.update(on, 48000);
    ASSERT_EQ(d.line_length(), 100800u);
    auto off = on;
    off.enabled = false;
    d.update(off, 96000);
    EXPECT_EQ(d.line_length(), 100800u) << "kept while disabled";
    d.update(on, 96000);
    EXPECT_EQ(d.line_length(), 201600u);
    auto s = impulse(150000);
    d.process(s.l, s.r);
    EXPECT_EQ(s.l[144000], 1.0f);  // 1.5 s at 96 kHz
    // A move of 0.5 Hz or less keeps the lines and their content.
    d.update(on, 96000.4f);
    EXPECT_EQ(d.line_length(), 201600u);
}

// First echo: the unfiltered tap, exactly one sample of mix × input at the
// delay. Every further echo passes the tone filter once more (unit DC gain),
// so its samples sum to feedback × the one before.
TEST(StereoDelay, ImpulseResponse) {
    struct Case {
        float feedback, effective;
    };
    for (const auto& c : {Case{0.5f, 0.5f}, Case{1.0f, 0.92f}, Case{-1.0f, 0.0f}}) {
        StereoDelay d(48000);
        d.update(echo(10, c.feedback, 1.0f, false), 48000);  // 480 samples
        auto s = impulse(2000);
        d.process(s.l, s.r);
        EXPECT_EQ(s.l[0], 0.5f);  // dry = 1 - 0.5 × mix
        for (std::size_t i = 1; i < 480; ++i)
            ASSERT_EQ(s.l[i], 0.0f) << i;
        EXPECT_EQ(s.l[480], 1.0f);
        EXPECT_EQ(s.l[481], 0.0f);
        EXPECT_NEAR(sum(s.l, 940, 1440), c.effective, 1e-4) << c.feedback;
        EXPECT_NEAR(sum(s.l, 1420, 1920), c.effective * c.effective, 1e-3) << c.feedback;
        EXPECT_EQ(s.r, s.l);
    }
}

TEST(StereoDelay, PingPongAlternatesSides) {
    StereoDelay d(48000);
    d.update(echo(10, 0.5f, 1.0f, true), 48000);
    auto s = impulse(3000);
    d.process(s.l, s.r);
    // Echo k (k = 1, 2, ...) around sample 480 k: odd ones left, even ones right.
    for (int k = 1; k <= 5; ++k) {
        const auto from = static_cast<std::size_t>(480 * k - 5), to = from + 470;
        const double expect = std::pow(0.5, k - 1);
        const bool left = k % 2 == 1;
        EXPECT_NEAR(sum(left ? s.l : s.r, from, to), expect, 1e-3) << k;
        EXPECT_NEAR(sum(left ? s.r : s.l, from, to), 0.0, 1e-9) << k;
    }
}

TEST(StereoDelay, SettingsLimitsAndGlide) {
    const auto delay_after_rebuild = [](float ms) {
        StereoDelay d(48000);
        d.update(echo(ms, 0.3f, 0.5f, false), 48000);
        return d.current_delay();
    };
    EXPECT_EQ(delay_after_rebuild(5), 480.0f);
    EXPECT_EQ(delay_after_rebuild(3000), 96000.0f);
    EXPECT_EQ(delay_after_rebuild(NAN), 480.0f);

    const auto tone_coef = [](float hz) {
        StereoDelay d(48000);
        auto c = echo(100, 0.3f, 0.5f, false);
        c.tone_hz = hz;
        d.update(c, 48000);
        return d.tone_coef();
    };
    EXPECT_EQ(tone_coef(30000), tone_coef(21600));
    EXPECT_EQ(tone_coef(100), tone_coef(400));
    for (float hz : {-1.0f, 400.0f, 6500.0f, 1e9f, NAN}) {
        EXPECT_GE(tone_coef(hz), 0.01f);
        EXPECT_LE(tone_coef(hz), 1.0f);
    }

    // mix 0: left is the dry input exactly.
    StereoDelay dry(48000);
    dry.update(echo(50, 0.5f, 0.0f, false), 48000);
    const auto in = quillet::testing::white_noise(10000, 0.5f, 1);
    auto l = in, r = in;
    dry.process(l, r);
    EXPECT_EQ(l, in);

    // 320 ms to 640 ms glides: about 63 % of the step after 400 samples.
    StereoDelay g(48000);
    g.update(echo(320, 0.3f, 0.5f, false), 48000);
    g.update(echo(640, 0.3f, 0.5f, false), 48000);
    std::vector<float> zl(400, 0.0f), zr(400, 0.0f);
    g.process(zl, zr);
    EXPECT_NEAR((g.current_delay() - 15360.0) / 15360.0, 1.0 - std::pow(0.9975, 400), 1e-3);
}

TEST(StereoDelay, ResetAndBadInput) {
    StereoDelay d(48000);
    d.update(echo(50, 0.8f, 0.5f, false), 48000);
    auto s = impulse(5000);
    d.process(s.l, s.r);
    d.update(echo(120, 0.8f, 0.5f, false), 48000);
    d.reset_signal_state();
    EXPECT_EQ(d.current_delay(), 0.12f * 48000);  // straight at the target
    std::vector<float> zl(20000, 0.0f), zr(20000, 0.0f);
    d.process(zl, zr);
    for (float v : zl)
        ASSERT_EQ(v, 0.0f);

    // A NaN and an infinity pass as bad samples at their own place, but
    // never come back as echoes.
    StereoDelay bad(48000);
    bad.update(echo(10, 0.9f, 0.5f, false), 48000);
    auto x = quillet::testing::sine(48000, 300, 48000, 0.5), y = x;
    x[100] = NAN;
    y[200] = INFINITY;
    bad.process(x, y);
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_TRUE(i == 100 || std::isfinite(x[i])) << i;
        ASSERT_TRUE(i == 200 || std::isfinite(y[i])) << i;
    }
}

TEST(Reverb, BuffersFollowTheTunings) {
    Reverb r(48000);
    r.update(ReverbConfig{}, 48000);
    EXPECT_TRUE(r.combs_left()[0].buffer.empty()) << "disabled: nothing allocated";
    r.update(room(18, 0.85f, 0.22f), 48000);
    const std::size_t combs[] = {1215, 1293, 1390, 1476, 1548, 1623, 1695, 1760};
    const std::size_t aps[] = {605, 480, 371, 245};
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(r.combs_left()[k].buffer.size(), combs[k]);
        EXPECT_EQ(r.combs_right()[k].buffer.size(), combs[k] + 25);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(r.allpasses_left()[k].buffer.size(), aps[k]);
        EXPECT_EQ(r.allpasses_right()[k].buffer.size(), aps[k] + 25);
    }
    EXPECT_EQ(r.pre_delay_length(), 5280u);

    Reverb cd(44100);
    cd.update(room(18, 0.85f, 0.22f), 44100);
    EXPECT_EQ(cd.combs_left()[7].buffer.size(), 1617u);
    EXPECT_EQ(cd.combs_right()[7].buffer.size(), 1640u);
    EXPECT_EQ(cd.allpasses_right()[3].buffer.size(), 248u);
    EXPECT_EQ(cd.pre_delay_length(), 4851u);

    // Rate changed while disabled: rebuilt for the new rate on enabling.
    auto off = room(18, 0.85f, 0.22f);
    off.enabled = false;
    r.update(off, 96000);
    EXPECT_EQ(r.combs_left()[0].buffer.size(), 1215u);
    r.update(room(18, 0.85f, 0.22f), 96000);
    EXPECT_EQ(r.combs_left()[0].buffer.size(), 2429u);
    EXPECT_EQ(r.pre_delay_length(), 10560u);
}

// The first wet sample comes out of the shortest comb of each side (the four
// all-passes pass it with sign (-1)^4), after the pre-delay: 0.018 × the mono
// sum of the input, on its own side only when the width is 1.
TEST(Reverb, ImpulseResponse) {
    struct Case {
        float pre_delay_ms;
        std::size_t pre;
    };
    for (const auto& c : {Case{0, 0}, Case{18, 864}, Case{80, 3840}, Case{500, 3840}}) {
        Reverb rv(48000);
        rv.update(room(c.pre_delay_ms, 1.0f, 1.0f), 48000);
        auto s = impulse(6000);
        rv.process(s.l, s.r);
        EXPECT_FLOAT_EQ(s.l[0], 0.55f);  // dry = 1 - 0.45 × mix
        for (std::size_t i = 1; i < 1215 + c.pre; ++i)
            ASSERT_EQ(s.l[i], 0.0f) << i;
        EXPECT_FLOAT_EQ(s.l[1215 + c.pre], 0.036f);
        for (std::size_t i = 1; i < 1240 + c.pre; ++i)
            ASSERT_EQ(s.r[i], 0.0f) << i;
        EXPECT_FLOAT_EQ(s.r[1240 + c.pre], 0.036f);
    }
}

TEST(Reverb, SettingsShapeTheTail) {
    const auto tail = [](ReverbConfig c) {
        Reverb rv(48000);
        rv.update(c, 48000);
        auto s = impulse(96000);
        rv.process(s.l, s.r);
        return s;
    };
    // Limits: the clamped settings give identical output.
    auto a = room(0, 0.85f, 0.5f), b = a;
    a.room_size = 0.0f;
    b.room_size = 0.1f;
    EXPECT_EQ(tail(a).l, tail(b).l);
    a.room_size = 1.0f;
    b.room_size = 0.96f;
    EXPECT_EQ(tail(a).l, tail(b).l);
    a.damping = 2.0f;
    b.damping = 1.0f;
    EXPECT_EQ(tail(a).l, tail(b).l);

    // A larger room rings longer.
    a.room_size = 0.9f;
    b.room_size = 0.3f;
    const auto big = tail(a), small = tail(b);
    EXPECT_GT(rms(std::span(big.l).subspan(48000)), 10 * rms(std::span(small.l).subspan(48000)));

    // Width 0: a mono wet signal, so a mono input stays mono.
    auto mono = room(10, 0.0f, 0.7f);
    const auto m = tail(mono);
    EXPECT_EQ(m.l, m.r);

    // Mix 0: the dry input unchanged in value, while the filters keep running.
    Reverb rv(48000);
    rv.update(room(10, 0.85f, 0.0f), 48000);
    const auto in = quillet::testing::white_noise(5000, 0.5f, 9);
    auto l = in, r = in;
    rv.process(l, r);
    EXPECT_EQ(l, in);
    EXPECT_NE(rv.combs_left()[0].state, 0.0f);
}

TEST(Reverb, ResetAndBadInput) {
    Reverb rv(48000);
    rv.update(room(18, 0.85f, 0.5f), 48000);
    auto s = impulse(20000);
    rv.process(s.l, s.r);
    rv.reset_signal_state();
    std::vector<float> zl(20000, 0.0f), zr(20000, 0.0f);
    rv.process(zl, zr);
    for (float v : zl)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(rv.combs_left()[0].buffer.size(), 1215u);

    // After a NaN and an infinity, the tail goes on like that of the same
    // input with silent frames there.
    Reverb bad(48000), ref(48000);
    bad.update(room(18, 0.85f, 0.5f), 48000);
    ref.update(room(18, 0.85f, 0.5f), 48000);
    auto x = quillet::testing::sine(30000, 300, 48000, 0.5), y = x;
    auto rx = x, ry = y;
    x[100] = NAN;
    y[101] = -INFINITY;
    rx[100] = ry[100] = 0.0f;
    rx[101] = ry[101] = 0.0f;
    bad.process(x, y);
    ref.process(rx, ry);
    for (std::size_t i = 102; i < x.size(); ++i) {
        ASSERT_EQ(x[i], rx[i]) << i;
        ASSERT_EQ(y[i], ry[i]) << i;
    }
}

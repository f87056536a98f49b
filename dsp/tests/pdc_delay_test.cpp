/*
 * Tests PdcDelay, a stereo delay line whose process shifts both buffers in place by the frames
 * chosen with set_delay, carrying queued samples across calls. The tests cover a zero delay
 * passing audio through, random block sizes giving an exact shift, and the line keeping its
 * contents when the same delay is set again but clearing them for a different one. The frame count
 * passed to process is cut to the shorter buffer.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quillet/dsp/pdc_delay.hpp"
#include "quillet/testing/signals.hpp"

using quillet::dsp::PdcDelay;

TEST(PdcDelay, ImpulseComesOutExactlyDelayFramesLate) {
    PdcDelay line;
    line.set_delay(3);
    std::vector<float> l(8, 0.0f), r(8, 0.0f);
    l[0] = 1.0f;
    r[0] = -1.0f;
    // With delay 3 the impulse at frame 0 lands at frame 3, and the last three input frames stay
    // queued in the line.
    line.process(l, r, l.size());
    EXPECT_EQ(l, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(r, (std::vector<float>{0, 0, 0, -1, 0, 0, 0, 0}));
}

TEST(PdcDelay, ZeroDelayPassesUnchanged) {
    PdcDelay line;
    auto l = quillet::testing::white_noise(512, 1.0f, 1), r = l;
    const auto l0 = l;
    line.process(l, r, 512);
    EXPECT_EQ(l, l0);
    line.set_delay(5);
    // Setting 5 and then 0 leaves no delay, so the second call must again return the input
    // unchanged.
    line.set_delay(0);
    line.process(l, r, 512);
    EXPECT_EQ(l, l0);
}

// Blocks of every size, including empty and longer than the delay: the stream
// comes out shifted by exactly the delay, to the frame.
TEST(PdcDelay, StreamIsShiftedExactlyAcrossBlocks) {
    for (std::size_t delay : {1u, 7u, 512u, 1000u}) {
        const auto in_l = quillet::testing::white_noise(20000, 1.0f, 2);
        const auto in_r = quillet::testing::white_noise(20000, 1.0f, 3);
        PdcDelay line;
        line.set_delay(delay);
        std::vector<float> out_l, out_r;
        // Seeding with the delay makes each case's block lengths reproducible.
        std::mt19937 rng(static_cast<unsigned>(delay));
        // Lengths from 0 to 1500 give empty blocks and blocks both shorter and longer than each
        // delay tested.
        std::uniform_int_distribution<std::size_t> len(0, 1500);
        for (std::size_t at = 0; at < in_l.size();) {
            const std::size_t n = std::min(len(rng), in_l.size() - at);
            std::vector<float> l(in_l.begin() + at, in_l.begin() + at + n);
            std::vector<float> r(in_r.begin() + at, in_r.begin() + at + n);
            line.process(l, r, n);
            out_l.insert(out_l.end(), l.begin(), l.end());
            out_r.insert(out_r.end(), r.begin(), r.end());
            at += n;
        }
        for (std::size_t i = 0; i < out_l.size(); ++i) {
            // The line starts silent, so the first `delay` outputs are zero.
            ASSERT_EQ(out_l[i], i < delay ? 0.0f : in_l[i - delay]) << delay << " " << i;
            ASSERT_EQ(out_r[i], i < delay ? 0.0f : in_r[i - delay]) << delay << " " << i;
        }
    }
}

TEST(PdcDelay, SameDelayKeepsTheLineAnyOtherClearsIt) {
    PdcDelay line;
    line.set_delay(4);
    std::vector<float> l{1, 2, 3, 4}, r{5, 6, 7, 8};
    line.process(l, r, 4);
    line.set_delay(4);
    std::vector<float> l2(4, 0.0f), r2(4, 0.0f);
    line.process(l2, r2, 4);
    // The four frames queued by the first call come out in the next block, because setting delay 4
    // again keeps them.
    EXPECT_EQ(l2, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(r2, (std::vector<float>{5, 6, 7, 8}));

    std::vector<float> l3{1, 2, 3, 4}, r3{5, 6, 7, 8};
    line.process(l3, r3, 4);
    line.set_delay(3);
    std::vector<float> l4(4, 0.0f), r4(4, 0.0f);
    line.process(l4, r4, 4);
    // Switching to delay 3 dropped the queued 1 to 4, so silent input yields only zeros.
    EXPECT_EQ(l4, std::vector<float>(4, 0.0f));
    EXPECT_EQ(r4, std::vector<float>(4, 0.0f));
}

TEST(PdcDelay, FrameCountIsCutToTheBuffers) {
    PdcDelay line;
    line.set_delay(2);
    std::vector<float> l{1, 2, 3}, r{4, 5};
    line.process(l, r, 100);
    // Only two frames, the length of r, are processed; l's third sample is untouched, which is why
    // it still reads 3.
    EXPECT_EQ(l, (std::vector<float>{0, 0, 3}));
    EXPECT_EQ(r, (std::vector<float>{0, 0}));
}

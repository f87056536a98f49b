#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillet/engine/output_callback.hpp"
#include "quillet/engine/take_placement.hpp"

using namespace quillet::engine;

namespace {

// The callback fed from a ring the test fills in the mixer's place.
struct CallbackHarness {
    explicit CallbackHarness(std::uint16_t channels = 2, std::uint32_t rate = 48000) {
        shared = std::make_shared<EngineShared>();
        auto [p, c] = SpscRing<RingFrame>::create(4096);
        producer = std::move(p);
        state = std::make_unique<OutputCallbackState>(shared, std::move(c), channels, rate);
    }
    void push(std::uint64_t generation, std::uint64_t first_position, std::size_t frames,
              float value = 0.25f) {
        for (std::size_t i = 0; i < frames; ++i)
            ASSERT_TRUE(producer.push({first_position + i, generation, value, -value}));
    }
    std::vector<float> run(std::size_t frames, std::uint64_t device_delay = 0) {
        std::vector<float> out(frames * state->channels, 9.0f);
        output_callback(*state, out, device_delay);
        return out;
    }
    void play() {
        shared->seek_generation.fetch_add(1);
        shared->playing.store(true);
    }
    std::uint64_t generation() const { return shared->seek_generation.load(); }

    std::shared_ptr<EngineShared> shared;
    SpscRing<RingFrame>::Producer producer;
    std::unique_ptr<OutputCallbackState> state;
};

}  // namespace

// Frames of older generations are never heard, wherever they sit in the ring;
// the playhead is the position of the last frame played.
TEST(OutputCallback, PlaysOnlyTheCurrentGeneration) {
    CallbackHarness h;
    h.play();
    const std::uint64_t g = h.generation();
    h.push(g - 1, 0, 10, 0.9f);  // stale at the front
    h.push(g, 100, 5, 0.25f);
    h.push(g - 1, 10, 3, 0.9f);  // stale inside the window
    h.push(g, 105, 5, 0.25f);
    const auto out = h.run(10);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], 0.25f) << i;
        EXPECT_EQ(out[2 * i + 1], -0.25f) << i;
    }
    EXPECT_EQ(h.shared->position.load(), 109u);
    EXPECT_EQ(h.shared->underrun_frames.load(), 0u);
    EXPECT_FLOAT_EQ(h.shared->out_peak_l.load(), 0.25f);
    EXPECT_FLOAT_EQ(h.shared->out_rms_r.load(), 0.25f);
}

// Underruns are the frames that found no current frame once the generation has
// started; the wait for a new generation's first frame is none, and neither is
// the silence after the last frame of the range.
TEST(OutputCallback, UnderrunsOnlyInsideAStartedGeneration) {
    CallbackHarness h;
    h.play();
    std::uint64_t g = h.generation();
    h.run(64);  // nothing queued yet: waiting, not underrun
    EXPECT_EQ(h.shared->underrun_frames.load(), 0u);
    EXPECT_EQ(h.shared->position.load(), 0u);

    h.push(g, 0, 40);
    h.run(64);  // 40 played, 24 missing
    EXPECT_EQ(h.shared->underrun_frames.load(), 24u);
    EXPECT_EQ(h.shared->position.load(), 39u);

    // A seek: the old generation's frames are dropped and the wait is free.
    h.push(g, 40, 30);
    h.shared->position.store(5000);
    h.play();
    g = h.generation();
    h.run(64);
    EXPECT_EQ(h.shared->underrun_frames.load(), 24u);
    EXPECT_EQ(h.shared->position.load(), 5000u);

    // The end of play: the mixer marks frame 5019 as the last one.
    h.shared->end_frame_position.store(5019);
    h.shared->end_position.store(5020);
    h.shared->end_generation.store(g);
    h.push(g, 5000, 20);
    const auto out = h.run(64);
    EXPECT_EQ(out[2 * 19], 0.25f);
    EXPECT_EQ(out[2 * 20], 0.0f);
    EXPECT_FALSE(h.shared->playing.load());
    EXPECT_EQ(h.shared->position.load(), 5020u);
    EXPECT_EQ(h.shared->underrun_frames.load(), 24u);
    h.run(64);
    EXPECT_EQ(h.shared->underrun_frames.load(), 24u);
    EXPECT_EQ(h.shared->position.load(), 5020u);
}

// The headroom figure: the frames left queued after a buffer of a generation
// already playing. The wait for the first frame does not count, a buffer that
// ran dry leaves 0, and the buffer that plays the range's last frame (the ring
// drains there by design) does not count.
TEST(OutputCallback, LowestRingFill) {
    constexpr std::uint64_t kUnset = ~std::uint64_t{0};
    CallbackHarness h;
    h.play();
    const std::uint64_t g = h.generation();
    h.run(16);
    EXPECT_EQ(h.shared->lowest_ring_fill.load(), kUnset);
    h.push(g, 0, 100);
    h.run(16);
    h.run(32);
    EXPECT_EQ(h.shared->lowest_ring_fill.load(), 52u);
    h.push(g, 100, 40);
    h.run(16);
    EXPECT_EQ(h.shared->lowest_ring_fill.load(), 52u);
    h.run(128);
    EXPECT_EQ(h.shared->lowest_ring_fill.load(), 0u);

    h.shared->lowest_ring_fill.store(kUnset);
    h.shared->end_frame_position.store(160);
    h.shared->end_position.store(161);
    h.shared->end_generation.store(g);
    h.push(g, 140, 100);
    h.run(32);
    EXPECT_FALSE(h.shared->playing.load());
    EXPECT_EQ(h.shared->lowest_ring_fill.load(), kUnset);
}

// An end marked for a generation the interface has since left does not stop
// the new one.
TEST(OutputCallback, EndOfAnOldGenerationIsIgnored) {
    CallbackHarness h;
    h.play();
    const std::uint64_t old = h.generation();
    h.shared->end_frame_position.store(10);
    h.shared->end_position.store(11);
    h.shared->end_generation.store(old);
    h.play();
    h.push(h.generation(), 10, 20);
    h.run(20);
    EXPECT_TRUE(h.shared->playing.load());
    EXPECT_EQ(h.shared->position.load(), 29u);
}

// With a device that plays what it is handed 400 frames later, the playhead is
// the frame being heard, 400 frames before the newest one handed; the transport
// stops when the range's last frame is heard rather than handed; a pause puts
// the playhead after the last frame handed, where play resumes.
TEST(OutputCallback, PlayheadFollowsWhatIsHeard) {
    CallbackHarness h;
    h.shared->position.store(777);
    h.play();
    const std::uint64_t g = h.generation();
    h.push(g, 1000, 3000);
    h.run(300, 400);  // nothing of this generation heard yet
    EXPECT_EQ(h.shared->position.load(), 777u);
    h.run(660, 400);  // 960 handed, the 560th heard
    EXPECT_EQ(h.shared->position.load(), 1559u);

    h.shared->end_frame_position.store(2999);
    h.shared->end_position.store(3000);
    h.shared->end_generation.store(g);
    h.run(1040, 400);  // the last frame handed, not heard yet
    EXPECT_TRUE(h.shared->playing.load());
    EXPECT_EQ(h.shared->position.load(), 2599u);
    h.run(480, 400);
    EXPECT_FALSE(h.shared->playing.load());
    EXPECT_EQ(h.shared->position.load(), 3000u);
    EXPECT_EQ(h.shared->underrun_frames.load(), 0u);

    // Pause: the playhead goes to the last frame handed, once.
    h.play();
    const std::uint64_t g2 = h.generation();
    h.push(g2, 5000, 2000);
    h.run(960, 400);
    EXPECT_EQ(h.shared->position.load(), 5559u);
    h.shared->playing.store(false);
    h.run(480, 400);
    EXPECT_EQ(h.shared->position.load(), 5959u);
    h.shared->position.store(6100);  // the interface's own store stays
    h.run(480, 400);
    EXPECT_EQ(h.shared->position.load(), 6100u);
}

// One channel gets the average; channels past the second get silence.
TEST(OutputCallback, DeviceChannelLayouts) {
    struct Case {
        std::uint16_t channels;
        std::vector<float> frame;
    };
    for (const Case& c : {Case{1, {0.1f}}, Case{2, {0.5f, -0.3f}},
                          Case{6, {0.5f, -0.3f, 0.0f, 0.0f, 0.0f, 0.0f}}}) {
        CallbackHarness h(c.channels);
        h.play();
        ASSERT_TRUE(h.producer.push({0, h.generation(), 0.5f, -0.3f}));
        const auto out = h.run(1);
        ASSERT_EQ(out.size(), c.frame.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.frame[i]) << c.channels << " channels, sample " << i;
    }
}

// While stopped: silence, the ring untouched, meters falling by 0.82 a call and
// snapping to 0 below 0.0001.
TEST(OutputCallback, StoppedSilenceAndMeterDecay) {
    CallbackHarness h;
    h.push(h.generation(), 0, 8);
    h.shared->out_peak_l.store(0.5f);
    h.shared->out_rms_r.store(0.00009f);
    const auto out = h.run(16);
    for (float s : out)
        ASSERT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(h.shared->out_peak_l.load(), 0.41f);
    EXPECT_EQ(h.shared->out_rms_r.load(), 0.0f);
    h.run(16);
    EXPECT_FLOAT_EQ(h.shared->out_peak_l.load(), 0.3362f);
    EXPECT_EQ(h.producer.len(), 8u);
    EXPECT_EQ(h.shared->underrun_frames.load(), 0u);
}

// The chime: left-heavy 440 Hz then right-heavy 659.25 Hz, 2 x trunc(0.21 x rate)
// frames, works while stopped, restarts when asked again, clamps over the mix.
TEST(OutputCallback, TestChime) {
    constexpr std::uint32_t kRate = 8000;
    const std::size_t tone = static_cast<std::size_t>(kRate * 0.21);
    CallbackHarness h(2, kRate);
    h.shared->chime_counter.fetch_add(1);
    const auto out = h.run(2 * tone + 100);
    double first_l = 0, first_r = 0, second_l = 0, second_r = 0;
    for (std::size_t i = 0; i < tone; ++i) {
        first_l += std::abs(out[2 * i]);
        first_r += std::abs(out[2 * i + 1]);
        second_l += std::abs(out[2 * (tone + i)]);
        second_r += std::abs(out[2 * (tone + i) + 1]);
    }
    EXPECT_GT(first_l, 4 * first_r);
    EXPECT_GT(second_r, 4 * second_l);
    // Quarter of the first tone: envelope sin^2(pi/4) x 0.16 = 0.08.
    const std::size_t q = tone / 4;
    EXPECT_NEAR(out[2 * q],
                0.95f * std::sin(2 * M_PI * 440.0 * q / kRate) *
                    std::pow(std::sin(M_PI * q / tone), 2) * 0.16,
                1e-4);
    for (std::size_t i = 2 * tone; i < 2 * tone + 100; ++i)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_FALSE(h.state->chime_active);

    // Over a loud programme the sum is clamped to 0.98 while the chime lasts.
    h.play();
    h.push(h.generation(), 0, 2000, 0.97f);
    h.shared->chime_counter.fetch_add(1);
    const auto loud = h.run(2000);
    float peak = 0;
    for (float s : loud)
        peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, 0.98f);
    EXPECT_GT(peak, 0.975f);
    // Asked again mid-chime: it starts over.
    h.shared->chime_counter.fetch_add(1);
    h.run(1);
    EXPECT_EQ(h.state->chime_pos, 1u);
}

// The first frame of a take's play is dated by the server's measurements of
// the stream's clock in the run of the clock that frame was heard in: the
// earliest of them, whether they came before the frame was handed or after.
// An underrun is placed by the frame it came at, not by when it was reported:
// one reported after the play but at or before its first frame (the block
// that carries it was still on its way to the server) leaves the play to the
// measurements after it. A measurement of a clock not yet running dates
// nothing. What the callbacks know is published for the recorder.
TEST(OutputCallback, ATakesPlayIsDatedByItsClockWhileUnbroken) {
    constexpr std::int64_t kMs = 1'000'000;
    // The play's first frame is the stream's frame 480; its block is 64.
    constexpr std::uint64_t kAnchor = 480;
    struct Event {
        enum Kind { Measure, Break, Play } kind;
        std::int64_t dating = 0;  // Measure: when frame 0 played; Break: the frame it came at
        bool running = true;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::optional<std::int64_t> dating;  // of frame 0; none: the play is not dated
    };
    using E = Event;
    const Case cases[] = {
        {"measured before the play", {{E::Measure, 1000 * kMs}, {E::Play}}, 1000 * kMs},
        {"the earliest of several",
         {{E::Measure, 1002 * kMs}, {E::Play}, {E::Measure, 1000 * kMs}, {E::Measure, 1005 * kMs}},
         1000 * kMs},
        {"a break before the play, measured after it",
         {{E::Measure, 1000 * kMs}, {E::Break, 300}, {E::Play}, {E::Measure, 1300 * kMs}},
         1300 * kMs},
        {"a break after the play",
         {{E::Measure, 1000 * kMs}, {E::Play}, {E::Break, kAnchor + 64}, {E::Measure, 500 * kMs}},
         1000 * kMs},
        {"a break reported after the play, at its first frame",
         {{E::Measure, 1000 * kMs}, {E::Play}, {E::Break, kAnchor}},
         std::nullopt},
        {"a break reported after the play, at its first frame, measured after it",
         {{E::Measure, 1000 * kMs}, {E::Play}, {E::Break, kAnchor}, {E::Measure, 1300 * kMs}},
         1300 * kMs},
        {"a break before and after the play",
         {{E::Measure, 1000 * kMs},
          {E::Break, 300},
          {E::Play},
          {E::Break, kAnchor + 64},
          {E::Measure, 1300 * kMs}},
         std::nullopt},
        {"a clock not yet running", {{E::Measure, 1000 * kMs, false}, {E::Play}}, std::nullopt},
    };
    constexpr std::uint32_t kRate = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackHarness h(2, kRate);
        h.run(kAnchor);  // the stream ran before the play
        for (const Event& e : c.events) {
            switch (e.kind) {
                case E::Measure:
                    output_clock_measured(*h.state,
                                          StreamClock{0, e.dating, e.running, steady_now_ns()});
                    break;
                case E::Break:
                    output_server_underrun(*h.state, static_cast<std::uint64_t>(e.dating));
                    break;
                case E::Play: {
                    h.shared->heard_anchor_wanted.store(h.generation() + 1);
                    h.play();
                    h.push(h.generation(), 0, 64);
                    h.run(64);
                    ASSERT_EQ(h.shared->heard_anchor_generation.load(), h.generation());
                    break;
                }
            }
        }
        EXPECT_EQ(h.shared->heard_anchor_index.load(), kAnchor);
        const std::int64_t heard = h.shared->heard_anchor_time_ns.load();
        if (!c.dating) {
            EXPECT_EQ(heard, EngineShared::kNoDating);
            continue;
        }
        EXPECT_EQ(heard, *c.dating + frames_to_ns(kAnchor, kRate));
    }
}

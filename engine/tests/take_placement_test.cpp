// Where a take lands on the timeline. The engine plays a click track into a
// sink whose monitor is the microphone, so every click is captured the moment
// it is heard: a take placed where the performer heard the playback has its
// clicks on the clicks of the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "engine_server_fixture.hpp"
#include "mix_fixtures.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/engine/take_placement.hpp"
#include "quillet/engine/transport.hpp"
#include "quillet/testing/counted_take.hpp"

using namespace std::chrono_literals;
using namespace quillet;
using namespace quillet::engine;
using namespace quillet::engine::test;

namespace {

constexpr std::uint32_t kClickRate = 44100;
constexpr const char* kClickOutput = "Quillet_Test_Out_44k";
constexpr const char* kLoopMicrophone = "Quillet_Test_Mic_44k";
// A 5 ms burst every second, the first half a second in (clear of the fade-in
// that starts every play).
constexpr std::uint64_t kFirstClick = kClickRate / 2;
constexpr std::uint64_t kClickFrames = kClickRate / 200;
constexpr std::uint64_t kClicks = 4;
// 3 ms.
constexpr std::int64_t kClickTolerance = kClickRate * 3 / 1000;

float click_sample(std::uint64_t frame) {
    return frame >= kFirstClick && (frame - kFirstClick) % kClickRate < kClickFrames ? 0.5f : 0.0f;
}

core::AssetRef click_asset() {
    return make_asset(kFirstClick + kClicks * kClickRate, kClickRate,
                      [](std::uint64_t i, int) { return click_sample(i); });
}

// Frames (of the left channel) where a click begins: above a tenth after at
// least 100 ms below it.
std::vector<std::int64_t> click_onsets(std::span<const float> samples, std::size_t channels) {
    std::vector<std::int64_t> out;
    const std::size_t frames = samples.size() / channels;
    std::size_t quiet = kClickRate;
    for (std::size_t i = 0; i < frames; ++i) {
        if (std::abs(samples[i * channels]) > 0.1f) {
            if (quiet >= kClickRate / 10)
                out.push_back(static_cast<std::int64_t>(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

// A take of the timeline from `playhead`, as the program records: the input
// stream opens, then the transport seeks to the playhead and plays. It ends
// once `frames` have been written; `dropouts` counts what could have moved
// audio in time meanwhile (output underruns, input overflows, lost frames).
struct LoopTake {
    std::optional<FinishedRecording> finished;
    std::uint64_t dropouts = 0;
};

LoopTake record_over(const std::shared_ptr<AudioHost>& host, const core::Project& project,
                     std::uint64_t track_id, std::uint64_t playhead, std::uint64_t frames) {
    LoopTake take;
    AudioSystem audio;
    audio.host = host;
    audio.input_device_name = kLoopMicrophone;
    auto engine = Engine::create(project, std::string(kClickOutput), nullptr, host);
    EXPECT_TRUE(engine) << engine.error().display();
    if (!engine)
        return take;
    audio.engine = std::move(*engine);
    EngineShared& s = *audio.engine->shared;
    seek(audio, playhead);
    const std::uint64_t underruns = s.underrun_frames.load() + s.server_underruns.load();
    auto begun = begin_recording(audio, track_id, playhead, kClickRate);
    EXPECT_TRUE(begun) << begun.error().display();
    if (!begun)
        return take;
    const std::shared_ptr<RecorderShared> shared = audio.recording->shared;
    seek(audio, playhead);
    play(audio);
    EXPECT_TRUE(eventually([&] { return shared->frames_written.load() >= frames; }, 30s));
    take.dropouts = s.underrun_frames.load() + s.server_underruns.load() - underruns +
                    shared->server_overflows.load() + shared->dropped_frames.load();
    auto done = finish_recording(audio);
    EXPECT_TRUE(done) << done.error().display();
    if (done && *done)
        take.finished = std::move(**done);
    return take;
}

class TakePlacementTest : public EngineServerTest {};

}  // namespace

// The arithmetic of placing a take: the timeline frame heard when the take's
// first frame was captured, at 00:00 at the earliest with the frames before it
// skipped (counted at the take's rate).
TEST(PlaceTake, HeardFrameAtTheFirstCapturedFrame) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    struct Case {
        const char* name;
        ClockAnchor heard;
        std::uint32_t timeline_rate;
        ClockAnchor captured;
        std::uint32_t capture_rate;
        std::uint32_t take_rate;
        TakePlacement expected;
    };
    const Case cases[] = {
        // Frame 48000 heard at 10 s; take frame 0 captured at 10.5 s.
        {"after the heard frame",
         {48000, 10 * kSecond},
         48000,
         {0, 10 * kSecond + kSecond / 2},
         48000,
         48000,
         {72000, 0}},
        // Take frame 4800 captured at 10 s: frame 0 at 9.9 s.
        {"counted frames go back",
         {48000, 10 * kSecond},
         48000,
         {4800, 10 * kSecond},
         48000,
         48000,
         {43200, 0}},
        // Frame 0 heard 80 ms after the take's first frame was captured.
        {"before 00:00",
         {0, 10 * kSecond},
         48000,
         {0, 10 * kSecond - 80'000'000},
         48000,
         48000,
         {0, 3840}},
        // The same at a 44.1 kHz input into a 48 kHz take.
        {"another input rate",
         {0, 10 * kSecond},
         48000,
         {4410, 10 * kSecond + 20'000'000},
         44100,
         48000,
         {0, 3840}},
        // A 4 kHz timeline recorded at the 8 kHz floor: 200 ms before 00:00.
        {"a take above the timeline's rate",
         {400, 10 * kSecond},
         4000,
         {0, 10 * kSecond - 200'000'000},
         8000,
         8000,
         {0, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TakePlacement got =
            place_take(c.heard, c.timeline_rate, c.captured, c.capture_rate, c.take_rate);
        EXPECT_EQ(got.start_frame, c.expected.start_frame);
        EXPECT_EQ(got.source_offset, c.expected.source_offset);
    }
}

// The true dating among clock readings spread over a block above it: found
// with a stray reading on either side, with readings that all agree, and from
// a single one.
TEST(PlaceTake, EarliestDatingOfSpreadReadings) {
    constexpr std::int64_t kMs = 1'000'000;
    constexpr std::int64_t kTruth = 5'000 * kMs;
    auto spread = [](std::size_t n) {
        std::vector<std::int64_t> v;
        for (std::size_t i = 0; i < n; ++i)  // evenly over 10 ms, shuffled
            v.push_back(kTruth + static_cast<std::int64_t>((i * 37) % n) * 10 * kMs /
                                     static_cast<std::int64_t>(n));
        return v;
    };
    struct Case {
        const char* name;
        std::vector<std::int64_t> readings;
        std::int64_t tolerance;
    };
    std::vector<Case> cases = {
        {"spread over a block", spread(64), kMs / 2},
        {"a stray below", spread(64), kMs / 2},
        {"a stray above", spread(64), kMs / 2},
        {"all agree", std::vector<std::int64_t>(20, kTruth), 0},
        {"one reading", {kTruth}, 0},
    };
    cases[1].readings.push_back(kTruth - 6 * kMs);
    cases[2].readings.push_back(kTruth + 80 * kMs);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(static_cast<double>(earliest_dating(c.readings)), static_cast<double>(kTruth),
                    static_cast<double>(c.tolerance));
    }
}

// Recorded from 00:00 while the click track plays, idle and with every core
// busy: each click of the take lies within 3 ms of the click it recorded. The
// take would begin before 00:00 (the first frames were captured before the
// playback was heard), so it starts at 00:00 with those frames skipped. A
// dropout of the playback delays what follows it, as the performer heard it:
// a take with one is taken again (at most three tries), and with dropouts in
// every try only the clicks before the first one are judged.
TEST_F(TakePlacementTest, ClicksOfATakeLieOnTheClicksPlayed) {
    core::Project project(kClickRate);
    add_track(project, {make_clip(click_asset(), 0, kFirstClick + kClicks * kClickRate)});
    add_track(project);
    const std::uint64_t armed = project.tracks[1].id;
    const std::uint64_t length = kFirstClick + (kClicks - 1) * kClickRate + kClickRate / 4;

    struct Case {
        const char* name;
        unsigned busy_threads;
    };
    for (const Case& c :
         {Case{"idle", 0}, Case{"busy", std::max(2u, std::thread::hardware_concurrency())}}) {
        SCOPED_TRACE(c.name);
        std::optional<quillet::testing::BusyThreads> busy;
        if (c.busy_threads > 0)
            busy.emplace(c.busy_threads);
        LoopTake take;
        for (int attempt = 0; attempt < 3; ++attempt) {
            take = record_over(host_, project, armed, 0, length);
            ASSERT_TRUE(take.finished);
            if (take.dropouts == 0)
                break;
            std::cerr << c.name << " try " << attempt + 1 << ": " << take.dropouts
                      << " dropouts; recording again\n";
        }
        busy.reset();
        const FinishedRecording& f = *take.finished;
        ASSERT_FALSE(f.error) << f.error->display();
        EXPECT_EQ(f.start_frame, 0u);
        const std::vector<std::int64_t> onsets =
            click_onsets(f.asset->samples(), f.asset->channels());
        std::vector<std::int64_t> offsets;
        for (const std::int64_t at : onsets) {
            // Where the take puts this frame on the timeline.
            const std::int64_t timeline = static_cast<std::int64_t>(f.start_frame) + at -
                                          static_cast<std::int64_t>(f.source_offset);
            if (timeline < 0)
                continue;
            const std::int64_t k =
                (timeline - static_cast<std::int64_t>(kFirstClick) + kClickRate / 2) / kClickRate;
            offsets.push_back(timeline - static_cast<std::int64_t>(kFirstClick + k * kClickRate));
        }
        std::cerr << c.name << ": clicks of the take after those played by (ms):";
        for (const std::int64_t o : offsets)
            std::cerr << ' ' << static_cast<double>(o) * 1000.0 / kClickRate;
        std::cerr << '\n';
        ASSERT_GE(offsets.size(), kClicks - 1) << onsets.size() << " clicks in the take";
        std::size_t judged = offsets.size();
        if (take.dropouts != 0) {
            // A dropout shows as a click later than the one before it.
            for (std::size_t i = 1; i < offsets.size(); ++i) {
                if (offsets[i] - offsets[i - 1] > kClickTolerance / 3) {
                    judged = i;
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < judged; ++i)
            EXPECT_LE(std::abs(offsets[i]), kClickTolerance) << "click " << i;
    }
}

// With nothing to hear the take starts at the playhead, whatever the
// latencies: an empty project, a project whose clips end before the playhead,
// a project whose only clips are muted.
TEST_F(TakePlacementTest, WithNothingPlayingATakeStartsAtThePlayhead) {
    struct Case {
        const char* name;
        bool clips;
        bool muted;
        std::uint64_t playhead;
    };
    const Case cases[] = {
        {"empty project", false, false, kClickRate},
        {"clips end before the playhead", true, false, (kClicks + 2) * kClickRate},
        {"muted clips", true, true, kClickRate / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::Project project(kClickRate);
        if (c.clips) {
            const std::size_t t = add_track(
                project, {make_clip(click_asset(), 0, kFirstClick + kClicks * kClickRate)});
            project.tracks.edit(t).muted = c.muted;
        }
        add_track(project);
        const std::uint64_t armed = project.tracks.back().id;
        const LoopTake take = record_over(host_, project, armed, c.playhead, kClickRate / 2);
        ASSERT_TRUE(take.finished);
        EXPECT_EQ(take.finished->start_frame, c.playhead);
        EXPECT_EQ(take.finished->source_offset, 0u);
        EXPECT_GE(take.finished->asset->frames(), kClickRate / 2);
    }
}

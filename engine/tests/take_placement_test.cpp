// Where a take lands on the timeline. The engine plays a click track into a
// sink whose monitor is the microphone, so every click is captured the moment
// it is heard: a take placed where the performer heard the playback has its
// clicks on the clicks of the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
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
// A burst every second, the first half a second in (clear of the fade-in
// that starts every play): the k-th (from 0) lasts k + 1 times 5 ms, so a
// take tells which click it recorded.
constexpr std::uint64_t kFirstClick = kClickRate / 2;
constexpr std::uint64_t kClickFrames = kClickRate / 200;
constexpr std::uint64_t kClicks = 4;
// 3 ms.
constexpr std::int64_t kClickTolerance = kClickRate * 3 / 1000;

float click_sample(std::uint64_t frame) {
    if (frame < kFirstClick)
        return 0.0f;
    const std::uint64_t k = (frame - kFirstClick) / kClickRate;
    return (frame - kFirstClick) % kClickRate < (k + 1) * kClickFrames ? 0.5f : 0.0f;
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

// How late each click of the take lies on the timeline after the click it
// recorded (frames), in the take's order; printed under `name`. Frames the
// take places before 00:00 are skipped; `before`, when given, keeps only the
// clicks the take holds before that frame of its own.
std::vector<std::int64_t> click_offsets(const FinishedRecording& f, const char* name,
                                        std::optional<std::int64_t> before = std::nullopt) {
    std::vector<std::int64_t> offsets;
    for (const std::int64_t at : click_onsets(f.asset->samples(), f.asset->channels())) {
        if (before && at >= *before)
            break;
        // Where the take puts this frame on the timeline.
        const std::int64_t timeline = static_cast<std::int64_t>(f.start_frame) + at -
                                      static_cast<std::int64_t>(f.source_offset);
        if (timeline < 0)
            continue;
        const std::int64_t k =
            (timeline - static_cast<std::int64_t>(kFirstClick) + kClickRate / 2) / kClickRate;
        offsets.push_back(timeline - static_cast<std::int64_t>(kFirstClick + k * kClickRate));
    }
    std::cerr << name << ": clicks of the take after those played by (ms):";
    for (const std::int64_t o : offsets)
        std::cerr << ' ' << static_cast<double>(o) * 1000.0 / kClickRate;
    std::cerr << '\n';
    return offsets;
}

// A take of the timeline from `playhead`, as the program records: the input
// stream opens, then the transport seeks to the playhead and plays. It ends
// once `frames` have been written; `dropouts` counts what could have moved
// audio in time meanwhile (output underruns, input overflows, lost frames).
struct LoopTake {
    std::optional<FinishedRecording> finished;
    std::uint64_t dropouts = 0;
    // Of them, those by the time the take held kEarlyFrames (the first click
    // played was heard by then): one there may delay every click alike.
    std::uint64_t early_dropouts = 0;
};
constexpr std::uint64_t kEarlyFrames = kFirstClick + kClickRate / 2;

// `during`, when given, runs once the take holds `during_after` frames.
// `output_stall_ms`: the output callback stalls that long right after it
// handed the play's first frame.
LoopTake record_over(const std::shared_ptr<AudioHost>& host, const core::Project& project,
                     std::uint64_t track_id, std::uint64_t playhead, std::uint64_t frames,
                     const std::function<void()>& during = {}, std::uint64_t during_after = 0,
                     std::uint32_t output_stall_ms = 0) {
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
    s.simulated_output_stall_ms.store(output_stall_ms);
    seek(audio, playhead);
    play(audio);
    const auto dropouts = [&] {
        return s.underrun_frames.load() + s.server_underruns.load() - underruns +
               shared->server_overflows.load() + shared->dropped_frames.load();
    };
    if (frames > kEarlyFrames) {
        EXPECT_TRUE(eventually([&] { return shared->frames_written.load() >= kEarlyFrames; }, 30s));
        take.early_dropouts = dropouts();
    }
    if (during) {
        EXPECT_TRUE(eventually([&] { return shared->frames_written.load() >= during_after; }, 30s));
        during();
    }
    EXPECT_TRUE(eventually([&] { return shared->frames_written.load() >= frames; }, 30s));
    take.dropouts = dropouts();
    auto done = finish_recording(audio);
    EXPECT_TRUE(done) << done.error().display();
    if (done && *done)
        take.finished = std::move(**done);
    return take;
}

// How many of `offsets` (in the take's order) a dropout leaves to judge: one
// of the playback delays what follows it as the performer heard it, and shows
// as a click later than the one before it; a loss of the input's frames shows
// as one earlier.
std::size_t clicks_before_a_dropout(const std::vector<std::int64_t>& offsets) {
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        if (std::abs(offsets[i] - offsets[i - 1]) > kClickTolerance / 3)
            return i;
    }
    return offsets.size();
}

// A take that had a dropout lies on the clicks played before it, or says
// that it may not line up: it is never silently off. `early_dropouts` of
// them, other than those the case brings about itself, may have come before
// the first click was heard and delayed every click alike: nothing tells
// where the take belongs then. Whether the take was dated and its clicks
// judged.
bool expect_placed_or_flagged(const FinishedRecording& f, const char* name,
                              std::uint64_t early_dropouts) {
    if (f.timing_unknown) {
        std::cerr << name << ": flagged as not lined up\n";
        return false;
    }
    if (early_dropouts != 0) {
        std::cerr << name << ": " << early_dropouts
                  << " dropouts before the first click; not judged\n";
        return false;
    }
    const std::vector<std::int64_t> offsets = click_offsets(f, name);
    EXPECT_FALSE(offsets.empty());
    const std::size_t judged = clicks_before_a_dropout(offsets);
    for (std::size_t i = 0; i < judged; ++i)
        EXPECT_LE(std::abs(offsets[i]), kClickTolerance) << name << ", click " << i;
    return judged > 0;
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

// The dating of an input's frame 0 from its readings at the start of a take:
// the lower edge of readings spread over a block above the truth, once three
// groups of them agree. Readings from before the device ran at its pace, a
// loss of frames after the readings settled and a stray below are not taken
// for the truth; too few readings, or readings that never agree, give none.
TEST(PlaceTake, SettledDatingOfAnInputsReadings) {
    constexpr std::int64_t kMs = 1'000'000;
    constexpr std::int64_t kTruth = 5'000 * kMs;
    // `n` readings spread evenly over a 10 ms block above the truth, each
    // group of kDatingGroup touching every part of it, shuffled within.
    auto block = [](std::size_t n, std::int64_t shift = 0) {
        std::vector<std::int64_t> v;
        for (std::size_t i = 0; i < n; ++i)
            v.push_back(kTruth + shift +
                        static_cast<std::int64_t>((i * 7) % kDatingGroup) * 10 * kMs /
                            static_cast<std::int64_t>(kDatingGroup));
        return v;
    };
    auto then = [](std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<std::int64_t> early;  // a device not yet at its pace
    for (std::size_t i = 0; i < 2 * kDatingGroup; ++i)
        early.push_back(kTruth - 30 * kMs + static_cast<std::int64_t>(i) * kMs);
    std::vector<std::int64_t> stray = block(4 * kDatingGroup);
    stray[5] = kTruth - 8 * kMs;
    std::vector<std::int64_t> restless;  // groups that never agree
    for (int g = 0; g < 6; ++g) {
        const auto group = block(kDatingGroup, (g % 2 == 0 ? 5 : -5) * kMs);
        restless.insert(restless.end(), group.begin(), group.end());
    }
    struct Case {
        const char* name;
        std::vector<std::int64_t> datings;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"spread over a block", block(3 * kDatingGroup), kTruth},
        {"after a start off its pace", then(early, block(3 * kDatingGroup)), kTruth},
        {"a loss after they settled",
         then(block(3 * kDatingGroup), block(3 * kDatingGroup, 20 * kMs)), kTruth},
        {"a stray below", stray, kTruth},
        {"too few", block(3 * kDatingGroup - 1), std::nullopt},
        {"never agreeing", restless, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settled_dating(c.datings), c.expected);
    }
}

// Recorded from 00:00 while the click track plays, idle and with every core
// busy: each click of the take lies within 3 ms of the click it recorded. The
// take would begin before 00:00 (the first frames were captured before the
// playback was heard), so it starts at 00:00 with those frames skipped. A
// dropout of the playback delays what follows it, as the performer heard it:
// a take with one lies on the clicks before it or says it may not line up,
// and is taken again (at most three tries) for a clean one.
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
            ASSERT_FALSE(take.finished->error);
            expect_placed_or_flagged(*take.finished, c.name, take.early_dropouts);
        }
        busy.reset();
        // One with dropouts in every try was judged as such above.
        if (take.dropouts != 0)
            continue;
        const FinishedRecording& f = *take.finished;
        ASSERT_FALSE(f.error) << f.error->display();
        EXPECT_FALSE(f.timing_unknown);
        EXPECT_EQ(f.start_frame, 0u);
        const std::vector<std::int64_t> offsets = click_offsets(f, c.name);
        ASSERT_GE(offsets.size(), kClicks - 1) << offsets.size() << " clicks in the take";
        for (std::size_t i = 0; i < offsets.size(); ++i)
            EXPECT_LE(std::abs(offsets[i]), kClickTolerance) << "click " << i;
    }
}

// The microphone stops delivering for 0.4 s in the middle of a take (its
// source suspended): the frames of that time never reach the take, and every
// reading of the input's clock after it dates the take's start 0.4 s later.
// The take is placed from how its input ran before the loss: the clicks it
// captured before it lie on the clicks played, those after it early by the
// loss.
TEST_F(TakePlacementTest, AnInputThatLosesFramesIsPlacedFromBeforeTheLoss) {
    core::Project project(kClickRate);
    add_track(project, {make_clip(click_asset(), 0, kFirstClick + kClicks * kClickRate)});
    add_track(project);
    const std::uint64_t armed = project.tracks[1].id;
    // After the first two clicks (at 0.5 s and 1.5 s) the take holds, the
    // microphone goes quiet; the take goes on for two seconds after it.
    const std::uint64_t loss_after = kFirstClick + kClickRate + kClickRate / 4;
    LoopTake take;
    for (int attempt = 0; attempt < 3; ++attempt) {
        take = record_over(
            host_, project, armed, 0, loss_after + 2 * kClickRate,
            [&] {
                ASSERT_EQ(pactl(address_, {"suspend-source", "q_mic44", "1"}), 0);
                std::this_thread::sleep_for(400ms);
                ASSERT_EQ(pactl(address_, {"suspend-source", "q_mic44", "0"}), 0);
            },
            loss_after);
        ASSERT_TRUE(take.finished);
        if (take.dropouts == 0)
            break;
        std::cerr << "try " << attempt + 1 << ": " << take.dropouts
                  << " dropouts; recording again\n";
    }
    const FinishedRecording& f = *take.finished;
    ASSERT_FALSE(f.error) << f.error->display();
    EXPECT_FALSE(f.timing_unknown);
    const std::vector<std::int64_t> offsets = click_offsets(
        f, "before the loss", static_cast<std::int64_t>(f.source_offset + loss_after));
    ASSERT_EQ(offsets.size(), 2u);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_LE(std::abs(offsets[i]), kClickTolerance) << "click " << i;
    // The loss was real: the clicks after it came early by it. Each click
    // recorded is told by its length.
    const std::span<const float> samples = f.asset->samples();
    const std::size_t channels = f.asset->channels();
    const std::vector<std::int64_t> onsets = click_onsets(samples, channels);
    ASSERT_GT(onsets.size(), offsets.size());
    std::cerr << "after the loss: clicks of the take after those played by (ms):";
    for (std::size_t i = offsets.size(); i < onsets.size(); ++i) {
        std::size_t length = 0;
        for (std::size_t at = static_cast<std::size_t>(onsets[i]);
             at * channels < samples.size() && std::abs(samples[at * channels]) > 0.1f; ++at)
            ++length;
        const std::size_t k = (length + kClickFrames / 2) / kClickFrames - 1;
        ASSERT_LT(k, kClicks) << length << " frames long";
        const std::int64_t timeline = static_cast<std::int64_t>(f.start_frame) + onsets[i] -
                                      static_cast<std::int64_t>(f.source_offset);
        const std::int64_t early =
            static_cast<std::int64_t>(kFirstClick + k * kClickRate) - timeline;
        std::cerr << ' ' << static_cast<double>(-early) * 1000.0 / kClickRate;
        EXPECT_GT(early, static_cast<std::int64_t>(kClickRate) * 30 / 1000) << "click " << i;
    }
    std::cerr << '\n';
}

// The output stalls for 150 ms right after it handed the play's first frame,
// before the server had it: the server's buffer runs dry, and that frame and
// all after it are heard later by the gap than the clock measured before the
// stall says. Every take lies on the clicks it recorded, or says it may not
// line up; and dating across the underrun works: at least one of the tries is
// dated, its clicks judged within 3 ms. A try that is flagged, or whose other
// early dropouts leave nothing to judge, is followed by another.
TEST_F(TakePlacementTest, AStallBeforeThePlayIsHeardIsPlacedOrFlagged) {
    core::Project project(kClickRate);
    add_track(project, {make_clip(click_asset(), 0, kFirstClick + kClicks * kClickRate)});
    add_track(project);
    const std::uint64_t armed = project.tracks[1].id;
    const std::uint64_t length = kFirstClick + (kClicks - 1) * kClickRate + kClickRate / 4;
    constexpr int kTries = 3;
    bool judged = false;
    for (int attempt = 0; attempt < kTries && !judged; ++attempt) {
        const LoopTake take = record_over(host_, project, armed, 0, length, {}, 0, 150);
        ASSERT_TRUE(take.finished);
        ASSERT_FALSE(take.finished->error) << take.finished->error->display();
        std::cerr << "try " << attempt + 1 << ": " << take.dropouts << " dropouts, "
                  << take.early_dropouts << " early\n";
        // The stall runs the server's buffer dry once.
        EXPECT_GT(take.early_dropouts, 0u) << "the stall ran nothing dry";
        judged = expect_placed_or_flagged(*take.finished, "stalled",
                                          take.early_dropouts > 0 ? take.early_dropouts - 1 : 0);
    }
    EXPECT_TRUE(judged) << "no take of " << kTries << " was dated and judged";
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

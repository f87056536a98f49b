#include "quillet/engine/transport.hpp"

#include <chrono>

#include "quillet/engine/clock_requests.hpp"

namespace quillet::engine {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kAcqRel = std::memory_order_acq_rel;
constexpr auto kRelaxed = std::memory_order_relaxed;

// The readings of the output's clock when a take's play starts: enough to
// see past one stamped late, few enough not to hold the interface.
constexpr std::size_t kPlaybackClockReadings = 8;
constexpr std::chrono::milliseconds kPlaybackClockSpan{8};

EngineShared* shared_of(const AudioSystem& audio) {
    return audio.engine ? audio.engine->shared.get() : nullptr;
}

void reset_meter_values(EngineShared& s) {
    s.meter_reset_counter.fetch_add(1, kAcqRel);
    s.short_term_lufs.store(kLoudnessFloor, kRelaxed);
    s.integrated_lufs.store(kLoudnessFloor, kRelaxed);
    s.true_peak_dbtp.store(kLoudnessFloor, kRelaxed);
    s.true_peak_max_dbtp.store(kLoudnessFloor, kRelaxed);
}

}  // namespace

void play(AudioSystem& audio) {
    EngineShared* s = shared_of(audio);
    if (s == nullptr)
        return;
    s->render_from.store(s->position.load(kAcquire), kRelease);
    // The first play of a take is what its performer hears (see
    // finish_recording): the output callback notes where that generation
    // starts in the stream, and the server's measurements of the stream's
    // clock around then date it (output_clock_measured). Only this thread
    // raises the generation, so the next one is known before it starts. A few
    // measurements are asked for now, since one may be stamped late by a busy
    // server.
    if (audio.recording && audio.recording->playback_generation == 0) {
        RecorderSession& take = *audio.recording;
        take.playback_generation = s->seek_generation.load(kAcquire) + 1;
        s->heard_anchor_wanted.store(take.playback_generation, kRelease);
        if (const auto& stream = audio.engine->output_stream) {
            take.playback_stream = stream.get();
            ask_for_clock_measurements(*stream, kPlaybackClockReadings, kPlaybackClockSpan);
        }
    }
    s->seek_generation.fetch_add(1, kAcqRel);
    s->playing.store(true, kRelease);
    wake_mixer(*s);
}

void seek(AudioSystem& audio, std::uint64_t frame) {
    EngineShared* s = shared_of(audio);
    if (s == nullptr)
        return;
    s->position.store(frame, kRelease);
    s->render_from.store(frame, kRelease);
    s->seek_generation.fetch_add(1, kAcqRel);
    wake_mixer(*s);
}

void pause(AudioSystem& audio) {
    if (EngineShared* s = shared_of(audio))
        s->playing.store(false, kRelease);
}

void stop_transport(AudioSystem& audio) {
    EngineShared* s = shared_of(audio);
    if (s == nullptr)
        return;
    s->playing.store(false, kRelease);
    s->position.store(0, kRelease);
    s->render_from.store(0, kRelease);
    s->seek_generation.fetch_add(1, kAcqRel);
    reset_meter_values(*s);
    wake_mixer(*s);
}

void reset_meters(AudioSystem& audio) {
    EngineShared* s = shared_of(audio);
    if (s == nullptr)
        return;
    reset_meter_values(*s);
    wake_mixer(*s);
}

void play_test_sound(AudioSystem& audio) {
    if (EngineShared* s = shared_of(audio))
        s->chime_counter.fetch_add(1, kAcqRel);
}

void set_meter_sources(AudioSystem& audio, std::optional<std::uint64_t> track_id,
                       bool analyse_master) {
    EngineShared* s = shared_of(audio);
    if (s == nullptr)
        return;
    s->meter_track_id.store(track_id.value_or(0), kRelaxed);
    s->spectrum_from_master.store(analyse_master, kRelaxed);
}

bool is_playing(const AudioSystem& audio) {
    const EngineShared* s = shared_of(audio);
    return s != nullptr && s->playing.load(kAcquire);
}

std::uint64_t playhead(const AudioSystem& audio) {
    const EngineShared* s = shared_of(audio);
    return s != nullptr ? s->position.load(kAcquire) : 0;
}

}  // namespace quillet::engine

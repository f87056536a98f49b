// The interface side of the engine: the operations that take the application
// record (transport, device choice and watch, recording) on top of the
// engine's AudioSystem.
#include "quillet/ui/app/engine_actions.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "quillet/base/log.hpp"
#include "quillet/core/clip.hpp"
#include "quillet/core/data_dir.hpp"
#include "quillet/core/object_id.hpp"
#include "quillet/engine/device_choice.hpp"
#include "quillet/engine/pulse_audio_host.hpp"
#include "quillet/engine/transport.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/text/audio_error_texts.hpp"
#include "quillet/ui/text/engine_error_text.hpp"
#include "quillet/ui/text/take_end_text.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {

namespace {

// Acquire loads are used for the playing flag, the frames written and output suspension; relaxed
// loads are used for meter values that are only displayed.
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelaxed = std::memory_order_relaxed;

// The PulseAudio host is made once, on first need; the device and recording operations below call
// this before touching the engine.
void ensure_host(App& app) {
    if (!app.audio.host)
        app.audio.host = engine::make_pulse_audio_host();
}

// Null when no engine runs, so the readers below fall back to their default readouts.
const engine::EngineShared* shared_of(const App& app) {
    return app.audio.engine ? app.audio.engine->shared.get() : nullptr;
}

// The largest clip end of the project, saturating.
std::uint64_t project_end(const core::Project& project) {
    // Starts at 0, so a project without clips gives 0, which play_from_playhead treats as having
    // no end.
    std::uint64_t end = 0;
    for (const core::Track& track : project.tracks) {
        for (const core::Clip& clip : track.clips)
            end = std::max(end, clip.end());
    }
    return end;
}

// The status line that ends a take (and the log's words on what went wrong).
void tell_take_end(App& app, const engine::FinishedRecording& take, double seconds) {
    // An error is logged in preference to a timing warning, but the status line below is set in
    // every case.
    if (take.error) {
        log_engine_error("a take", *take.error);
    } else if (take.timing_unknown) {
        base::log_warn("quillet_ui::errors",
                       "a take over the playback starts at the playhead: the devices' timing "
                       "could not be read");
    }
    const TakeEndText end = take_end_text(app.language, take, seconds);
    set_status_message(app, end.text, end.flagged);
}

}  // namespace

void start_audio(App& app, const std::optional<std::string>& requested) {
    ensure_host(app);
    engine::start_engine(app.audio, app.project, requested);
}

std::optional<std::uint32_t> find_output_device(App& app, const std::string& name) {
    ensure_host(app);
    return engine::find_output_device(app.audio, name);
}

std::vector<AudioDeviceInfo> list_output_devices(App& app) {
    ensure_host(app);
    return engine::list_output_devices(app.audio);
}

std::vector<AudioDeviceInfo> list_input_devices(App& app) {
    ensure_host(app);
    return engine::list_input_devices(app.audio);
}

void publish_snapshot(App& app) {
    engine::publish_snapshot(app.audio, app.project);
}

void watch_output_device(App& app) {
    // Nothing means there is no change to report; for the other outcomes the engine is taken to
    // exist, since its name and rate go into the message.
    const engine::WatchOutcome outcome = engine::watch_output(app.audio, app.project);
    if (outcome == engine::WatchOutcome::Nothing)
        return;
    const engine::Engine& e = *app.audio.engine;
    // For example, a 48000 Hz device shows as 48 kHz.
    const double khz = e.device_rate / 1000.0;
    const std::string text =
        outcome == engine::WatchOutcome::Connected
            ? texts::kEngineConnected.format(app.language, kAudioSystemName, e.device_name, khz)
            : texts::kEngineSwitched.format(app.language, kAudioSystemName, e.device_name, khz);
    refresh_audio_devices(app);
    // Only an empty project follows the device rate, raised to at least kMinSampleRate; a project
    // with tracks keeps its rate. If the engine is gone, the fallback rate is used.
    if (app.project.tracks.empty()) {
        const std::uint32_t rate =
            app.audio.engine ? std::max(app.audio.engine->device_rate, core::kMinSampleRate)
                             : core::kFallbackSampleRate;
        // The project is marked changed and republished only on a real change, so a reconnect at
        // the same rate leaves it unchanged.
        if (rate != app.project.sample_rate) {
            app.project.sample_rate = rate;
            app.project.mark_changed();
            publish_snapshot(app);
        }
    }
    // Flagged while an audio error is still recorded.
    set_status_message(app, text, app.audio.last_audio_error.has_value());
}

void choose_output_device(App& app, const std::optional<std::string>& name) {
    ensure_host(app);
    engine::set_output_device(app.audio, app.project, name, core::app_data_dir());
}

void stop_and_rewind(App& app) {
    engine::stop_transport(app.audio);
}

void seek_engine(App& app, std::uint64_t frame) {
    engine::seek(app.audio, frame);
}

void set_metering_target(App& app, std::uint64_t track_id, bool spectrum_from_master) {
    // Track id 0 means no track is the meter source.
    engine::set_meter_sources(app.audio, track_id == 0 ? std::nullopt : std::optional(track_id),
                              spectrum_from_master);
}

// Discarding goes through stop_recording, so the take still becomes a clip like any stopped take.
void discard_recording(App& app) {
    stop_recording(app);
}

void stop_playback(App& app) {
    engine::pause(app.audio);
}

void start_playback(App& app) {
    engine::play(app.audio);
}

EngineReadout read_engine(const App& app) {
    EngineReadout r;
    // Recording is read from the session, so it is set even without an engine; the other fields
    // keep their defaults when no engine runs.
    r.recording = app.audio.recording != nullptr;
    if (const engine::EngineShared* s = shared_of(app)) {
        r.playing = s->playing.load(kAcquire);
        r.output_peak = std::max(s->out_peak_l.load(kRelaxed), s->out_peak_r.load(kRelaxed));
        r.latency_ms = s->latency_ms.load(kRelaxed);
        r.underrun_frames = s->underrun_frames.load(kRelaxed);
    }
    return r;
}

std::uint64_t playhead_frame(const App& app) {
    // While a take runs, the playhead follows it: a start frame of 48000 with 24000 frames written
    // gives 72000.
    if (app.audio.recording) {
        return app.audio.recording->start_frame +
               app.audio.recording->shared->frames_written.load(kAcquire);
    }
    return engine::playhead(app.audio);
}

bool play_test_chime(App& app) {
    engine::play_test_sound(app.audio);
    // True only when an engine exists to play the chime.
    return app.audio.engine != nullptr;
}

void toggle_playback(App& app) {
    // In priority order: a running take is stopped, then running playback is paused, and otherwise
    // playback starts.
    if (app.audio.recording) {
        stop_recording(app);
        return;
    }
    if (app.audio.engine && engine::is_playing(app.audio)) {
        engine::pause(app.audio);
        return;
    }
    play_from_playhead(app);
}

void play_from_playhead(App& app) {
    const bool has_engine = app.audio.engine != nullptr;
    // The play range is refreshed first, so the check below sees the current range.
    app.project.update_play_range();
    const std::uint64_t p = engine::playhead(app.audio);
    if (const auto& range = app.project.play_range) {
        // With a range, a playhead outside [start, end) jumps to the start: with a range of 1000
        // to 5000 and the playhead at 5000, it seeks to 1000.
        if (has_engine && !(range->start <= p && p < range->end))
            engine::seek(app.audio, range->start);
    } else {
        const std::uint64_t end = project_end(app.project);
        // Without a range, a playhead at or past the last clip end rewinds to 0, unless looping is
        // on or the project has no clips.
        if (has_engine && !app.project.loop_enabled && end != 0 && p >= end)
            engine::seek(app.audio, 0);
    }
    // The snapshot goes out before play, so the engine plays the current project.
    publish_snapshot(app);
    engine::play(app.audio);
}

void start_recording(App& app) {
    ensure_host(app);
    std::optional<std::uint64_t> track_id;
    // The first armed track in list order gets the take.
    for (const core::Track& track : app.project.tracks) {
        if (track.armed) {
            track_id = track.id;
            break;
        }
    }
    if (!track_id) {
        // With no armed track, a new one is added, armed and selected; with two tracks it is named
        // Mic 3.
        track_id = add_track(app, fmt::format("Mic {}", app.project.tracks.size() + 1));
        if (core::Track* track = app.project.tracks.edit_by_id(*track_id))
            track->armed = true;
        app.timeline_view.selected_track = *track_id;
    }
    // Read before the take begins; while a take already runs, this is its live position.
    const std::uint64_t start = playhead_frame(app);
    publish_snapshot(app);
    // When a take already runs, no second one begins; only the status line is set again.
    if (!app.audio.recording) {
        auto started =
            engine::begin_recording(app.audio, *track_id, start, app.project.sample_rate);
        if (!started) {
            log_engine_error("starting a take", started.error());
            set_status_message(app,
                               texts::kRecordingError.format(
                                   app.language, engine_error_text(app.language, started.error())),
                               true);
            return;
        }
        // The transport only moves with an engine; the take starts at the chosen frame either way.
        if (app.audio.engine) {
            engine::seek(app.audio, start);
            engine::play(app.audio);
        }
        // A successful start clears any older audio error.
        app.audio.last_audio_error.reset();
    }
    const engine::RecorderSession& session = *app.audio.recording;
    // When the chosen input is gone, say which one the take comes from.
    std::string text = session.input_is_fallback
                           ? texts::kRecordingFromFallback.format(
                                 app.language, session.input_device,
                                 app.audio.input_device_name.value_or(std::string()))
                           : std::string(texts::kRecordingStarted(app.language));
    // A take in the temporary folder may be gone after a boot: a warning.
    if (session.take_outside_takes_folder) {
        text += ' ';
        text +=
            texts::kRecordingInTemporaryFolder.format(app.language, session.take_folder.string());
    }
    // Flagged only when the take lives outside the takes folder.
    set_status_message(app, text, session.take_outside_takes_folder);
}

void stop_recording(App& app) {
    auto finished = engine::finish_recording(app.audio);
    if (!finished) {
        log_engine_error("ending a take", finished.error());
        set_status_message(app,
                           texts::kRecordingStopError.format(
                               app.language, engine_error_text(app.language, finished.error())),
                           true);
        return;
    }
    // An empty result means no take was running, so there is nothing to report.
    if (!*finished)
        return;
    const engine::FinishedRecording& take = **finished;
    const core::AssetRef& asset = take.asset;
    // Taking the larger of the sample rate and 1 keeps a zero rate from dividing by zero.
    const double seconds =
        static_cast<double>(asset->frames()) / std::max<std::uint32_t>(asset->sample_rate(), 1);
    // Nothing was recorded (a take that failed at once, say on a full disk), or
    // nothing after the timeline's start: no clip, no undo step, and the
    // sample file goes with the asset.
    if (asset->frames() <= take.source_offset) {
        // A take that ended in an error is told with its details; otherwise a plain finished
        // message with the length is shown.
        if (take.error)
            tell_take_end(app, take, seconds);
        else
            set_status_message(app, texts::kRecordingFinished.format(app.language, seconds), false);
        return;
    }

    // The take is never thrown away: when its track went (deleted, undone,
    // project replaced), it goes on a new track.
    core::Track* track = nullptr;
    // An undo step is pushed only when the take goes onto its existing track; a new track comes
    // from add_track instead.
    if (app.project.tracks.find(take.track_id) != nullptr) {
        app.project.push_undo();
        track = app.project.tracks.edit_by_id(take.track_id);
    } else {
        const std::uint64_t id =
            add_track(app, fmt::format("Mic {}", app.project.tracks.size() + 1));
        track = app.project.tracks.edit_by_id(id);
    }
    core::Clip clip;
    clip.name = asset->name();
    clip.asset = asset;
    clip.id = core::next_object_id();
    clip.timeline_start = take.start_frame;
    clip.source_offset = take.source_offset;
    // The length skips the source offset: 96000 frames with an offset of 4800 give a clip of 91200
    // frames that starts at the take's start frame.
    clip.length = asset->frames() - take.source_offset;
    track->clips.push_back(std::move(clip));
    // The track's clips stay sorted by start after the push.
    core::sort_clips_by_start(track->clips);
    app.project.mark_changed();
    // Republished so that the engine plays the new clip.
    publish_snapshot(app);

    tell_take_end(app, take, seconds);
}

void toggle_recording(App& app) {
    if (app.audio.recording)
        stop_recording(app);
    else
        start_recording(app);
}

void follow_recording(App& app) {
    // Meant to be called repeatedly. It ends the take when the recorder reports failure or the
    // take's track is gone; stop_recording then puts the take on a new track.
    if (!app.audio.recording)
        return;
    if (engine::recording_failed(app.audio) ||
        app.project.tracks.find(app.audio.recording->track_id) == nullptr)
        stop_recording(app);
}

void follow_take_syncs(App& app) {
    for (const engine::SyncedTake& synced : engine::collect_synced_takes(app.audio)) {
        // Only syncs that report an error reach the status line, and each one replaces the
        // previous message.
        if (!synced.error)
            continue;
        const engine::EngineError error = engine::EngineError::core(*synced.error);
        log_engine_error("a take's last sync", error);
        set_status_message(
            app,
            texts::kRecordingError.format(app.language, engine_error_text(app.language, error)),
            true);
    }
}

void follow_output_suspension(App& app) {
    const engine::Engine* engine = app.audio.engine.get();
    // While output is suspended, the message is set once per device; the name held in
    // suspended_output keeps it from repeating every call.
    if (engine != nullptr && engine->shared->output_suspended.load(std::memory_order_acquire)) {
        if (app.suspended_output != engine->device_name) {
            app.suspended_output = engine->device_name;
            set_status_message(
                app, texts::kOutputSuspended.format(app.language, engine->device_name), true);
        }
        return;
    }
    if (!app.suspended_output)
        return;
    // After a switch to another device, the switch is the news.
    if (engine != nullptr && *app.suspended_output == engine->device_name) {
        set_status_message(app, texts::kOutputResumed.format(app.language, engine->device_name),
                           false);
    }
    // Cleared whether or not a resume message was shown, so a later suspension is announced again.
    app.suspended_output.reset();
}

void reset_meters(App& app) {
    engine::reset_meters(app.audio);
}

TransportReadout read_transport(const App& app) {
    TransportReadout t;
    if (const engine::EngineShared* s = shared_of(app)) {
        t.playing = s->playing.load(kAcquire);
        t.out_peak = {s->out_peak_l.load(kRelaxed), s->out_peak_r.load(kRelaxed)};
        t.out_rms = {s->out_rms_l.load(kRelaxed), s->out_rms_r.load(kRelaxed)};
        t.short_term_lufs = s->short_term_lufs.load(kRelaxed);
        t.integrated_lufs = s->integrated_lufs.load(kRelaxed);
        t.true_peak_max_dbtp = s->true_peak_max_dbtp.load(kRelaxed);
    }
    if (const auto& rec = app.audio.recording) {
        // Recording fields come from the session and do not depend on the engine.
        t.recording = true;
        t.recording_start_frame = rec->start_frame;
        t.recorded_frames = rec->shared->frames_written.load(kAcquire);
        t.input_level = rec->shared->input_peak.load(kRelaxed);
    }
    return t;
}

std::optional<LiveRecording> live_recording(const App& app) {
    const auto& rec = app.audio.recording;
    if (!rec)
        return std::nullopt;
    LiveRecording live;
    live.track_id = rec->track_id;
    live.start_frame = rec->start_frame;
    live.frames_written = rec->shared->frames_written.load(kAcquire);
    // Aliasing constructor: the sink pointer shares ownership of the recorder's shared block, so
    // the sink stays alive while the caller holds it.
    live.sink = std::shared_ptr<const core::SharedRecordingSink>(rec->shared, &rec->shared->sink);
    return live;
}

FxMeterReadings read_fx_meters(const App& app) {
    FxMeterReadings r;
    const engine::EngineShared* s = shared_of(app);
    if (s == nullptr) {
        // With no engine, every spectrum band sits at -96 and the other readings keep their
        // defaults.
        r.spectrum.fill(-96.0f);
        return r;
    }
    for (std::size_t i = 0; i < r.spectrum.size(); ++i)
        r.spectrum[i] = s->spectrum_bands[i].load(kRelaxed);
    for (std::size_t i = 0; i < r.scope.size(); ++i)
        engine::unpack_scope_point(s->scope_points[i].load(kRelaxed), r.scope[i][0], r.scope[i][1]);
    r.track_gain_reduction_db = s->track_gr_db.load(kRelaxed);
    r.master_comp_gain_reduction_db = s->master_comp_gr_db.load(kRelaxed);
    r.limiter_gain_reduction_db = s->limiter_gr_db.load(kRelaxed);
    r.short_term_lufs = s->short_term_lufs.load(kRelaxed);
    r.integrated_lufs = s->integrated_lufs.load(kRelaxed);
    r.true_peak_dbtp = s->true_peak_dbtp.load(kRelaxed);
    r.true_peak_max_dbtp = s->true_peak_max_dbtp.load(kRelaxed);
    r.correlation = s->correlation.load(kRelaxed);
    r.latency_ms = s->latency_ms.load(kRelaxed);
    return r;
}

}  // namespace quillet::ui

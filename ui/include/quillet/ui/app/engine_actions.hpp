// The engine's actions on the interface side: the operations that take the
// whole application record to start the output, list and choose devices,
// publish the project to the mixer, run the transport and recording, and read
// the meters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillet/ui/app/audio_system.hpp"
#include "quillet/ui/app/live_recording.hpp"

namespace quillet::ui {

struct App;

// Starts the engine on `requested` (none: the system default) and fills the
// audio slot: on success the engine, its device name and rate and the default
// input; on failure no engine and the failure text in `last_error`.
void start_audio(App& app, const std::optional<std::string>& requested);

// Whether an output device of exactly this name exists, with its rate.
std::optional<std::uint32_t> find_output_device(App& app, const std::string& name);
std::vector<AudioDeviceInfo> list_output_devices(App& app);
std::vector<AudioDeviceInfo> list_input_devices(App& app);

// Publishes the project to the mixer when its revision changed since the last
// publication; without an engine it publishes nothing.
void publish_snapshot(App& app);

// Follows the output device (every 1.5 s): reopens after a stream error,
// follows the system default, or starts an engine when a device appeared.
void watch_output_device(App& app);

// Stops playback and rewinds to the start in one step, resetting the meters.
void stop_and_rewind(App& app);
// Moves the playhead; a stopped mixer renders from there.
void seek_engine(App& app, std::uint64_t frame);
// The track the meters watch (0: none) and whether the spectrum shows the master.
void set_metering_target(App& app, std::uint64_t track_id, bool spectrum_from_master);
// Ends a running recording before the project is replaced; the take is kept
// as a clip of the project it was recorded into.
void discard_recording(App& app);
// Clears the playing flag; the playhead stays where playback stopped.
void stop_playback(App& app);
// Starts playback from the playhead as it is (no range or end rules); nothing
// without an engine.
void start_playback(App& app);
// Per frame: a take whose input device went away, whose file could not be
// written or whose track vanished ends now, and its clip is kept.
void follow_recording(App& app);
// Per frame: the last syncs of finished takes that have ended; one that
// failed (the take is not all on the disk) is told as a take's failure is.
// Never waits for one.
void follow_take_syncs(App& app);
// Per frame: tells on the status line when the output device was suspended
// (nothing plays, the transport stands) and when it resumed.
void follow_output_suspension(App& app);
// Ends the running take, if any, and places its clip (see stop_recording);
// starts one otherwise.
void toggle_recording(App& app);
// The user's choice of output device (none: the server's default), remembered
// in audio_output.txt when it works.
void choose_output_device(App& app, const std::optional<std::string>& name);

// What the status bar and the repaint rule read from the engine.
struct EngineReadout {
    bool playing = false;
    bool recording = false;
    float output_peak = 0.0f;
    float latency_ms = 0.0f;
    std::uint64_t underrun_frames = 0;
};
EngineReadout read_engine(const App& app);

// The playhead: while recording, the recording's start plus the frames taken so
// far; else the engine's position; 0 without an engine.
std::uint64_t playhead_frame(const App& app);
// Asks the running engine to play its left-then-right test chime; false
// without an engine.
bool play_test_chime(App& app);

// ---- transport, as the transport bar calls it ----
// Starts playback from the playhead, or pauses it.
void toggle_playback(App& app);
// Starts playback as Play does: the play range follows the selection, and a
// playhead outside it (or, without one, at or past the end of a project that
// does not loop) goes to its start first, where playback would otherwise end
// at once.
void play_from_playhead(App& app);
// Starts recording into the armed track (or a new one) from the input device;
// a failure is reported on the status line.
void start_recording(App& app);
// Ends the recording and places its clip; a take without a frame places
// nothing and leaves no undo step.
void stop_recording(App& app);
// Clears the integrated loudness and the true-peak maximum.
void reset_meters(App& app);

// What the transport bar shows, read once per frame. Loudness values are
// -70 and meters 0 without an engine.
struct TransportReadout {
    bool playing = false;
    bool recording = false;
    std::uint64_t recording_start_frame = 0;
    std::uint64_t recorded_frames = 0;
    // Linear level of the input while recording.
    float input_level = 0.0f;
    // Linear output peak and RMS, left and right.
    std::array<float, 2> out_peak{};
    std::array<float, 2> out_rms{};
    float short_term_lufs = -70.0f;
    float integrated_lufs = -70.0f;
    float true_peak_max_dbtp = -70.0f;
};
TransportReadout read_transport(const App& app);

// The recording in progress with its live summaries, for the timeline; none
// while nothing records.
std::optional<LiveRecording> live_recording(const App& app);

// The meter values the FX side panel shows, read once per frame.
struct FxMeterReadings {
    std::array<float, 64> spectrum{};
    std::array<std::array<float, 2>, 96> scope{};
    float track_gain_reduction_db = 0.0f;
    float master_comp_gain_reduction_db = 0.0f;
    float limiter_gain_reduction_db = 0.0f;
    float short_term_lufs = -70.0f;
    float integrated_lufs = -70.0f;
    float true_peak_dbtp = -70.0f;
    float true_peak_max_dbtp = -70.0f;
    float correlation = 0.0f;
    float latency_ms = 0.0f;
};
FxMeterReadings read_fx_meters(const App& app);

}  // namespace quillet::ui

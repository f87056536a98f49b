// The three-track demonstration: a chirp, a sine and a noise floor, added to
// the project as three ordinary edits.
#include <cmath>
#include <numbers>

#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/app/generators.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/timeline/zoom.hpp"

namespace quillet::ui {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

void load_demo_session(App& app) {
    const std::uint32_t rate = app.project.sample_rate;
    const float a_chirp = 0.35f;
    const float a_sine = 0.4f;
    // "Chirp Sweep (200Hz–4kHz)" is the chirp generator over 5 s from 200 Hz
    // to 4 kHz; the sine is the tone generator's.
    auto chirp = generate_chirp("Chirp Sweep (200Hz–4kHz)", rate, 200.0f, 4000.0f, a_chirp, 5.0f);
    auto sine = generate_tone("Warm A440 Sine", rate, ToneShape::Sine, 440.0f, a_sine, 5.0f);
    auto noise = generate_noise("Hiss Noise Floor", rate, 0.06f, 5.0f);
    // All three or none, without a word.
    if (!chirp || !sine || !noise)
        return;
    const std::uint64_t chirp_track = app.project.add_track_with_asset(*chirp, 0);
    // Waveform above spectrogram, part of the chirp's own step.
    if (core::Track* t = app.project.tracks.edit_by_id(chirp_track))
        t->view_mode = core::ViewMode::Split;
    app.project.add_track_with_asset(*sine, 0);
    app.project.add_track_with_asset(*noise, 0);
    app.timeline_view.selected_track = chirp_track;
    zoom_to_fit(app.timeline_view, app.project);
    set_status_message(app, texts::kDemoLoaded(app.language), false);
}

// Before the tour starts: no dialog over it, and audio to play.
void prepare_quick_tour(App& app) {
    app.pending_modal.reset();
    bool any_clip = false;
    for (std::size_t i = 0; i < app.project.tracks.size(); ++i)
        any_clip = any_clip || !app.project.tracks[i].clips.empty();
    if (!any_clip) {
        load_demo_session(app);
        publish_snapshot(app);
    }
}

}  // namespace quillet::ui

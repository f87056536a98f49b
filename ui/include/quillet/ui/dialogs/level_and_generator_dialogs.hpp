// The generator dialogs (Tone, Chirp Sweep, White Noise) and the level
// dialogs (Amplify, Peak Normalize, Loudness Normalize): their sliders as
// tables, so that ranges and reset values are data a test can read.
#pragma once

#include <span>
#include <string>

#include "quillet/ui/dialogs/pending_modal.hpp"
#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui {

// One `labeled_slider_row`: the label, the field it edits, the range, the value
// a double click sets, the track's width in points, the value text's format
// and whether it fills in `text_muted` instead of `accent`.
template <class Modal>
struct DialogSlider {
    const LocalizedText* label;
    float Modal::*field;
    float min;
    float max;
    float reset;
    float width;
    const char* value_format;
    bool muted_fill = false;
};

std::span<const DialogSlider<GenerateToneModal>> tone_sliders();
std::span<const DialogSlider<GenerateChirpModal>> chirp_sliders();
std::span<const DialogSlider<GenerateNoiseModal>> noise_sliders();
std::span<const DialogSlider<AmplifyModal>> amplify_sliders();
std::span<const DialogSlider<PeakNormalizeModal>> peak_sliders();
std::span<const DialogSlider<LoudnessNormalizeModal>> loudness_sliders();

// The value text of a slider, formatted from the current value.
template <class Modal>
std::string slider_value_text(const DialogSlider<Modal>& slider, const Modal& modal);

// "YouTube (-14)", "Podcast (-16)", "EBU (-23)": target and ceiling.
struct LoudnessPreset {
    const char* name;
    float target_lufs;
};
std::span<const LoudnessPreset> loudness_presets();
void apply_loudness_preset(LoudnessNormalizeModal& modal, const LoudnessPreset& preset);
// The preset the dialog's values came from: its target with the ceiling it sets.
bool loudness_preset_active(const LoudnessNormalizeModal& modal, const LoudnessPreset& preset);

// The wave names of the tone dialog, in `ToneWave` order; the same in every
// language.
inline constexpr const char* kWaveNames[] = {"Sine", "Square", "Saw", "Triangle"};

}  // namespace quillet::ui

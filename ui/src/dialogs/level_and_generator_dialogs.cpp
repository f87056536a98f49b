// The bodies of the generator and level dialogs, built from the shared rows.
#include "quillet/ui/dialogs/level_and_generator_dialogs.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <vector>

#include "dialog_bodies.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/widgets/widgets.hpp"

namespace quillet::ui {
namespace {

using namespace texts;

// Each row gives the label, the modal field the slider edits, the minimum, maximum and reset
// values, the slider width and the value format. An optional last flag fills the slider in the
// muted text colour instead of the accent.
constexpr DialogSlider<GenerateToneModal> kToneSliders[] = {
    {&kFrequencyLabel, &GenerateToneModal::frequency_hz, 40.0f, 4000.0f, 440.0f, 175.0f,
     "{:.0f} Hz"},
    {&kAmplitudeLabel, &GenerateToneModal::amplitude, 0.02f, 1.0f, 0.4f, 175.0f, "{:.2f}"},
    {&kDurationLabel, &GenerateToneModal::duration_secs, 0.5f, 30.0f, 4.0f, 175.0f, "{:.1f} s"},
};
constexpr DialogSlider<GenerateChirpModal> kChirpSliders[] = {
    {&kStartHzLabel, &GenerateChirpModal::start_hz, 30.0f, 8000.0f, 150.0f, 175.0f, "{:.0f} Hz"},
    {&kEndHzLabel, &GenerateChirpModal::end_hz, 30.0f, 18000.0f, 6000.0f, 175.0f, "{:.0f} Hz"},
    {&kAmplitudeLabel, &GenerateChirpModal::amplitude, 0.02f, 1.0f, 0.4f, 175.0f, "{:.2f}"},
    {&kDurationLabel, &GenerateChirpModal::duration_secs, 0.5f, 30.0f, 5.0f, 175.0f, "{:.1f} s"},
};
constexpr DialogSlider<GenerateNoiseModal> kNoiseSliders[] = {
    {&kAmplitudeLabel, &GenerateNoiseModal::amplitude, 0.01f, 1.0f, 0.15f, 175.0f, "{:.2f}"},
    {&kDurationLabel, &GenerateNoiseModal::duration_secs, 0.5f, 30.0f, 4.0f, 175.0f, "{:.1f} s"},
};
// The Amplify dialog opens at +3 dB, but a double click sets 0 dB.
constexpr DialogSlider<AmplifyModal> kAmplifySliders[] = {
    {&kGainLabel, &AmplifyModal::gain_db, -36.0f, 24.0f, 0.0f, 200.0f, "{:+.1f} dB"},
};
constexpr DialogSlider<PeakNormalizeModal> kPeakSliders[] = {
    {&kPeakLabel, &PeakNormalizeModal::target_dbfs, -24.0f, 0.0f, -1.0f, 195.0f, "{:.1f} dBFS"},
};
// Only the max-peak row sets the muted-fill flag.
constexpr DialogSlider<LoudnessNormalizeModal> kLoudnessSliders[] = {
    {&kTargetLabel, &LoudnessNormalizeModal::target_lufs, -30.0f, -6.0f, -14.0f, 165.0f,
     "{:.1f} LUFS"},
    {&kMaxPeakLabel, &LoudnessNormalizeModal::max_peak_db, -3.0f, -0.1f, -1.0f, 165.0f, "{:.1f} dB",
     true},
};
// Presets carry only a loudness target. apply_loudness_preset also sets the peak ceiling to -1 dB,
// which is the max-peak slider's reset value.
constexpr LoudnessPreset kPresets[] = {
    {"YouTube (-14)", -14.0f},
    {"Podcast (-16)", -16.0f},
    {"EBU (-23)", -23.0f},
};

// Every label and every value text the dialog can show, at the ends of each
// range and at its reset value.
template <class Modal>
SliderColumns columns_of(const gui::Gui& gui, Language l,
                         std::span<const DialogSlider<Modal>> sliders,
                         std::span<const std::string_view> more_labels = {}) {
    // Extra labels come first, so the preset row's label shares the column widths with the slider
    // labels.
    std::vector<std::string_view> labels(more_labels.begin(), more_labels.end());
    std::vector<std::string> values;
    for (const DialogSlider<Modal>& s : sliders) {
        // The label object is called with the language to get its text.
        labels.push_back((*s.label)(l));
        // Each slider adds three value texts, formatted at its minimum, maximum and reset; for the
        // tone frequency these are "40 Hz", "4000 Hz" and "440 Hz".
        for (float v : {s.min, s.max, s.reset})
            values.push_back(fmt::format(fmt::runtime(s.value_format), v));
    }
    return slider_columns(gui, labels, values);
}

template <class Modal>
void slider_rows(ModalEnv& env, gui::Ui& ui, Modal& modal,
                 std::span<const DialogSlider<Modal>> sliders,
                 std::optional<SliderColumns> columns = std::nullopt) {
    // Without given columns, the widths come from these sliders alone. draw_loudness_normalize
    // passes its own so the sliders line up with the preset row.
    const SliderColumns c = columns.value_or(columns_of(ui.gui(), env.language, sliders));
    for (const DialogSlider<Modal>& s : sliders) {
        // Formatted before the row: a change shows from the next frame on.
        const std::string text = slider_value_text(s, modal);
        labeled_slider_row(env, ui, c, (*s.label)(env.language), modal.*s.field, s.min, s.max,
                           s.reset, s.width, text,
                           s.muted_fill ? env.palette.text_muted : env.palette.accent);
    }
}

}  // namespace

// The accessors hand out views of the constant tables, which last for the whole program.
std::span<const DialogSlider<GenerateToneModal>> tone_sliders() {
    return kToneSliders;
}
std::span<const DialogSlider<GenerateChirpModal>> chirp_sliders() {
    return kChirpSliders;
}
std::span<const DialogSlider<GenerateNoiseModal>> noise_sliders() {
    return kNoiseSliders;
}
std::span<const DialogSlider<AmplifyModal>> amplify_sliders() {
    return kAmplifySliders;
}
std::span<const DialogSlider<PeakNormalizeModal>> peak_sliders() {
    return kPeakSliders;
}
std::span<const DialogSlider<LoudnessNormalizeModal>> loudness_sliders() {
    return kLoudnessSliders;
}

// The format string is only known at run time, hence fmt::runtime; a malformed format throws
// fmt::format_error.
template <class Modal>
std::string slider_value_text(const DialogSlider<Modal>& slider, const Modal& modal) {
    return fmt::format(fmt::runtime(slider.value_format), modal.*slider.field);
}
// The template is defined in this file, so each modal type used from other files gets an explicit
// instantiation here.
template std::string slider_value_text(const DialogSlider<GenerateToneModal>&,
                                       const GenerateToneModal&);
template std::string slider_value_text(const DialogSlider<GenerateChirpModal>&,
                                       const GenerateChirpModal&);
template std::string slider_value_text(const DialogSlider<GenerateNoiseModal>&,
                                       const GenerateNoiseModal&);
template std::string slider_value_text(const DialogSlider<AmplifyModal>&, const AmplifyModal&);
template std::string slider_value_text(const DialogSlider<PeakNormalizeModal>&,
                                       const PeakNormalizeModal&);
template std::string slider_value_text(const DialogSlider<LoudnessNormalizeModal>&,
                                       const LoudnessNormalizeModal&);

std::span<const LoudnessPreset> loudness_presets() {
    return kPresets;
}

// Setting the ceiling as well as the target is what lets loudness_preset_active recognise the
// preset afterwards.
void apply_loudness_preset(LoudnessNormalizeModal& modal, const LoudnessPreset& preset) {
    modal.target_lufs = preset.target_lufs;
    modal.max_peak_db = -1.0f;
}

// Exact float comparison holds because apply_loudness_preset copies the same constants. Moving
// either slider off them turns the preset off.
bool loudness_preset_active(const LoudnessNormalizeModal& modal, const LoudnessPreset& preset) {
    return modal.target_lufs == preset.target_lufs && modal.max_peak_db == -1.0f;
}

void draw_generate_tone(ModalEnv& env, GenerateToneModal& m, gui::Ui& ui) {
    const gui::Style& style = ui.gui().style();
    ui.horizontal([&](gui::Ui& row) {
        row.label(kWaveLabel(env.language), style.text.body, env.palette.text_faint);
        // The index is cast to ToneWave, so kWaveNames must list the waves in the enum's order.
        // The ids run "wave_0", "wave_1" and so on.
        for (std::size_t i = 0; i < std::size(kWaveNames); ++i) {
            const auto wave = static_cast<ToneWave>(i);
            if (choice(env, row, "wave_" + std::to_string(i), kWaveNames[i], m.wave == wave))
                m.wave = wave;
        }
    });
    ui.add_space(6.0f);
    slider_rows(env, ui, m, tone_sliders());
    ui.add_space(10.0f);
    main_button(env, ui, kGenerateToneButton(env.language));
}

void draw_generate_chirp(ModalEnv& env, GenerateChirpModal& m, gui::Ui& ui) {
    slider_rows(env, ui, m, chirp_sliders());
    ui.add_space(10.0f);
    main_button(env, ui, kGenerateChirpButton(env.language));
}

void draw_generate_noise(ModalEnv& env, GenerateNoiseModal& m, gui::Ui& ui) {
    slider_rows(env, ui, m, noise_sliders());
    ui.add_space(10.0f);
    main_button(env, ui, kGenerateNoiseButton(env.language));
}

void draw_amplify(ModalEnv& env, AmplifyModal& m, gui::Ui& ui) {
    slider_rows(env, ui, m, amplify_sliders());
    ui.add_space(10.0f);
    main_button(env, ui, kApplyAmplifyButton(env.language));
}

void draw_peak_normalize(ModalEnv& env, PeakNormalizeModal& m, gui::Ui& ui) {
    slider_rows(env, ui, m, peak_sliders());
    ui.add_space(10.0f);
    main_button(env, ui, kApplyPeakNormalizeButton(env.language));
}

void draw_loudness_normalize(ModalEnv& env, LoudnessNormalizeModal& m, gui::Ui& ui) {
    // The measured line appears only once a measurement is present.
    if (m.measured) {
        const std::string line = kMeasuredLoudness.format(env.language, m.measured->integrated_lufs,
                                                          m.measured->peak_dbfs);
        note_frame(env, ui, [&](gui::Ui& note) {
            note.label(line, gui::FontId::proportional(11.0f), env.palette.text);
        });
        ui.add_space(6.0f);
    }
    const std::string_view preset_label = kPresetLabel(env.language);
    // {&preset_label, 1} is a one-element span holding the preset label.
    const SliderColumns columns =
        columns_of(ui.gui(), env.language, loudness_sliders(), {&preset_label, 1});
    std::vector<std::string_view> names;
    for (const LoudnessPreset& preset : loudness_presets())
        names.push_back(preset.name);
    // preset_row reports the clicked index, if any. Its predicate marks the preset whose values
    // the modal already holds.
    const auto clicked = preset_row(env, ui, columns, preset_label, names, [&](std::size_t i) {
        return loudness_preset_active(m, loudness_presets()[i]);
    });
    // The preset is applied after its row is drawn, and the sliders below are drawn from the new
    // values in the same frame.
    if (clicked)
        apply_loudness_preset(m, loudness_presets()[*clicked]);
    ui.add_space(6.0f);
    // The precomputed columns keep the slider labels aligned with the preset label.
    slider_rows(env, ui, m, loudness_sliders(), columns);
    ui.add_space(10.0f);
    main_button(env, ui, kApplyLoudnessNormalizeButton(env.language));
}

}  // namespace quillet::ui

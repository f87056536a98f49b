// The generator and level dialogs: their sliders, presets, results and
// closing, over headless frames.
#include "quillet/ui/dialogs/level_and_generator_dialogs.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "quillet/ui/app/command.hpp"
#include "quillet/ui/app/modal_host.hpp"

namespace quillet::ui {
namespace {

template <class Modal>
void expect_resets_to(std::span<const DialogSlider<Modal>> sliders, const Modal& opening,
                      const char* dialog) {
    for (const DialogSlider<Modal>& s : sliders) {
        SCOPED_TRACE(dialog);
        EXPECT_EQ(s.reset, opening.*s.field) << (*s.label)(Language::English);
        EXPECT_GE(opening.*s.field, s.min);
        EXPECT_LE(opening.*s.field, s.max);
    }
}

TEST(LevelAndGeneratorDialogs, SlidersResetToTheOpeningValues) {
    expect_resets_to(tone_sliders(), GenerateToneModal{}, "tone");
    expect_resets_to(chirp_sliders(), GenerateChirpModal{}, "chirp");
    expect_resets_to(noise_sliders(), GenerateNoiseModal{}, "noise");
    expect_resets_to(peak_sliders(), PeakNormalizeModal{}, "peak");
    expect_resets_to(loudness_sliders(), LoudnessNormalizeModal{}, "loudness");
    // Amplify opens at +3 dB, and a double click sets 0 dB.
    ASSERT_EQ(amplify_sliders().size(), 1u);
    AmplifyModal amplify;
    EXPECT_EQ(slider_value_text(amplify_sliders()[0], amplify), "+3.0 dB");
    amplify.gain_db = amplify_sliders()[0].reset;
    EXPECT_EQ(slider_value_text(amplify_sliders()[0], amplify), "+0.0 dB");
    amplify.gain_db = -6.04f;
    EXPECT_EQ(slider_value_text(amplify_sliders()[0], amplify), "-6.0 dB");
    GenerateToneModal tone;
    tone.frequency_hz = 440.4f;
    EXPECT_EQ(slider_value_text(tone_sliders()[0], tone), "440 Hz");
    // The labels of one dialog line up in every language.
    for (Language l : kAllLanguages) {
        auto count = [&](const LocalizedText* t) {
            std::size_t n = 0;
            for (unsigned char c : (*t)(l))
                n += (c & 0xC0) != 0x80;
            return n;
        };
        for (const auto& s : chirp_sliders())
            EXPECT_EQ(count(s.label), count(tone_sliders()[0].label));
        EXPECT_EQ(count(loudness_sliders()[0].label), count(loudness_sliders()[1].label));
    }
}

TEST(LevelAndGeneratorDialogs, PresetsSetTargetAndCeiling) {
    LoudnessNormalizeModal m;
    m.max_peak_db = -2.5f;
    ASSERT_EQ(loudness_presets().size(), 3u);
    EXPECT_STREQ(loudness_presets()[1].name, "Podcast (-16)");
    apply_loudness_preset(m, loudness_presets()[1]);
    EXPECT_EQ(m.target_lufs, -16.0f);
    EXPECT_EQ(m.max_peak_db, -1.0f);
    apply_loudness_preset(m, loudness_presets()[2]);
    EXPECT_EQ(m.target_lufs, -23.0f);
}

// The preset the values came from shows as active: its target with the
// ceiling of -1 dB that a click sets; a moved ceiling or target ends it.
TEST(LevelAndGeneratorDialogs, ActivePreset) {
    struct Case {
        float target, ceiling;
        std::vector<bool> active;
    };
    const Case cases[] = {
        {-14.0f, -1.0f, {true, false, false}},
        {-23.0f, -1.0f, {false, false, true}},
        {-16.0f, -2.5f, {false, false, false}},
        {-15.0f, -1.0f, {false, false, false}},
    };
    for (const Case& c : cases) {
        LoudnessNormalizeModal m;
        m.target_lufs = c.target;
        m.max_peak_db = c.ceiling;
        std::vector<bool> active;
        for (const LoudnessPreset& p : loudness_presets())
            active.push_back(loudness_preset_active(m, p));
        EXPECT_EQ(active, c.active) << c.target << " " << c.ceiling;
    }
}

// Every slider row of every dialog, in every language and at each end of its
// range: the sliders of one dialog start at one x, and the value text stands
// clear of the slider's thumb (6 points round the track's end) instead of
// running under it.
TEST(LevelAndGeneratorDialogs, SliderRowsShareOneLayout) {
    testing::AppFixture f;
    App& app = *f.app;
    auto at_ends = [](auto modal, auto sliders, bool high) {
        for (const auto& s : sliders)
            modal.*s.field = high ? s.max : s.min;
        return modal;
    };
    auto time_pitch = [](core::TimePitchMode mode, bool high) {
        TimePitchModal m;
        m.mode = mode;
        m.tempo = m.speed = high ? 2.0f : 0.5f;
        m.semitones = high ? 12.0f : -12.0f;
        return m;
    };
    for (Language l : kAllLanguages) {
        app.language = l;
        for (bool high : {false, true}) {
            TruncateSilenceModal silence;
            silence.settings = {high ? -15.0f : -60.0f, high ? 3.0f : 0.15f, high ? 1.0f : 0.0f};
            const std::pair<const char*, PendingModal> dialogs[] = {
                {"tone", at_ends(GenerateToneModal{}, tone_sliders(), high)},
                {"chirp", at_ends(GenerateChirpModal{}, chirp_sliders(), high)},
                {"noise", at_ends(GenerateNoiseModal{}, noise_sliders(), high)},
                {"amplify", at_ends(AmplifyModal{}, amplify_sliders(), high)},
                {"peak", at_ends(PeakNormalizeModal{}, peak_sliders(), high)},
                {"loudness", at_ends(LoudnessNormalizeModal{}, loudness_sliders(), high)},
                {"silence", silence},
                {"tempo", time_pitch(core::TimePitchMode::Tempo, high)},
                {"pitch", time_pitch(core::TimePitchMode::Pitch, high)},
                {"speed", time_pitch(core::TimePitchMode::Speed, high)},
            };
            for (const auto& [name, modal] : dialogs) {
                SCOPED_TRACE(std::string(name) + " " + std::string(language_code(l)) +
                             (high ? " max" : " min"));
                app.pending_modal = modal;
                // A window that sizes itself settles on its content in a frame
                // or two.
                for (int i = 0; i < 3; ++i)
                    f.frame();
                const std::vector<gui::Rect>& tracks = app.modal_slider_tracks;
                // Where each value text starts: right-aligned in its cell.
                std::vector<float> value_starts;
                for (const auto& [what, rect] : app.modal_placed) {
                    if (what.rfind("value ", 0) != 0)
                        continue;
                    const float width =
                        f.gui->text_size(what.substr(6), gui::FontId::monospace(10.0f)).x;
                    value_starts.push_back(rect.max.x - width);
                }
                ASSERT_FALSE(tracks.empty());
                ASSERT_EQ(value_starts.size(), tracks.size());
                for (std::size_t i = 0; i < tracks.size(); ++i) {
                    EXPECT_EQ(tracks[i].min.x, tracks[0].min.x) << i;
                    EXPECT_GE(value_starts[i], tracks[i].max.x + 6.0f) << i;
                }
            }
        }
    }
}

TEST(LevelAndGeneratorDialogs, ResultsAndClosing) {
    testing::AppFixture f;
    App& app = *f.app;
    // Every body draws, the loudness one with and without its measured line.
    for (PendingModal m :
         {PendingModal(GenerateToneModal{}), PendingModal(GenerateChirpModal{}),
          PendingModal(GenerateNoiseModal{}), PendingModal(AmplifyModal{}),
          PendingModal(PeakNormalizeModal{}), PendingModal(LoudnessNormalizeModal{}),
          PendingModal(
              LoudnessNormalizeModal{dsp::LoudnessReport{-20.0f, -3.0f}, -14.0f, -1.0f})}) {
        app.pending_modal = m;
        f.frame();
        f.frame();
        EXPECT_EQ(app.pending_modal, m);
    }
    // Escape closes without a result.
    app.pending_modal = GenerateToneModal{};
    set_status_message(app, "before", false);
    gui::FrameInput escape;
    escape.key_events.push_back(gui::KeyEvent{gui::Key::Escape, {}, false});
    f.frame(escape);
    EXPECT_FALSE(app.pending_modal.has_value());
    EXPECT_TRUE(app.project.tracks.empty());
    EXPECT_EQ(app.status.text, "before");
    // So does the window's close button (the layer's open flag cleared).
    ModalFlags closed;
    closed.open = false;
    finish_modal_frame(app, GenerateNoiseModal{}, closed);
    EXPECT_TRUE(app.project.tracks.empty());

    // Tone at 440 Hz for 4 s: one 4-second clip named after it.
    carry_out_modal_result(app, GenerateToneModal{});
    ASSERT_EQ(app.project.tracks.size(), 1u);
    EXPECT_EQ(app.project.tracks[0].clips[0].length, 4u * app.project.sample_rate);
    EXPECT_EQ(app.project.tracks[0].clips[0].name, "Tone 440Hz");
    EXPECT_EQ(app.status.text, "Generated 'Tone 440Hz' (4.00s)");
    // A falling chirp is accepted.
    GenerateChirpModal falling;
    falling.start_hz = 5000.0f;
    falling.end_hz = 200.0f;
    carry_out_modal_result(app, falling);
    ASSERT_EQ(app.project.tracks.size(), 2u);
    EXPECT_EQ(app.project.tracks[1].clips[0].name, "Chirp 5000-200Hz");

    // Amplify +6 dB on the tone, then undo.
    const float before = app.project.tracks[0].clips[0].asset->samples()[200];
    app.project.selection.reset();
    carry_out_modal_result(app, AmplifyModal{6.0206f});
    EXPECT_EQ(app.status.text, "Applied 'Amplify'.");
    const core::Clip& amplified = app.project.tracks[0].clips[0];
    EXPECT_NEAR(amplified.asset->samples()[200], 2.0f * before, 1e-5f);
    // Nothing to work on: the effect's name and what went wrong.
    testing::AppFixture empty;
    carry_out_modal_result(*empty.app, PeakNormalizeModal{});
    EXPECT_TRUE(empty.app->status.is_error);
    EXPECT_EQ(empty.app->status.text, "Peak Normalize: there is no audio in the range");
}

}  // namespace
}  // namespace quillet::ui

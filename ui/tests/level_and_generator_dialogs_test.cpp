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
    // Nothing to work on: the effect's name and the core's text.
    testing::AppFixture empty;
    carry_out_modal_result(*empty.app, PeakNormalizeModal{});
    EXPECT_TRUE(empty.app->status.is_error);
    EXPECT_EQ(empty.app->status.text, "Peak Normalize: Audio stream contains no frames");
}

}  // namespace
}  // namespace quillet::ui

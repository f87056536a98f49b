// The status line that ends a take, in the interface's languages: the failure,
// the doubt about its placing or the plain finish, and what its input lost
// after it in a sentence of its own.
#include <gtest/gtest.h>

#include "quillet/engine/recorder.hpp"
#include "quillet/ui/text/take_end_text.hpp"

namespace quillet::ui {
namespace {

// Each case builds a finished take from an error, a timing doubt and an input loss, then checks
// the whole status line and its flag for one language.
TEST(TakeEndText, TellsWhatEndedTheTakeAndWhatItsInputLost) {
    // The expected texts read 900'000'000 as 0.90s lost and 5'200'000'000 as about 5s into the
    // take, so both are nanoseconds and the place is shown in whole seconds; a count of 1 adds no
    // "in N places".
    const engine::InputLoss one_hole{900'000'000, 5'200'000'000, 1};
    const engine::InputLoss two_holes{1'500'000'000, 3'100'000'000, 2};
    struct Case {
        const char* name;
        Language language;
        std::optional<engine::EngineError> error;
        bool timing_unknown;
        std::optional<engine::InputLoss> loss;
        // The loss sentence follows the first sentence after a space, even after the Japanese and
        // Chinese full stop.
        const char* text;
        // False only in the two cases with no error, no timing doubt and no loss.
        bool flagged;
    };
    const Case cases[] = {
        {"finished", Language::English, std::nullopt, false, std::nullopt,
         "Recording finished (11.20s).", false},
        {"finished, Japanese", Language::Japanese, std::nullopt, false, std::nullopt,
         "録音完了 (11.20s)", false},
        {"finished with a loss", Language::English, std::nullopt, false, one_hole,
         "Recording finished (11.20s). The input lost 0.90s of audio, about 5s into the take.",
         true},
        {"finished with a loss, Japanese", Language::Japanese, std::nullopt, false, one_hole,
         "録音完了 (11.20s)。 入力で 0.90s 分の音声が失われました（録音開始から約 5 秒の位置）。",
         true},
        {"finished with a loss, Chinese", Language::Chinese, std::nullopt, false, one_hole,
         "录音完成 (11.20s)。 输入丢失了 0.90s 音频，约在录音第 5 秒处。", true},
        {"may not line up, lost in two places", Language::English, std::nullopt, true, two_holes,
         "Recording finished (11.20s), but it may not line up with the playback: the sound "
         "devices' timing could not be read, so it starts at the playhead. The input lost 1.50s "
         "of audio in 2 places, the first about 3s into the take.",
         true},
        {"failed", Language::English, engine::EngineError::input_frames_lost(47040), false,
         std::nullopt, "Recording error: 47040 input frames were lost: the recorder fell behind",
         true},
        {"failed with a loss", Language::English, engine::EngineError::input_frames_lost(47040),
         false, one_hole,
         "Recording error: 47040 input frames were lost: the recorder fell behind. The input "
         "lost 0.90s of audio, about 5s into the take.",
         true},
        {"failed with a loss, Japanese", Language::Japanese,
         engine::EngineError::input_frames_lost(47040), false, one_hole,
         "録音エラー: 入力フレームが 47040 個失われました: "
         "録音処理が追いつきませんでした。 入力で 0.90s "
         "分の音声が失われました（録音開始から約 5 秒の位置）。",
         true},
    };
    for (const Case& c : cases) {
        // Puts the case's name on any failure reported by the checks below.
        SCOPED_TRACE(c.name);
        // Starts from a default take, so the three fields set below are the only ones that differ
        // between cases.
        engine::FinishedRecording take;
        take.error = c.error;
        take.timing_unknown = c.timing_unknown;
        take.input_loss = c.loss;
        // The finished texts show 11.2 as 11.20s; the failure texts show no length at all.
        const TakeEndText end = take_end_text(c.language, take, 11.2);
        EXPECT_EQ(end.text, c.text);
        EXPECT_EQ(end.flagged, c.flagged);
    }
}

}  // namespace
}  // namespace quillet::ui

/*
 * Builds the message shown when a recording take ends, together with a flag. take_end_text picks
 * the base sentence from the take: an engine error, timing that may not line up, or a plain finish
 * with its length. with_input_loss then appends any input loss. The flag is true for an error or
 * for unknown timing, and for a plain finish only when input was lost.
 */
#include "quillet/ui/text/take_end_text.hpp"

#include "quillet/ui/text/audio_error_texts.hpp"
#include "quillet/ui/text/engine_error_text.hpp"
#include "quillet/ui/text/texts.hpp"

namespace quillet::ui {

namespace {

// What the input lost, as a sentence appended to `sentence`; `sentence` alone
// when it lost nothing.
std::string with_input_loss(Language language, std::string sentence,
                            const std::optional<engine::InputLoss>& loss) {
    if (!loss)
        return sentence;
    const std::string_view full_stop = texts::kFullStop(language);
    // Makes sure the base sentence ends with the language's full stop before the loss sentence is
    // appended.
    if (!sentence.ends_with(full_stop))
        sentence += full_stop;
    // Nanoseconds become seconds, so a lost_ns of 1500000000 is reported as 1.5.
    const double lost = static_cast<double>(loss->lost_ns) / 1e9;
    const double at = static_cast<double>(loss->first_hole_at_ns) / 1e9;
    // With more than one hole, the text also gives the hole count. In both forms, the time given
    // is where the first hole is.
    if (loss->holes > 1)
        return sentence +
               texts::kRecordingLostInputInPlaces.format(language, lost, loss->holes, at);
    return sentence + texts::kRecordingLostInput.format(language, lost, at);
}

}  // namespace

TakeEndText take_end_text(Language language, const engine::FinishedRecording& take,
                          double seconds) {
    if (take.error) {
        return {with_input_loss(language,
                                texts::kRecordingError.format(
                                    language, engine_error_text(language, *take.error)),
                                take.input_loss),
                true};
    }
    if (take.timing_unknown) {
        return {with_input_loss(language, texts::kRecordingMayNotLineUp.format(language, seconds),
                                take.input_loss),
                true};
    }
    return {with_input_loss(language, texts::kRecordingFinished.format(language, seconds),
                            take.input_loss),
            take.input_loss.has_value()};
}

}  // namespace quillet::ui

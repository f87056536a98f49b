// The status line that ends a take: what ended it (the failure, a take that
// may not line up with the playback, or a plain finish) and then, in a
// sentence of its own, what its input lost before it reached the take.
#pragma once

#include <string>

#include "quillet/engine/recorder.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

struct TakeEndText {
    std::string text;
    // Drawn flagged: the take failed, may not line up, or lost audio.
    bool flagged = false;
};

// For `take`, `seconds` long. The sentence before the loss is closed with the
// language's full stop where it has none of its own.
TakeEndText take_end_text(Language language, const engine::FinishedRecording& take, double seconds);

}  // namespace quillet::ui

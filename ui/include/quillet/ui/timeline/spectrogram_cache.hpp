// The spectrogram tiles the timeline draws, kept between frames.
#pragma once

namespace quillet::ui {

struct App;

// Forgets every spectrogram tile (the audio under them changed).
void clear_spectrogram_cache(App& app);

}  // namespace quillet::ui

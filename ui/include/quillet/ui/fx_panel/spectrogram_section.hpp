// The last section of the track page: the application's spectrogram display
// settings (FFT size, colour map, floor, ceiling, logarithmic frequency axis).
//
// The track page calls `spectrogram_section` last, after "Stereo Reverb", and
// turns a reported change into `FxPanelRequest::ClearSpectrogramCache`,
// replacing any request written earlier in the frame. The section is drawn
// with the pieces of fx_section.hpp (card, protocol); it has no on/off switch
// and counts as on. The settings belong to the application: a change marks
// neither the project changed nor makes an undo entry.
#pragma once

#include "quillet/dsp/spectrogram_settings.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"

namespace quillet::ui {

// Draws the section (open flag `open`, shared by all tracks) and returns true
// when the settings changed this frame. Until the section is built it draws
// nothing and reports no change.
bool spectrogram_section(gui::Ui& ui, FxPage& page, bool& open, dsp::SpectrogramSettings& settings);

}  // namespace quillet::ui

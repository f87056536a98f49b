// The last section of the track page: the application's spectrogram display
// settings (FFT size, colour map, floor, ceiling, logarithmic frequency axis).
//
// The track page calls `spectrogram_section` last, after "Stereo Reverb", and
// turns a reported change into `FxPanelRequest::ClearSpectrogramCache`,
// replacing any request written earlier in the frame. The section is drawn
// with the pieces of fx_section.hpp (card, protocol); it has no on/off switch
// and counts as on. The settings belong to the application: a change marks
// neither the project changed nor makes an undo entry, and they are not saved.
#pragma once

#include <array>
#include <string>

#include "quillet/dsp/spectrogram_settings.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/ui/fx_panel/fx_panel_layout.hpp"
#include "quillet/ui/fx_panel/fx_section.hpp"
#include "quillet/ui/text/localized_text.hpp"

namespace quillet::ui {

namespace texts {
// The section reads the same in every language.
inline constexpr LocalizedText kSpectrogramSectionTitle{"Spectrogram"};
inline constexpr LocalizedText kSpectrogramLogHz{"Log Hz"};
inline constexpr LocalizedText kSpectrogramFft{"FFT"};
inline constexpr LocalizedText kSpectrogramLut{"LUT"};
inline constexpr LocalizedText kSpectrogramFloor{"Floor"};
// Padded to the width of "Floor" in characters.
inline constexpr LocalizedText kSpectrogramCeiling{"Ceil "};
}  // namespace texts

inline constexpr std::array<std::uint32_t, 4> kSpectrogramFftSizes{512, 1024, 2048, 4096};
inline constexpr std::array<dsp::Colormap, 4> kSpectrogramColormaps{
    dsp::Colormap::Magma, dsp::Colormap::Inferno, dsp::Colormap::Classic, dsp::Colormap::Mono};

inline constexpr float kSpectrogramFloorMin = -120.0f;
inline constexpr float kSpectrogramFloorMax = -30.0f;
inline constexpr float kSpectrogramCeilingMin = -30.0f;
inline constexpr float kSpectrogramCeilingMax = 0.0f;

// "Magma", "Inferno", "Classic", "Mono".
std::string_view colormap_label(dsp::Colormap map);
// The closed header's summary, "FFT 2048".
std::string spectrogram_summary(const dsp::SpectrogramSettings& settings);
// The floor and ceiling sliders' width: what the row leaves after the label,
// never under 80 points.
float spectrogram_slider_width(float available_width);

// Draws the section (open flag `open`, shared by all tracks), records its
// header row and controls in `layout`, and returns true when the settings changed
// this frame (also for a click on the chip already selected).
bool spectrogram_section(gui::Ui& ui, FxPage& page, bool& open, dsp::SpectrogramSettings& settings,
                         FxPanelLayout& layout);

}  // namespace quillet::ui

#include "quillet/ui/fx_panel/spectrogram_section.hpp"

namespace quillet::ui {

bool spectrogram_section(gui::Ui& /*ui*/, FxPage& /*page*/, bool& /*open*/,
                         dsp::SpectrogramSettings& /*settings*/) {
    return false;
}

}  // namespace quillet::ui

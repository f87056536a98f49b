// How spectrograms are displayed: held by the application, read by the
// timeline view's tile jobs when they build a spectrogram plan.
#pragma once

#include <cstdint>

namespace quillet::dsp {

// The colour maps the view offers; the view supplies each map's 256 colours.
enum class Colormap { Magma, Inferno, Classic, Mono };

struct SpectrogramSettings {
    std::uint32_t fft_size = 1024;  // the interface offers 512, 1024, 2048 and 4096
    float floor_db = -90.0f;        // set within -120..-30
    float ceiling_db = -5.0f;       // set within -30..0
    Colormap colormap = Colormap::Magma;
    bool log_frequency = true;
    bool operator==(const SpectrogramSettings&) const = default;
};

}  // namespace quillet::dsp

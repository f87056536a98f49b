/*
 * Maps an export format to its file extension and converts float samples to the integer widths the
 * writers use.
 */
#include "quillet/core/export_format.hpp"

#include <cmath>

#include "quillet/core/stereo_file_encoder.hpp"

namespace quillet::core {

std::string_view export_extension(const ExportFormat& format) {
    switch (format.container) {
        case ExportFormat::kFlac:
            return "flac";
        case ExportFormat::kM4a:
            return "m4a";
        default:
            return "wav";
    }
}

std::int32_t to_int24(float sample) {
    // Scales by 2^23 - 1 with lround: 0.5 gives 4194304 (4194303.5 rounded away from zero).
    return static_cast<std::int32_t>(
        std::lround(static_cast<double>(sanitize_sample(sample)) * 8388607.0));
}

std::int16_t to_int16_dithered(float sample, DitherGenerator& dither) {
    double y = static_cast<double>(sanitize_sample(sample)) + dither.next();
    // Dither is added before the clamp, so a full-scale sample plus dither still ends at 32767 and
    // never wraps.
    y = y < -1.0 ? -1.0 : (y > 1.0 ? 1.0 : y);
    long s = std::lround(y * 32767.0);
    s = s < -32768 ? -32768 : (s > 32767 ? 32767 : s);
    return static_cast<std::int16_t>(s);
}

}  // namespace quillet::core

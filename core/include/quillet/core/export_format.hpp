#pragma once

#include <cstdint>
#include <string_view>

namespace quillet::core {

// What an export writes: the container, the WAV sample format and the AAC bit rate.
struct ExportFormat {
    static constexpr std::uint8_t kWav = 0;
    static constexpr std::uint8_t kFlac = 1;
    static constexpr std::uint8_t kM4a = 2;
    static constexpr std::uint8_t kWav16 = 0;
    static constexpr std::uint8_t kWav24 = 1;
    static constexpr std::uint8_t kWavFloat = 2;

    std::uint8_t container = kWav;
    std::uint8_t wav_format = kWav24;  // read only for WAV
    std::uint32_t aac_kbps = 256;      // read only for M4A, clamped to 64..320

    bool operator==(const ExportFormat&) const = default;
};

// "wav", "flac" or "m4a".
std::string_view export_extension(const ExportFormat& format);

// The AAC bit rate actually used, in kbit/s.
constexpr std::uint32_t clamped_aac_kbps(std::uint32_t kbps) {
    return kbps < 64 ? 64 : (kbps > 320 ? 320 : kbps);
}

}  // namespace quillet::core

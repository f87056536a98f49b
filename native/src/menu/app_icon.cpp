// The application icon: decoded here with stb_image, shown by the sink the
// window layer registers.
#include "quillet/native/app_icon.hpp"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace quillet::native {
namespace {

// Icons are small; a larger picture is refused before it is decoded.
constexpr int kMaxIconSide = 4096;

// IconSink keeps the registered callback together with the mutex that guards both replacing it and
// calling it.
struct IconSink {
    std::mutex lock;
    std::function<void(const IconImage&)> sink;
};

// A function-local static, so the one sink is built on first use and shared by set_app_icon_sink
// and ql_set_app_icon_png.
IconSink& icon_sink() {
    static IconSink s;
    return s;
}

}  // namespace

void set_app_icon_sink(std::function<void(const IconImage&)> sink) {
    std::lock_guard guard(icon_sink().lock);
    icon_sink().sink = std::move(sink);
}

std::optional<IconImage> decode_icon_png(const std::uint8_t* bytes, std::size_t length) {
    // stb_image takes the buffer length as an int, so a length above INT_MAX is refused rather
    // than cut short by the cast below.
    if (bytes == nullptr || length == 0 || length > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // stb_image also reads other formats, so the eight-byte PNG signature is compared first and
    // any other file is refused.
    if (length < sizeof kPngSignature ||
        std::memcmp(bytes, kPngSignature, sizeof kPngSignature) != 0)
        return std::nullopt;
    const int len = static_cast<int>(length);
    int w = 0;
    int h = 0;
    int channels = 0;
    // stbi_info_from_memory reads only the header, so a picture wider or taller than kMaxIconSide
    // is refused before any pixel memory is allocated.
    if (stbi_info_from_memory(bytes, len, &w, &h, &channels) == 0 || w <= 0 || h <= 0 ||
        w > kMaxIconSide || h > kMaxIconSide) {
        return std::nullopt;
    }
    // Asking for 4 channels makes stb_image convert any source layout to RGBA, so the buffer holds
    // w * h * 4 bytes, for example 32 * 32 * 4 = 4096.
    stbi_uc* pixels = stbi_load_from_memory(bytes, len, &w, &h, &channels, 4);
    if (pixels == nullptr)
        return std::nullopt;
    IconImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels,
                      pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace quillet::native

extern "C" void ql_set_app_icon_png(const uint8_t* bytes, size_t length) {
    auto image = quillet::native::decode_icon_png(bytes, length);
    if (!image)
        return;
    auto& s = quillet::native::icon_sink();
    // The lock stays held while the sink runs, so the sink must not call set_app_icon_sink itself.
    std::lock_guard guard(s.lock);
    if (s.sink)
        s.sink(*image);
}

// The application icon: PNG bytes in, the window's icon out.
//
// The native glue decodes the PNG; the window layer, which owns the window,
// registers the sink that shows the decoded pixels as the window icon. Both run
// on the interface thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

extern "C" {
#endif

// Decodes the PNG and hands the pixels to the registered sink. Null bytes, a
// length of 0, undecodable data or no registered sink change nothing.
void ql_set_app_icon_png(const uint8_t* bytes, size_t length);

#ifdef __cplusplus
}  // extern "C"

namespace quillet::native {

// Straight-alpha RGBA pixels, row by row, 4 bytes per pixel.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The sink that shows an icon, replacing the one set before; an empty function
// removes it (the window layer does so before its window goes).
void set_app_icon_sink(std::function<void(const IconImage&)> sink);

// The pixels of a PNG; none when the bytes are not a PNG image of at most
// 4096 × 4096 pixels.
std::optional<IconImage> decode_icon_png(const std::uint8_t* bytes, std::size_t length);

}  // namespace quillet::native
#endif

// Colours as the toolkit draws them: 8-bit red, green, blue and straight
// (unassociated) alpha.
//
// The interface's design values are written premultiplied ("accent at alpha 22"
// means every channel of accent multiplied by 22/255). The renderer blends with
// straight alpha, so such values are converted once, here, instead of at every
// call site: `Color::from_premultiplied` and `Color::tint`.
#pragma once

#include <cstdint>

namespace quillet::gui {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {r, g, b, 255};
    }
    static constexpr Color black_alpha(std::uint8_t a) { return {0, 0, 0, a}; }
    static constexpr Color white() { return {255, 255, 255, 255}; }
    static constexpr Color transparent() { return {0, 0, 0, 0}; }

    // A premultiplied colour as straight alpha: each channel divided by alpha,
    // rounded, capped at 255. A fully transparent colour stays transparent.
    static constexpr Color from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                              std::uint8_t a) {
        if (a == 0)
            return transparent();
        auto un = [a](std::uint8_t c) -> std::uint8_t {
            const unsigned v = (static_cast<unsigned>(c) * 255u + a / 2u) / a;
            return static_cast<std::uint8_t>(v > 255u ? 255u : v);
        };
        return {un(r), un(g), un(b), a};
    }

    // This opaque colour scaled to `alpha` the premultiplied way, as the design
    // values say it ("fill accent at alpha 28"), converted to straight alpha.
    constexpr Color tint(std::uint8_t alpha) const {
        auto mul = [alpha](std::uint8_t c) -> std::uint8_t {
            return static_cast<std::uint8_t>((static_cast<unsigned>(c) * alpha + 127u) / 255u);
        };
        return from_premultiplied(mul(r), mul(g), mul(b), alpha);
    }

    constexpr Color with_alpha(std::uint8_t alpha) const { return {r, g, b, alpha}; }

    // Packed as the renderer wants it: 0xAABBGGRR.
    constexpr std::uint32_t packed() const {
        return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
               (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
    }

    friend constexpr bool operator==(Color, Color) = default;
};

}  // namespace quillet::gui

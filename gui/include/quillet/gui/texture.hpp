// Images kept on the graphics card and painted with `Painter::image`.
//
// A `Texture` is a shared handle: copies refer to the same image, and the
// image is freed when the last copy goes. Uploading, copying and dropping
// handles belong to the interface thread alone (the graphics context is
// current there and nowhere else); a background job hands over pixels, never
// a texture.
//
// The window's service uploads OpenGL 3.3 textures (RGBA8, linear filtering,
// clamped edges, no mip-maps). A headless `Gui` has a service that touches no
// graphics at all and only counts, so tests can check that no image outlives
// its holders. A handle dropped after its `Gui` has gone frees nothing: the
// graphics context took its images with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quillet::gui {

class TextureService;

// What the toolkit's draw commands name a texture by.
using TextureId = std::uint64_t;

class Texture {
  public:
    Texture() = default;

    explicit operator bool() const { return image_ != nullptr; }
    TextureId id() const;
    std::uint32_t width() const;
    std::uint32_t height() const;
    // Holders of this image (0 for an empty handle).
    long use_count() const { return image_.use_count(); }

    struct Image;

  private:
    friend class Textures;
    explicit Texture(std::shared_ptr<const Image> image) : image_(std::move(image)) {}
    std::shared_ptr<const Image> image_;
};

// The texture service of one `Gui`: cheap to copy, interface thread only.
class Textures {
  public:
    Textures() = default;
    explicit Textures(std::shared_ptr<TextureService> service) : service_(std::move(service)) {}

    // Uploads `rgba` (width x height pixels of red, green, blue and straight
    // alpha, rows from the top, each row left to right). An empty handle when
    // the buffer does not hold exactly width x height x 4 bytes, a side is 0,
    // the image is larger than the card takes, or this is an empty service.
    Texture upload_rgba(std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) const;

    // Images alive now, and uploads since the service began.
    std::size_t live_count() const;
    std::uint64_t upload_count() const;
    explicit operator bool() const { return service_ != nullptr; }

  private:
    std::shared_ptr<TextureService> service_;
};

}  // namespace quillet::gui

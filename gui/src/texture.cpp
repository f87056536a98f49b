/*
 * Images are reference counted: Texture handles share one Image, and when the last handle drops,
 * the Image's destructor hands its id back to the TextureService it holds, which keeps the service
 * alive until then. The service counts live images, uploads and changes, and calls its backend's
 * make and free only while it is open.
 */
#include "quillet/gui/texture.hpp"

#include "texture_service.hpp"

namespace quillet::gui {

// One image and the service that frees it when the last handle goes.
struct Texture::Image {
    TextureId id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<TextureService> service;

    Image(TextureId id_, std::uint32_t w, std::uint32_t h, std::shared_ptr<TextureService> s)
        : id(id_), width(w), height(h), service(std::move(s)) {}
    ~Image() { service->destroy(id); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

// A Texture with no image reports id 0 and zero size.
TextureId Texture::id() const {
    return image_ ? image_->id : 0;
}
std::uint32_t Texture::width() const {
    return image_ ? image_->width : 0;
}
std::uint32_t Texture::height() const {
    return image_ ? image_->height : 0;
}

// For a 2 × 3 image, rgba must hold exactly 24 bytes; any other length, a zero side or no service
// gives an empty Texture.
Texture Textures::upload_rgba(std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> rgba) const {
    // Both sides fit in 32 bits, so their product cannot wrap in 64.
    if (!service_ || width == 0 || height == 0 || rgba.size() % 4 != 0 ||
        rgba.size() / 4 != std::uint64_t{width} * height)
        return {};
    const TextureId id = service_->create(width, height, rgba);
    if (id == 0)
        return {};
    return Texture(std::make_shared<const Texture::Image>(id, width, height, service_));
}

std::size_t Textures::live_count() const {
    return service_ ? service_->live() : 0;
}
std::uint64_t Textures::upload_count() const {
    return service_ ? service_->uploads() : 0;
}

TextureId TextureService::create(std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> rgba) {
    if (closed_)
        return 0;
    const TextureId id = make(width, height, rgba);
    // A failed make leaves every count untouched.
    if (id == 0)
        return 0;
    ++live_;
    ++uploads_;
    ++changes_;
    return id;
}

// live_ never drops below zero, and changes_ rises even after close, though the backend frees
// nothing then.
void TextureService::destroy(TextureId id) {
    if (id == 0)
        return;
    if (live_ > 0)
        --live_;
    ++changes_;
    if (!closed_)
        free(id);
}

namespace {

// Hands out ids 1, 2, 3 and on, so a made image counts as a success; freeing does nothing.
class CountingTextureService final : public TextureService {
  protected:
    TextureId make(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override {
        return ++last_;
    }
    void free(TextureId) override {}

  private:
    TextureId last_ = 0;
};

}  // namespace

std::shared_ptr<TextureService> make_counting_texture_service() {
    return std::make_shared<CountingTextureService>();
}

}  // namespace quillet::gui

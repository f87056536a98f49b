// Behind `Textures`: the service that makes and frees the images of one `Gui`.
// The window's service talks to OpenGL; a headless one only counts. Both keep
// the figures the frame loop and the tests read. Interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "quillet/gui/texture.hpp"

namespace quillet::gui {

class TextureService {
  public:
    virtual ~TextureService() = default;

    // The name of a new image, 0 when none could be made.
    TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);
    void destroy(TextureId id);
    // The graphics context is going: later drops free nothing.
    void close() { closed_ = true; }

    std::size_t live() const { return live_; }
    std::uint64_t uploads() const { return uploads_; }
    // Rises with every image made or freed: the same draw commands may then
    // show other pixels, so the window must render again.
    std::uint64_t changes() const { return changes_; }

  protected:
    virtual TextureId make(std::uint32_t width, std::uint32_t height,
                           std::span<const std::uint8_t> rgba) = 0;
    virtual void free(TextureId id) = 0;

  private:
    std::size_t live_ = 0;
    std::uint64_t uploads_ = 0;
    std::uint64_t changes_ = 0;
    bool closed_ = false;
};

// OpenGL textures of the window's context.
std::shared_ptr<TextureService> make_gl_texture_service();
// Names without images, counted.
std::shared_ptr<TextureService> make_counting_texture_service();

}  // namespace quillet::gui

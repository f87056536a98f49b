// The window's textures: OpenGL 3.3 core, made and freed on the interface
// thread, where the window's context is current.
#include <GL/gl.h>

#include "texture_service.hpp"

namespace quillet::gui {
namespace {

// Makes RGBA textures and frees them by their OpenGL name; make returns 0 on every failure, so an
// id of 0 means no texture.
class GlTextureService final : public TextureService {
  protected:
    TextureId make(std::uint32_t width, std::uint32_t height,
                   std::span<const std::uint8_t> rgba) override {
        GLint max_side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
        // A size beyond the driver's limit, or an unreadable limit, fails before anything is
        // allocated.
        if (max_side <= 0 || width > static_cast<std::uint32_t>(max_side) ||
            height > static_cast<std::uint32_t>(max_side))
            return 0;
        // Drains errors left by earlier calls, so the check after the upload reports only this
        // upload's.
        while (glGetError() != GL_NO_ERROR) {
        }
        GLint bound = 0;
        // The texture bound now is put back after the upload, on success and on failure alike, so
        // callers' binding is left as it was.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0)
            return 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A single level: sampling never reaches for mip-maps that do not exist.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Rows are read tightly packed, four bytes per pixel with no padding, whatever the
        // caller's unpack state was.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const bool failed = glGetError() != GL_NO_ERROR;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        // A failed upload deletes its name so it does not linger, then reports 0.
        if (failed) {
            glDeleteTextures(1, &name);
            return 0;
        }
        return name;
    }

    void free(TextureId id) override {
        const auto name = static_cast<GLuint>(id);
        // OpenGL ignores a 0 or an unused name here.
        glDeleteTextures(1, &name);
    }
};

}  // namespace

std::shared_ptr<TextureService> make_gl_texture_service() {
    return std::make_shared<GlTextureService>();
}

}  // namespace quillet::gui

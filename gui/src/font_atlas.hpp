// Baking a FontSetup into the toolkit's font atlas. Baking runs on any thread:
// it touches only the atlas it builds and the shared, locked file cache.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quillet/gui/font.hpp"

namespace quillet::gui {

// A font file mapped read-only into memory. Collection files of the CJK fonts
// are tens of megabytes, of which a bake reads only the glyphs it needs.
class MappedFontFile {
  public:
    static std::shared_ptr<const MappedFontFile> open(const std::string& path);
    ~MappedFontFile();
    MappedFontFile(const MappedFontFile&) = delete;
    MappedFontFile& operator=(const MappedFontFile&) = delete;
    const void* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    MappedFontFile(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_;
    std::size_t size_;
};

// Keeps each font file mapped once for the run, shared by every bake.
class FontFileCache {
  public:
    std::shared_ptr<const MappedFontFile> get(const std::string& path);

  private:
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<const MappedFontFile>> files_;
};

struct BakedFonts {
    std::unique_ptr<ImFontAtlas> atlas;
    // Keep the mapped files and the glyph range arrays alive as long as the atlas.
    std::vector<std::shared_ptr<const MappedFontFile>> files;
    std::vector<std::vector<ImWchar>> ranges;
    std::vector<std::pair<float, ImFont*>> proportional;
    std::vector<std::pair<float, ImFont*>> monospace;
    std::vector<float> proportional_sizes;
    std::vector<float> monospace_sizes;
    // Fonts for sizes asked for that were not baked but share their whole
    // pixels with one that was (see font_for_size), made when first asked for.
    std::map<std::pair<FontFamily, float>, std::unique_ptr<ImFont>> same_pixel_fonts;
};

// The font that draws text of the size `id` asks for, at that size; null when
// nothing is baked.
//
// The toolkit's rasteriser draws a font's glyphs at the whole pixels of its
// size (a font baked at 10.5 holds the glyphs of 10), with advances of whole
// pixels, and text drawn at another size scales them. Scaled, every glyph's
// rounding grows with the scale and gaps open inside words ("Ou tput"). So a
// size whose whole pixels a baked size shares is drawn from that size's
// glyphs unscaled: a copy of the baked font that claims the requested size,
// so lines keep their height. Other sizes are drawn from the largest baked
// size at most as large, scaled up (pick_baked_size).
//
// Interface thread only: it may add to `same_pixel_fonts`.
ImFont* font_for_size(BakedFonts& baked, FontId id);

// Bakes the setup, including the RGBA pixels the renderer uploads. A family
// whose faces all fail to load falls back to the toolkit's built-in font.
//
// Runs on the interface thread or on a worker. The atlas it builds is its own;
// the only state shared with the interface thread is the toolkit's allocation
// statistics counter, which the toolkit updates without a lock (a count for its
// metrics window, read by nothing here).
std::unique_ptr<BakedFonts> bake_fonts(const FontSetup& setup, FontFileCache& files);

}  // namespace quillet::gui

// Fonts as the panels name them, and the description of the fonts to bake.
//
// The toolkit rasterises every glyph ahead of time into one atlas, so the set of
// characters and the sizes must be known before drawing. A `FontSetup` lists, per
// family, a chain of font faces (the first face that has a glyph draws it) with
// the characters to bake from each, and the sizes to bake. The glyphs of a size
// are drawn at its whole pixels (10.5 at 10): text of a size not baked is drawn
// unscaled from a baked size of the same whole pixels, else by scaling up the
// nearest smaller baked size.
#pragma once

#include <string>
#include <vector>

namespace quillet::gui {

enum class FontFamily { Proportional, Monospace };

struct FontId {
    float size = 12.5f;
    FontFamily family = FontFamily::Proportional;

    static constexpr FontId proportional(float size) { return {size, FontFamily::Proportional}; }
    static constexpr FontId monospace(float size) { return {size, FontFamily::Monospace}; }
    friend constexpr bool operator==(FontId, FontId) = default;
};

// One face of a font file; `index` selects the face inside a collection.
struct FontFace {
    std::string path;
    int index = 0;
    friend bool operator==(const FontFace&, const FontFace&) = default;
};

struct CodepointRange {
    char32_t first = 0;
    char32_t last = 0;
    friend bool operator==(const CodepointRange&, const CodepointRange&) = default;
};

struct FontSource {
    FontFace face;
    std::vector<CodepointRange> ranges;
    // Ideographic faces hold thousands of glyphs: baked without horizontal
    // oversampling, which keeps the atlas a third of the size.
    bool dense_script = false;
    friend bool operator==(const FontSource&, const FontSource&) = default;
};

struct FontSetup {
    std::vector<FontSource> proportional;
    std::vector<FontSource> monospace;
    std::vector<float> proportional_sizes;
    std::vector<float> monospace_sizes;
    friend bool operator==(const FontSetup&, const FontSetup&) = default;
};

// The baked size that draws text of `requested` size: the largest baked size at
// most as large, else the smallest. 0 when nothing is baked. Glyphs are only
// ever drawn at their baked size or larger: a stroke one pixel thick (a dash,
// a middle dot, the ideograph 一) drawn smaller than baked is thinner than a
// pixel and can fall between two rows of pixels and vanish.
float pick_baked_size(const std::vector<float>& baked, float requested);

}  // namespace quillet::gui

/*
 * Maps font files read-only and shares each mapping through a cache keyed by path, bakes every
 * family's sources at every requested size into one FreeType atlas, and picks a baked font for a
 * requested `FontId`. The atlas reads glyph data straight from the mappings, so `bake_family`
 * stores each used mapping and each range array in `BakedFonts`, keeping them alive as long as the
 * atlas. When the rasteriser yields no pixels, the atlas is rebuilt from the built-in font at the
 * same sizes.
 */
#include "font_atlas.hpp"

#include <fcntl.h>
#include <imgui_freetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace quillet::gui {

// Null when the file cannot be opened, is not a regular file, is empty or cannot be mapped; the
// descriptor is closed at once, since the mapping outlives it.
std::shared_ptr<const MappedFontFile> MappedFontFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return nullptr;
    return std::shared_ptr<const MappedFontFile>(new MappedFontFile(data, size));
}

MappedFontFile::~MappedFontFile() {
    ::munmap(data_, size_);
}

// A failed open is not stored, so a later call for the same path tries again.
std::shared_ptr<const MappedFontFile> FontFileCache::get(const std::string& path) {
    std::lock_guard guard(lock_);
    if (auto it = files_.find(path); it != files_.end())
        return it->second;
    auto file = MappedFontFile::open(path);
    if (file)
        files_.emplace(path, file);
    return file;
}

// Largest baked size not above `requested`, else the smallest one; 0 for an empty list. With
// {10.5, 12, 15}: 13 gives 12, 9 gives 10.5.
float pick_baked_size(const std::vector<float>& baked, float requested) {
    float best = 0.0f;
    float smallest = 0.0f;
    for (float s : baked) {
        if (smallest == 0.0f || s < smallest)
            smallest = s;
        if (s <= requested && s > best)
            best = s;
    }
    return best != 0.0f ? best : smallest;
}

// Three steps: an exact size; a font of the same whole pixel size, copied with the requested size
// (12 baked, 12.5 asked: both floor to 12); else the size `pick_baked_size` chooses, or the list's
// first font.
ImFont* font_for_size(BakedFonts& baked, FontId id) {
    const bool mono = id.family == FontFamily::Monospace;
    const auto& list = mono ? baked.monospace : baked.proportional;
    if (list.empty())
        return nullptr;
    for (const auto& [s, f] : list) {
        if (s == id.size)
            return f;
    }
    for (const auto& [s, f] : list) {
        if (f == nullptr || std::floor(s) != std::floor(id.size))
            continue;
        // One copy per family and size, kept in `baked`, so the pointer returned lives as long as
        // the atlas.
        std::unique_ptr<ImFont>& copy = baked.same_pixel_fonts[{id.family, id.size}];
        if (!copy) {
            copy = std::make_unique<ImFont>(*f);
            copy->FontSize = id.size;
            // The copy's lookup tables point into its own glyphs.
            copy->BuildLookupTable();
        }
        return copy.get();
    }
    const float scaled_from =
        pick_baked_size(mono ? baked.monospace_sizes : baked.proportional_sizes, id.size);
    for (const auto& [s, f] : list) {
        if (s == scaled_from)
            return f;
    }
    return list.front().second;
}

namespace {

// The atlas takes 16-bit code points; ranges are cut at U+FFFF and closed by 0.
std::vector<ImWchar> to_im_ranges(const std::vector<CodepointRange>& ranges) {
    // Each kept range adds two entries; one starting at 0 or above U+FFFF, or ending before it
    // starts, is dropped, and an end above U+FFFF is cut: {U+3000, U+1F000} becomes {U+3000,
    // U+FFFF}.
    std::vector<ImWchar> out;
    out.reserve(ranges.size() * 2 + 1);
    for (const auto& r : ranges) {
        if (r.first == 0 || r.first > 0xFFFF || r.last < r.first)
            continue;
        out.push_back(static_cast<ImWchar>(r.first));
        out.push_back(static_cast<ImWchar>(std::min<char32_t>(r.last, 0xFFFF)));
    }
    out.push_back(0);
    return out;
}

void bake_family(BakedFonts& baked, FontFileCache& files, const std::vector<FontSource>& sources,
                 const std::vector<float>& sizes, std::vector<std::pair<float, ImFont*>>& out) {
    struct Loaded {
        std::shared_ptr<const MappedFontFile> file;
        const FontSource* source;
        const ImWchar* ranges;
    };
    std::vector<Loaded> loaded;
    for (const auto& source : sources) {
        auto file = files.get(source.face.path);
        if (!file)
            continue;
        // The atlas keeps the range pointer, so the array lives in `baked`; fewer than 3 entries
        // means only the closing 0 is left, and the source is skipped.
        baked.ranges.push_back(to_im_ranges(source.ranges));
        if (baked.ranges.back().size() < 3) {
            baked.ranges.pop_back();
            continue;
        }
        baked.files.push_back(file);
        loaded.push_back({file, &source, baked.ranges.back().data()});
    }
    for (float size : sizes) {
        ImFont* font = nullptr;
        // With no usable source, each size falls back to the built-in font.
        if (loaded.empty()) {
            ImFontConfig cfg;
            cfg.SizePixels = size;
            font = baked.atlas->AddFontDefault(&cfg);
        }
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            ImFontConfig cfg;
            // The first source makes the font; later ones merge their glyphs into it.
            cfg.MergeMode = i > 0;
            cfg.FontNo = static_cast<unsigned>(std::max(loaded[i].source->face.index, 0));
            // Dense scripts are rasterised without horizontal oversampling, which keeps their many
            // glyphs narrower in the atlas.
            cfg.OversampleH = loaded[i].source->dense_script ? 1 : 2;
            cfg.OversampleV = 1;
            // Ownership stays with the mapping: the atlas must neither copy the
            // (large) file for every size nor free it.
            cfg.FontDataOwnedByAtlas = true;
            ImFont* f = baked.atlas->AddFontFromMemoryTTF(const_cast<void*>(loaded[i].file->data()),
                                                          static_cast<int>(loaded[i].file->size()),
                                                          size, &cfg, loaded[i].ranges);
            // Cleared on the atlas's stored config right after the add, so clearing the atlas
            // never frees the mapping.
            baked.atlas->ConfigData.back().FontDataOwnedByAtlas = false;
            if (i == 0)
                font = f;
        }
        // One entry per size, holding the first source's font; merged sources add no entries.
        out.emplace_back(size, font);
    }
}

}  // namespace

std::unique_ptr<BakedFonts> bake_fonts(const FontSetup& setup, FontFileCache& files) {
    auto baked = std::make_unique<BakedFonts>();
    baked->atlas = std::make_unique<ImFontAtlas>();
    baked->atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    baked->atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    // The ideographic sets make tall atlases; no need to round the height up.
    baked->atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    baked->proportional_sizes = setup.proportional_sizes;
    baked->monospace_sizes = setup.monospace_sizes;
    // With no sizes given, each family is still baked at 13 pixels.
    if (baked->proportional_sizes.empty())
        baked->proportional_sizes.push_back(13.0f);
    if (baked->monospace_sizes.empty())
        baked->monospace_sizes.push_back(13.0f);
    bake_family(*baked, files, setup.proportional, baked->proportional_sizes, baked->proportional);
    bake_family(*baked, files, setup.monospace, baked->monospace_sizes, baked->monospace);
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    // The atlas is built here; null pixels mean the build failed.
    baked->atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (pixels == nullptr) {
        // A face the rasteriser refused: fall back to the built-in font alone.
        baked->atlas->Clear();
        baked->proportional.clear();
        baked->monospace.clear();
        for (float s : baked->proportional_sizes) {
            ImFontConfig cfg;
            cfg.SizePixels = s;
            baked->proportional.emplace_back(s, baked->atlas->AddFontDefault(&cfg));
        }
        for (float s : baked->monospace_sizes) {
            ImFontConfig cfg;
            cfg.SizePixels = s;
            baked->monospace.emplace_back(s, baked->atlas->AddFontDefault(&cfg));
        }
        baked->atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    // The file data is only needed while baking.
    baked->atlas->ClearInputData();
    return baked;
}

}  // namespace quillet::gui

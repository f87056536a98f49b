// Draws words a letter at a time in a real window, with the interface's fonts,
// at every small size the interface draws text in, for the window test that
// compares the letters' spacing on screen with the face's own.
//   quillet_text_spacing_probe <layout file>
// Each word at each size is a group of rows, black on white: its first letter,
// its first two letters, and so on, one row below the other, all starting at
// the same whole pixel. The difference between two rows of a group is the
// letter the lower one adds. The layout file gets one line per group:
//   group <family:size:word> <x> <y> <row height> <width> <e1> ... <en-1>
// where e_k is the distance, in pixels, from the centre of the ink of letter k
// to that of letter k + 1 as the face lays them out at that size, unhinted:
// letter k's advance plus the two glyphs' offsets of their ink centres from
// their origins. Then the window "Quillet text spacing" stays open until the
// process is asked to end.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/gui/font.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/gui/painter.hpp"
#include "quillet/gui/ui.hpp"
#include "quillet/gui/window.hpp"
#include "quillet/ui/theme/fonts.hpp"

namespace gui = quillet::gui;

namespace {

// The sizes below the body text's that the interface draws, in each family.
constexpr float kProportionalSizes[] = {8.5f,  8.8f,  9.0f,  9.5f,  9.8f,  10.0f, 10.2f, 10.5f,
                                        10.8f, 11.0f, 11.2f, 11.5f, 12.0f, 12.2f, 12.5f};
constexpr float kMonospaceSizes[] = {7.2f, 7.5f, 8.2f, 8.4f, 8.5f, 8.8f, 9.0f, 9.5f, 10.0f, 11.5f};
constexpr const char* kWords[] = {"Output", "Quillet", "Invalid", "recording"};

constexpr float kRowHeight = 16.0f;
constexpr float kColumnWidth = 88.0f;
constexpr gui::Vec2 kWindowSize{1400.0f, 860.0f};

struct Group {
    gui::FontId font;
    std::string word;
    gui::Vec2 at;
};

// The face's unhinted layout of a word at `size` pixels from ascender to
// descender (the toolkit's measure of a font's size): the distances between
// the ink centres of neighbouring letters. Empty when the face cannot be read.
std::vector<double> face_distances(const gui::FontFace& face_file, float size,
                                   const std::string& word) {
    std::vector<double> out;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return out;
    FT_Face face = nullptr;
    if (FT_New_Face(library, face_file.path.c_str(), face_file.index, &face) == 0) {
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        request.height = std::lround(size * 64.0f);
        if (FT_Request_Size(face, &request) == 0) {
            std::vector<double> advance;
            std::vector<double> centre;
            for (char c : word) {
                const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
                FT_Fixed a = 0;
                FT_Get_Advance(face, index, FT_LOAD_NO_HINTING, &a);
                advance.push_back(static_cast<double>(a) / 65536.0);
                FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
                const FT_Bitmap& b = face->glyph->bitmap;
                double mass = 0.0;
                double moment = 0.0;
                for (unsigned y = 0; y < b.rows; ++y) {
                    for (unsigned x = 0; x < b.width; ++x) {
                        const double v = b.buffer[y * static_cast<unsigned>(b.pitch) + x];
                        mass += v;
                        moment += v * (x + 0.5);
                    }
                }
                centre.push_back(face->glyph->bitmap_left + (mass > 0.0 ? moment / mass : 0.0));
            }
            for (std::size_t k = 0; k + 1 < word.size(); ++k)
                out.push_back(advance[k] + centre[k + 1] - centre[k]);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

std::vector<Group> lay_out() {
    std::vector<Group> groups;
    gui::Vec2 at{8.0f, 8.0f};
    auto add = [&](gui::FontId font) {
        for (const char* word : kWords) {
            const float height = kRowHeight * static_cast<float>(std::string(word).size());
            if (at.y + height > kWindowSize.y - 8.0f)
                at = {at.x + kColumnWidth, 8.0f};
            groups.push_back({font, word, at});
            at.y += height;
        }
    };
    for (float size : kProportionalSizes)
        add(gui::FontId::proportional(size));
    for (float size : kMonospaceSizes)
        add(gui::FontId::monospace(size));
    return groups;
}

class Drawing : public gui::FrameHandler {
  public:
    explicit Drawing(std::vector<Group> groups) : groups_(std::move(groups)) {}
    void update(gui::Gui& g) override {
        gui::Ui ui(g, g.screen_rect(), gui::Layout::top_down(), 1);
        const gui::Painter p = ui.painter();
        p.rect_filled(g.screen_rect(), 0.0f, gui::Color::white());
        for (const Group& group : groups_) {
            for (std::size_t k = 1; k <= group.word.size(); ++k) {
                const float y = group.at.y + kRowHeight * static_cast<float>(k - 1);
                p.text({group.at.x, y}, gui::kLeftTop, std::string_view(group.word).substr(0, k),
                       group.font, gui::Color::rgb(0, 0, 0));
            }
        }
    }

  private:
    std::vector<Group> groups_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillet_text_spacing_probe <layout file>\n");
        return 2;
    }
    const quillet::ui::FontPlan plan = quillet::ui::plan_fonts(quillet::ui::Language::English);
    if (plan.now.proportional.empty() || plan.now.monospace.empty()) {
        std::fprintf(stderr, "no interface faces found\n");
        return 1;
    }
    const std::vector<Group> groups = lay_out();
    {
        std::ofstream layout(argv[1]);
        for (const Group& group : groups) {
            const bool mono = group.font.family == gui::FontFamily::Monospace;
            const auto& face = (mono ? plan.now.monospace : plan.now.proportional).front().face;
            const std::vector<double> distances = face_distances(face, group.font.size, group.word);
            if (distances.size() + 1 != group.word.size()) {
                std::fprintf(stderr, "cannot read %s\n", face.path.c_str());
                return 1;
            }
            char label[64];
            std::snprintf(label, sizeof label, "%s:%.1f:%s", mono ? "monospace" : "proportional",
                          static_cast<double>(group.font.size), group.word.c_str());
            layout << "group " << label << ' ' << group.at.x << ' ' << group.at.y << ' '
                   << kRowHeight << ' ' << kColumnWidth - 8.0f;
            for (double d : distances)
                layout << ' ' << d;
            layout << '\n';
        }
    }
    gui::WindowOptions options;
    options.title = "Quillet text spacing";
    options.inner_size = kWindowSize;
    options.accept_file_drops = false;
    const auto result = gui::run_event_loop(options, [&](gui::Gui& g) {
        quillet::ui::install_fonts(g, quillet::ui::Language::English);
        return std::make_unique<Drawing>(groups);
    });
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().c_str());
        return 1;
    }
    return 0;
}

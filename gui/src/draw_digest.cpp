/*
 * Seeds the hash with the display position, size and framebuffer scale, then the number of draw
 * lists, then each list's raw vertex and index bytes and, per command, its clip rectangle,
 * texture, offsets, element count and callback. Each value is folded in by `mix`, whose result
 * depends on order, so a frame that draws the same commands in another order gets another digest.
 */
#include "draw_digest.hpp"

#include <functional>
#include <string_view>

namespace quillet::gui {
namespace {

template <class T>
std::uint64_t bytes_hash(const ImVector<T>& v) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(v.Data), v.size_in_bytes()));
}

// Both shifts feed the running value back in, so swapping two mixed values changes the result.
void mix(std::uint64_t& h, std::uint64_t value) {
    // The combining step of boost's hash_combine, widened to 64 bits.
    h ^= value + 0x9e3779b97f4a7c15ULL + (h << 12) + (h >> 4);
}

}  // namespace

std::uint64_t draw_digest(const ImDrawData& data) {
    std::uint64_t h = 0;
    const float view[6] = {data.DisplayPos.x,  data.DisplayPos.y,       data.DisplaySize.x,
                           data.DisplaySize.y, data.FramebufferScale.x, data.FramebufferScale.y};
    mix(h, std::hash<std::string_view>{}(
               std::string_view(reinterpret_cast<const char*>(view), sizeof view)));
    mix(h, static_cast<std::uint64_t>(data.CmdListsCount));
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        mix(h, bytes_hash(list.VtxBuffer));
        mix(h, bytes_hash(list.IdxBuffer));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // Field by field: the command's padding bytes are not its content.
            const float clip[4] = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
            mix(h, std::hash<std::string_view>{}(
                       std::string_view(reinterpret_cast<const char*>(clip), sizeof clip)));
            // The texture and the callback count by their pointer values; a new image uploaded
            // under the same handle value gives the same digest.
            mix(h, reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            mix(h, cmd.VtxOffset);
            mix(h, cmd.IdxOffset);
            mix(h, cmd.ElemCount);
            mix(h, reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
        }
    }
    return h;
}

}  // namespace quillet::gui

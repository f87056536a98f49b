/*
 * Builds the host's fixed failure texts, each naming the plug-in format through kPluginFormatName.
 * It also copies a text into a caller's C buffer, truncated and NUL-terminated, putting the
 * unknown-error text in place of a text that is not valid UTF-8.
 */
#include "au_host/error_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "quillet/base/utf8.hpp"
#include "quillet/native/au_host.hpp"

namespace quillet::native {

std::string text_plugin_not_installed() {
    return fmt::format("{} plugin không tồn tại trên máy này.", kPluginFormatName);
}
std::string text_instantiation_timed_out() {
    return fmt::format("Hết thời gian khởi tạo {} (timeout 8s).", kPluginFormatName);
}
std::string text_instantiation_failed() {
    return fmt::format("Không thể khởi tạo {}.", kPluginFormatName);
}
std::string text_scratch_allocation_failed() {
    return fmt::format("Không đủ bộ nhớ cấp phát scratch buffer cho {}.", kPluginFormatName);
}
std::string text_configuration_failed() {
    return fmt::format("Không thể cấu hình định dạng audio cho {}.", kPluginFormatName);
}
std::string text_unknown_error() {
    return fmt::format("Unknown {} error", kPluginFormatName);
}

void write_error_text(char* buffer, std::size_t size, std::string_view text) noexcept {
    if (buffer == nullptr || size == 0)
        return;
    std::string fallback;
    if (!base::is_valid_utf8(text)) {
        // Formatting can throw; if it does, fallback stays empty and the buffer receives an empty
        // string.
        try {
            fallback = text_unknown_error();
        } catch (...) {
        }
        text = fallback;
    }
    // One byte is kept for the NUL. With size 1 nothing is copied and the buffer holds only the
    // terminator; a 10-byte text written with size 4 keeps its first 3 bytes.
    const std::size_t n = std::min(text.size(), size - 1);
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace quillet::native

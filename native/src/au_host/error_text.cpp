#include "au_host/error_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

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

bool is_valid_utf8(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        i += len;
    }
    return true;
}

void write_error_text(char* buffer, std::size_t size, std::string_view text) noexcept {
    if (buffer == nullptr || size == 0)
        return;
    std::string fallback;
    if (!is_valid_utf8(text)) {
        try {
            fallback = text_unknown_error();
        } catch (...) {
        }
        text = fallback;
    }
    const std::size_t n = std::min(text.size(), size - 1);
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace quillet::native

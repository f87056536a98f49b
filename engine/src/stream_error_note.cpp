// post() runs on the device layer's audio thread: no allocation, lock or log.
#include "quillet/engine/stream_error_note.hpp"

#include <algorithm>
#include <cstring>

namespace quillet::engine {

bool StreamErrorNote::post(std::string_view text) noexcept {
    std::uint32_t expected = kEmpty;
    if (!state_.compare_exchange_strong(expected, kWriting, std::memory_order_acquire))
        return false;
    std::size_t n = std::min(text.size(), kCapacity);
    // Never end inside a UTF-8 sequence: back off over continuation bytes.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            --n;
    }
    std::memcpy(text_.data(), text.data(), n);
    length_ = n;
    state_.store(kFull, std::memory_order_release);
    return true;
}

std::optional<std::string> StreamErrorNote::take() {
    if (state_.load(std::memory_order_acquire) != kFull)
        return std::nullopt;
    std::string text(text_.data(), length_);
    state_.store(kEmpty, std::memory_order_release);
    return text;
}

}  // namespace quillet::engine

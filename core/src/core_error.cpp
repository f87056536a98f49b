#include "quillet/core/core_error.hpp"

#include <fmt/format.h>

namespace quillet::core {

CoreError CoreError::io(std::error_code code) {
    return {CoreErrorKind::Io, code.message()};
}
CoreError CoreError::io_errno(int err) {
    return io(std::error_code(err, std::generic_category()));
}
CoreError CoreError::io_text(std::string message) {
    return {CoreErrorKind::Io, std::move(message)};
}
CoreError CoreError::decode(std::string text) {
    return {CoreErrorKind::Decode, std::move(text)};
}
CoreError CoreError::encode(std::string text) {
    return {CoreErrorKind::Encode, std::move(text)};
}
CoreError CoreError::no_frames() {
    return {CoreErrorKind::NoFrames, {}};
}
CoreError CoreError::invalid_edit(std::string text) {
    return {CoreErrorKind::InvalidEdit, std::move(text)};
}
CoreError CoreError::serialization(std::string message) {
    return {CoreErrorKind::Serialization, std::move(message)};
}

std::string CoreError::display() const {
    switch (kind_) {
        case CoreErrorKind::Io:
            return fmt::format("I/O error: {}", payload_);
        case CoreErrorKind::Decode:
            return fmt::format("Audio decode error: {}", payload_);
        case CoreErrorKind::Encode:
            return fmt::format("Audio encode error: {}", payload_);
        case CoreErrorKind::NoFrames:
            return "Audio stream contains no frames";
        case CoreErrorKind::InvalidEdit:
            return fmt::format("Invalid edit operation: {}", payload_);
        case CoreErrorKind::Serialization:
            return fmt::format("Serialization error: {}", payload_);
    }
    return payload_;
}

}  // namespace quillet::core

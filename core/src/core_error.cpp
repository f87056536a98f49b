/*
 * Builds CoreError values for each kind and turns them into display text. The factories set the
 * kind, the payload text and, for I/O codes, a cause mapped from the error code. with_cause,
 * with_cause_if_unspecified and of_folder then refine an error. Their rvalue forms change it in
 * place and return it by move, so calls chain on a temporary.
 */
#include "quillet/core/core_error.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace quillet::core {

namespace {

CoreErrorCause cause_of(std::error_code code) {
    // EDQUOT has no std::errc name, so it is matched as a generic-category condition; running out
    // of quota reports as DiskFull, like a full device.
    if (code == std::errc::no_space_on_device ||
        code == std::error_condition(EDQUOT, std::generic_category()))
        return CoreErrorCause::DiskFull;
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
        code == std::errc::read_only_file_system)
        return CoreErrorCause::Permission;
    if (code == std::errc::not_enough_memory)
        return CoreErrorCause::OutOfMemory;
    // Any other code keeps its message but gets no specific cause.
    return CoreErrorCause::Unspecified;
}

}  // namespace

CoreError CoreError::io(std::error_code code) {
    return {CoreErrorKind::Io, code.message(), cause_of(code)};
}
CoreError CoreError::with_cause(CoreErrorCause cause, std::string detail) const& {
    CoreError e = *this;
    e.cause_ = cause;
    e.detail_ = std::move(detail);
    return e;
}
CoreError&& CoreError::with_cause(CoreErrorCause cause, std::string detail) && {
    cause_ = cause;
    detail_ = std::move(detail);
    return std::move(*this);
}
CoreError CoreError::with_cause_if_unspecified(CoreErrorCause cause) const {
    // A cause already set, such as one mapped from an I/O code, wins over the one passed here.
    return cause_ == CoreErrorCause::Unspecified ? with_cause(cause) : *this;
}
CoreError&& CoreError::of_folder(std::filesystem::path folder) && {
    folder_ = std::move(folder);
    return std::move(*this);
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
    // No payload: display gives fixed text for this kind.
    return {CoreErrorKind::NoFrames, {}, CoreErrorCause::NoAudio};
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
            // The folder, set only through of_folder, is shown only for I/O errors; other kinds
            // ignore it.
            if (!folder_.empty())
                return fmt::format("I/O error: {}: {}", folder_.string(), payload_);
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
    // Reached only for a kind value outside the listed ones; the bare payload is returned.
    return payload_;
}

}  // namespace quillet::core
